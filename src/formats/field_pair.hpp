// Reading a guide pair as the field writes it. Where the strict reader of
// `skedmill /extract` stops at the first faulty record, this one reads every
// record it can, says what it found, and recognises two writer variants:
//
// Wrapped offsets. A writer that puts its title records in index order but
// keeps only the low 16 bits of each offset writes a program data file longer
// than 65,536 bytes whose offsets drop back each time they pass a multiple of
// 65,536. Read back, each offset grows by 65,536 more every time it is smaller
// than the one before. That reading is taken only when the unwrapped one lands
// every record on one of the file's title records and the plain reading cannot
// be the writer's: it lands some record off them, or it reads fewer of them
// (where the title records' sizes divide 65,536, every plain offset lands, on
// the first titles again instead of those past 65,536). (A title record of
// 65,536 bytes or more hides the wrap after it: the offset after it does not
// go backwards.)
//
// 32-bit index. A 4-byte count, then per record the 8-byte start time and a
// 4-byte offset:
//   offset      size  field               offset  size  field
//   0           4     record count n      0       8     start time (FILETIME ticks)
//   4 + 12*i    12    index record i      8       4     title offset
// The file is 4 + 12n bytes long. A reader of the usual layout sees the same
// start times, the offsets' low halves, and their high halves in the reserved
// bytes. Taken when the file is exactly 4 + 12n bytes, the 4-byte count is n
// (at least 1), some high half is not 0 (the count's or an offset's: with all
// of them 0 both layouts read the same records, and the usual one is taken)
// and every offset lands on one of the file's title records.
//
// "The file's title records" are those found by walking the program data file
// from the end of its 26-byte header, each record's length leading to the
// next, as long as a whole record follows. Shared titles and titles in any
// order are on that walk; a landing inside a title or the header is not.
//
// Per record, in any reading: a start time with no calendar time (2^63 and
// up) is a fault; so is a title record whose length field or bytes are not all
// inside the program data file (an offset at or past its end included, which
// `/extract` reads as an empty title); and so is, when the walk of the title
// records ends at the file's last byte, an offset that lands inside a title or
// the header (`/extract` would read a title from the middle of another: what an
// unknown writer's variant or a damaged offset gives). A file with bytes left
// after its last whole title record keeps the plain reading of any offset. A
// faulty record is reported with its number and skipped, never guessed. A title is its bytes up to the first NUL,
// as `/extract` gives it; which code page they are in is the caller's guess
// (codepages' UTF-8 test), since this room holds bytes only.
//
// Pure: both files whole in memory, no file, no system call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "formats/start_time.hpp"

namespace skedmill {

// The program data file's 26 header bytes, which are never checked.
enum class HeaderVariant : std::uint8_t {
    standard,     // "JTV 3.x TV Program Data" and three 0x0A
    field_a0,     // the same text and three 0xA0
    other,        // anything else, a file shorter than 26 bytes included
};

// A record read whole. `title` views the program data file given.
struct FieldRecord {
    std::uint32_t number;        // 1 for the index's first record
    FILETIME start;
    std::uint32_t title_offset;  // where its title record starts, unwrapped
    std::string_view title;      // up to the first NUL
};

enum class RecordFaultKind : std::uint8_t {
    invalid_start_time,  // 2^63 ticks or more: no calendar time
    title_past_end,      // the title record's length field or bytes outside the file
    offset_off_the_titles,  // inside a title or the header, where title records fill the file
};

struct RecordFault {
    std::uint32_t number;
    RecordFaultKind kind;
    FILETIME start;  // as the index gives it (a record's start, unless the fault is that it has none)
};

struct FieldPair {
    HeaderVariant header = HeaderVariant::other;
    bool wrapped_offsets = false;  // read with the offsets unwrapped
    bool index_32bit = false;      // read in the 32-bit layout
    std::uint32_t declared_count = 0;  // the index's count field
    std::uint32_t records_read = 0;    // whole records in the index, at most the count
    bool index_cut_short = false;      // fewer whole records than the count
    // Of the records read whole, each fault once, in record order (a record
    // may have both kinds); the records with none are in `records`.
    std::vector<RecordFault> faults;
    std::uint32_t invalid_start_times = 0;
    std::uint32_t titles_past_end = 0;
    std::uint32_t offsets_off_the_titles = 0;
    std::vector<FieldRecord> records;  // in index order
    // Notes on `records` that do not stop a reader.
    std::uint32_t shared_titles = 0;  // records whose title record an earlier one already used
    std::uint32_t out_of_order = 0;   // records starting before the one before them
    std::uint32_t repeated = 0;       // records starting when the one before them does
    FILETIME earliest_start = 0;      // of `records` (0 when there are none); the first
    FILETIME latest_start = 0;        // and last start of a guide in order
};

// Reads the pair from its two files' bytes into `out` (which it resets).
// Never reads outside the bytes given and never reserves more than they can
// hold, whatever the counts and offsets say: memory stays in proportion to the
// files. Every record read whole ends up in `out.records` or in `out.faults`.
void read_field_pair(const std::uint8_t* index_file, std::size_t index_size, const std::uint8_t* program_data_file,
                     std::size_t program_data_size, FieldPair& out);

// False when the guide cannot be read as written: an index cut short, a
// record with an invalid start time, a title past the end or an offset off
// the title records, or a variant that needed recovery (wrapped offsets,
// 32-bit index). The header variant, shared titles and starts out of order or
// repeated are notes: they leave it true.
bool is_readable_as_written(const FieldPair& pair);

}  // namespace skedmill
