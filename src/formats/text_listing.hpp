// The text listing (.txt): two lines per broadcast,
//
//     24 4 2000 18 30 1      day month year hour minute weekday (1 = Monday .. 7 = Sunday)
//     News                   the title
//
// Reading follows the stream rules of the classic "%hd %hd %hd %hd %hd %hd %[^\n]"
// scan, done by our own code so that it holds to the byte on every platform:
// - CR LF reads as LF; every other CR (also a CR as the last byte) is an
//   ordinary byte; a Ctrl-Z byte (0x1A) ends the listing, unread beyond it;
// - white space is exactly 0x20 and 0x09..0x0D, and any run of it, line
//   breaks included, may stand before each number and before the title;
// - an integer is one optional sign directly followed by digits, any number
//   of them, kept modulo 65,536; it ends at the first non-digit ("10-5" is 10, -5);
// - the title is every byte up to the next LF or the end (at least one), so it
//   never begins with white space and keeps trailing blanks, tabs and lone CRs;
//   it ends at its first NUL, while the rest of its line is still consumed;
// - the first entry that does not match completely ends the listing.
// Writing gives the numbers as unsigned decimals and every LF as CR LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace skedmill {

// The longest title a guide may carry through a listing.
inline constexpr std::size_t kMaxTitleLength = 4'999;

// The six numbers of an entry, in the order of its numbers line.
struct ListingNumbers {
    std::uint16_t day;
    std::uint16_t month;
    std::uint16_t year;
    std::uint16_t hour;
    std::uint16_t minute;
    std::uint16_t weekday;
};

struct ListingEntry : ListingNumbers {
    std::string title;  // up to its first NUL
};

// Supplies raw listing bytes: places up to `capacity` bytes at `buffer` and
// returns how many, 0 at the end of the data, or -1 when reading failed.
using ListingSource = std::int64_t (*)(void* context, std::uint8_t* buffer, std::size_t capacity);

enum class ListingRead {
    entry,           // one entry matched completely
    end,             // the end, Ctrl-Z, or the first entry that does not match
    title_too_long,  // the title runs past kMaxTitleLength bytes before its NUL or LF
    read_error,      // the source failed
};

// The shape of a numbers line that the reader last read by its scans: six
// numbers of one to four digits, one blank (0x20) between each two, at most
// 24 bytes. A line of the same shape (its digits and blanks at the same
// places, and no digit right after it) is read at fixed offsets, without the
// scans; guides in time order keep a shape for many lines.
struct ListingLineShape {
    // The line's bytes as three little-endian words, at `word_at`: each byte
    // of a word xor `expected` must be below 10 at a digit and 0 at a blank,
    // which adding `limits` to its low seven bits and or-ing it in tells by
    // bit 7.
    // No shape is there at first: every byte fails (bit 7 set by the limit).
    std::uint64_t expected[3] = {};
    std::uint64_t limits[3] = {0x8080808080808080, 0x8080808080808080, 0x8080808080808080};
    std::uint8_t word_at[3] = {};
    std::uint8_t length = 0;  // the bytes of the six numbers and their blanks; 0: no shape
    std::uint8_t number_at[6] = {};
    std::uint8_t number_shift[6] = {};  // 8 times the digits that a number lacks to four
    std::uint8_t misses = 0;       // lines in a row that did not have the shape, since the last refill
};

// Reads a listing as a stream through a fixed buffer, so memory stays bounded
// whatever the line lengths.
struct ListingReader {
    ListingSource source = nullptr;
    void* context = nullptr;
    std::unique_ptr<std::uint8_t[]> buffer;  // raw bytes, cut at Ctrl-Z, then NUL padding
    std::size_t buffer_size = 0;
    std::size_t position = 0;
    std::size_t end = 0;
    bool carried_cr = false;  // a CR that ended a chunk, waiting to see its next byte
    bool finished = false;    // no more bytes will come from the source
    bool failed = false;      // the source reported an error
    ListingLineShape shape;
};

// A few dozen reads for the biggest listing a guide can come from (under a
// megabyte), and few fresh memory pages, whose first touch can cost more
// than a read.
inline constexpr std::size_t kListingBufferSize = 32 * 1024;

// Prepares a reader over `source` with a buffer of `buffer_size` bytes (at
// least 2); nothing is read yet.
void start_listing(ListingReader& reader, ListingSource source, void* context,
                   std::size_t buffer_size = kListingBufferSize);

// Reads the next entry into `entry`. Never holds more than its buffer plus
// kMaxTitleLength bytes. Once it returns anything but `entry`, the
// listing is over for this reader.
ListingRead read_entry(ListingReader& reader, ListingEntry& entry);

// The most bytes an entry's two lines take with a title of `title_length`
// bytes: six numbers of at most five digits, five blanks and CR LF, then the
// title with every LF written as CR LF, and CR LF.
constexpr std::size_t listing_entry_room(std::size_t title_length) { return 6 * 5 + 5 + 2 + 2 * title_length + 2; }

// Writes an entry's two lines at `out`, which has room for
// listing_entry_room(title.size()) bytes, and returns their end:
// "%d %d %d %d %d %d" of the six numbers as unsigned 16-bit values, then the
// title (which holds no NUL), each line ended by CR LF and every LF inside
// the title written as CR LF.
char* write_listing_entry(char* out, const ListingNumbers& numbers, std::string_view title);

// An entry's numbers line less its time of day, composed once for the
// entries that share their day (most of a guide's): "d m y " before the
// hour, and after the minute the weekday and CR LF.
struct ListingLineParts {
    char head[24];  // head_size bytes, at most 18; then bytes of no use
    char tail[8];   // tail_size bytes, at most 7; then bytes of no use
    std::uint8_t head_size = 0;
    std::uint8_t tail_size = 0;
};

// Composes the parts of the numbers line of `numbers` (its hour and minute
// left out).
void compose_listing_line_parts(ListingLineParts& parts, const ListingNumbers& numbers);

// The same two lines as write_listing_entry, the numbers line from `parts`,
// `hour` and `minute`: writes at `out`, which has room for
// listing_entry_room(title.size()) bytes, and returns their end.
char* write_listing_entry(char* out, const ListingLineParts& parts, std::uint16_t hour, std::uint16_t minute,
                          std::string_view title);

// The same two lines, the title taken up to its first NUL, appended to `out`.
void append_listing_entry(std::string& out, const ListingNumbers& numbers, std::string_view title);

}  // namespace skedmill
