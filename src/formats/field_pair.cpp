#include "formats/field_pair.hpp"

#include <algorithm>
#include <cstring>
#include <optional>

#include "formats/guide_pair.hpp"

namespace skedmill {
namespace {

constexpr std::size_t kHeaderSize = kProgramDataHeader.size();
// The header's text, before its three line ends (0x0A, or 0xA0 in the field variant).
constexpr std::size_t kHeaderTextSize = kHeaderSize - 3;
constexpr std::size_t kWideCountSize = 4;
// What an offset goes up by each time a 16-bit offset wraps.
constexpr std::uint32_t kOffsetWrap = kMaxTitleOffset + 1;

// Both index layouts put record i's start time at byte 4 + 12i and its offset
// at 12 + 12i (2 bytes in the usual layout, after its 2-byte count and the
// record's reserved field; 4 bytes in the 32-bit one, after its 4-byte count).
const std::uint8_t* start_time_field(const std::uint8_t* index_file, std::uint32_t i) {
    return index_file + kWideCountSize + kIndexRecordSize * i;
}

const std::uint8_t* offset_field(const std::uint8_t* index_file, std::uint32_t i) {
    return start_time_field(index_file, i) + sizeof(FILETIME);
}

std::uint32_t stored_offset(const std::uint8_t* index_file, std::uint32_t i, bool wide) {
    return wide ? load_le32(offset_field(index_file, i)) : load_le16(offset_field(index_file, i));
}

// Offsets that wrapped at 65,536: each goes up by 65,536 more every time it
// is smaller than the one before. Fed the offsets in index order. (At most
// 65,535 records: the result stays below 2^32.)
struct Unwrapper {
    std::uint32_t base = 0;
    std::uint32_t previous = 0;

    std::uint32_t next(std::uint32_t stored) {
        if (stored < previous) base += kOffsetWrap;
        previous = stored;
        return base + stored;
    }
};

HeaderVariant header_variant(const std::uint8_t* data, std::size_t size) {
    if (size < kHeaderSize || std::memcmp(data, kProgramDataHeader.data(), kHeaderTextSize) != 0) {
        return HeaderVariant::other;
    }
    const auto all_three = [&](std::uint8_t byte) {
        return data[kHeaderTextSize] == byte && data[kHeaderTextSize + 1] == byte && data[kHeaderTextSize + 2] == byte;
    };
    if (all_three(0x0A)) return HeaderVariant::standard;
    if (all_three(0xA0)) return HeaderVariant::field_a0;
    return HeaderVariant::other;
}

// One bit per byte of the program data file, in 64-bit words (a plain mask
// and shift a mark: the file's every title record is marked and looked up).
class ByteMarks {
public:
    explicit ByteMarks(std::size_t size) : words_((size + 63) / 64), size_(size) {}
    std::size_t size() const { return size_; }
    void mark(std::size_t at) { words_[at / 64] |= std::uint64_t{1} << (at % 64); }
    bool marked(std::size_t at) const { return at < size_ && (words_[at / 64] >> (at % 64) & 1) != 0; }

private:
    std::vector<std::uint64_t> words_;
    std::size_t size_;
};

// Marks where the file's title records start: walking from the end of the
// header, each record's length leading to the next, while a whole record
// follows. `walk_end`: where the walk ended (the file's size when no bytes
// are left over that no record holds).
ByteMarks title_record_starts(const std::uint8_t* data, std::size_t size, std::size_t& walk_end) {
    ByteMarks starts(size);
    std::size_t at = kHeaderSize;
    while (at < size && size - at >= kTitleLengthSize) {
        const std::size_t record_size = kTitleLengthSize + load_le16(data + at);
        if (size - at < record_size) break;
        starts.mark(at);
        at += record_size;
    }
    walk_end = at;
    return starts;
}

// The walk above, made the first time it is asked for: most pairs never need
// it (their records take the titles in the order of the walk, or again).
struct TitleStarts {
    const std::uint8_t* data;
    std::size_t size;
    std::optional<ByteMarks> marks;
    std::size_t walk_end = 0;

    const ByteMarks& walked() {
        if (!marks) marks = title_record_starts(data, size, walk_end);
        return *marks;
    }
    // The walk ended at the file's last byte: the title records fill the file.
    bool to_the_end() {
        walked();
        return walk_end == size;
    }
};

bool lands_on(TitleStarts& starts, std::uint32_t offset) { return starts.walked().marked(offset); }

// The 32-bit layout is taken when the index is exactly 4 + 12n bytes for
// its 4-byte count n >= 1, a high half is not 0 (or both layouts read the
// same), and every offset lands on a title record of `starts`.
bool is_wide_index(const std::uint8_t* index_file, std::size_t index_size, TitleStarts& starts) {
    if (index_size < kWideCountSize + kIndexRecordSize || (index_size - kWideCountSize) % kIndexRecordSize != 0) {
        return false;
    }
    const std::size_t records = (index_size - kWideCountSize) / kIndexRecordSize;
    const std::uint32_t count = load_le32(index_file);
    if (count != records) return false;
    bool high_half = count > kMaxTitleOffset;
    for (std::uint32_t i = 0; i < count && !high_half; ++i) {
        high_half = stored_offset(index_file, i, true) > kMaxTitleOffset;
    }
    if (!high_half) return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!lands_on(starts, stored_offset(index_file, i, true))) return false;
    }
    return true;
}

// The title record at `offset`, whole inside the file: its bytes up to the
// first NUL. False when its length field or bytes are not all inside.
bool title_inside(const std::uint8_t* data, std::size_t size, std::uint32_t offset, std::string_view& title) {
    if (offset >= size || size - offset < kTitleLengthSize) return false;
    return read_title_record(data, size, offset, title) == TitleRecordStatus::ok;
}

// The wrapped reading of the usual layout's first `records` records is taken
// when an offset goes backwards, every unwrapped offset lands on a title
// record (or, in a file cut short, one whose walk ends before its last
// byte, lies at or past the walk's end with no whole title there: a title
// past the end, which the reading reports), one at 65,536 or past it among
// them, and the plain reading cannot be the writer's: some plain offset does
// not land on one, or it reads fewer of the file's title records than the
// unwrapped one does (when the title records' sizes divide 65,536, every
// plain offset lands, on the first titles again instead of those after
// 65,536: a writer writes the titles it indexes).
bool has_wrapped_offsets(const std::uint8_t* index_file, std::uint32_t records, TitleStarts& starts) {
    // An unwrapped offset is 65,536 at the least; its length field must fit.
    if (starts.size < kOffsetWrap + kTitleLengthSize) return false;
    bool backwards = false;
    for (std::uint32_t i = 1; i < records && !backwards; ++i) {
        backwards = stored_offset(index_file, i, false) < stored_offset(index_file, i - 1, false);
    }
    if (!backwards) return false;
    // The title records each reading reads (at most 65,535 records: memory
    // in proportion to the index, not to the program data file).
    std::vector<std::uint32_t> plain, unwrapped;
    plain.reserve(records);
    unwrapped.reserve(records);
    Unwrapper unwrapper;
    bool plain_lands = true;
    bool landed_past_the_wrap = false;
    for (std::uint32_t i = 0; i < records; ++i) {
        const std::uint32_t stored = stored_offset(index_file, i, false);
        const std::uint32_t offset = unwrapper.next(stored);
        std::string_view title;
        if (lands_on(starts, offset)) {
            landed_past_the_wrap = landed_past_the_wrap || offset >= kOffsetWrap;
            unwrapped.push_back(offset);  // the title records it reads
        } else if (starts.to_the_end() || offset < starts.walk_end ||
                   title_inside(starts.data, starts.size, offset, title)) {
            return false;
        }
        plain.push_back(stored);
        plain_lands = plain_lands && lands_on(starts, stored);
    }
    if (!landed_past_the_wrap) return false;
    if (!plain_lands) return true;
    const auto distinct = [](std::vector<std::uint32_t>& offsets) {
        std::sort(offsets.begin(), offsets.end());
        return std::unique(offsets.begin(), offsets.end()) - offsets.begin();
    };
    return distinct(plain) < distinct(unwrapped);
}

void note_order(FieldPair& pair, FILETIME start) {
    if (pair.records.empty()) {
        pair.earliest_start = start;
        pair.latest_start = start;
        return;
    }
    const FILETIME before = pair.records.back().start;
    if (start < before) ++pair.out_of_order;
    if (start == before) ++pair.repeated;
    pair.earliest_start = std::min(pair.earliest_start, start);
    pair.latest_start = std::max(pair.latest_start, start);
}

}  // namespace

void read_field_pair(const std::uint8_t* index_file, std::size_t index_size, const std::uint8_t* program_data_file,
                     std::size_t program_data_size, FieldPair& out) {
    out = FieldPair{};
    const std::uint8_t* data = program_data_file;
    const std::size_t size = program_data_size;
    out.header = header_variant(data, size);

    TitleStarts starts{data, size, {}};
    out.index_32bit = is_wide_index(index_file, index_size, starts);
    if (out.index_32bit) {
        out.declared_count = load_le32(index_file);
        out.records_read = out.declared_count;
    } else {
        out.declared_count = load_le16_at_end(index_file, index_size);
        const std::size_t whole =
            index_size < kRecordCountSize ? 0 : (index_size - kRecordCountSize) / kIndexRecordSize;
        out.records_read = static_cast<std::uint32_t>(std::min<std::size_t>(out.declared_count, whole));
        out.index_cut_short = out.records_read < out.declared_count;
        out.wrapped_offsets = has_wrapped_offsets(index_file, out.records_read, starts);
    }

    out.records.reserve(out.records_read);
    ByteMarks used(out.records_read == 0 ? 0 : size);  // title records taken so far
    // The title records from the header on that records have taken in the
    // order of the walk end here: a record at it is on the next one.
    std::size_t walked_in_order = kHeaderSize;
    Unwrapper unwrapper;
    for (std::uint32_t i = 0; i < out.records_read; ++i) {
        const std::uint32_t number = i + 1;
        const FILETIME start = load_le64(start_time_field(index_file, i));
        std::uint32_t offset = stored_offset(index_file, i, out.index_32bit);
        if (out.wrapped_offsets) offset = unwrapper.next(offset);

        // Every start below 2^63 has a calendar time (file_time_to_system_time).
        const bool valid_start = start < kFirstUnrepresentableStartTime;
        std::string_view title;
        const bool whole_title = title_inside(data, size, offset, title);
        // The header of a known kind is never a title, whatever follows the
        // titles; where the title records fill the file, one is read only
        // from its start.
        bool off_the_titles = false;
        if (whole_title && offset == walked_in_order) {
            walked_in_order += kTitleLengthSize + load_le16(data + offset);
        } else if (whole_title && !used.marked(offset)) {
            const bool in_the_header = offset < kHeaderSize && out.header != HeaderVariant::other;
            off_the_titles = in_the_header || (starts.to_the_end() && !lands_on(starts, offset));
        }
        if (!valid_start) {
            out.faults.push_back({number, RecordFaultKind::invalid_start_time, start});
            ++out.invalid_start_times;
        }
        if (!whole_title) {
            out.faults.push_back({number, RecordFaultKind::title_past_end, start});
            ++out.titles_past_end;
        }
        if (off_the_titles) {
            out.faults.push_back({number, RecordFaultKind::offset_off_the_titles, start});
            ++out.offsets_off_the_titles;
        }
        if (!valid_start || !whole_title || off_the_titles) continue;

        if (used.marked(offset)) ++out.shared_titles;
        used.mark(offset);
        note_order(out, start);
        out.records.push_back({number, start, offset, title});
    }
}

bool is_readable_as_written(const FieldPair& pair) {
    return !pair.index_cut_short && pair.faults.empty() && !pair.wrapped_offsets && !pair.index_32bit;
}

}  // namespace skedmill
