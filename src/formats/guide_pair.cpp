/*
 * Reads one title record from a program data file in memory, checking the offset, its length field
 * and its bytes against the size before viewing any of them.
 */
#include "formats/guide_pair.hpp"

#include <cstring>

namespace skedmill {

TitleRecordStatus read_title_record(const std::uint8_t* data, std::size_t size, std::uint32_t offset,
                                    std::string_view& title) {
    title = {};
    if (offset >= size) return TitleRecordStatus::ok;
    const std::size_t available = size - offset;
    const std::size_t length = load_le16_at_end(data + offset, available);
    if (length == 0) return TitleRecordStatus::ok;
    // A lone nonzero last byte reads as a length but leaves available at 1, so the record is
    // reported cut_short.
    if (available < kTitleLengthSize || available - kTitleLengthSize < length) return TitleRecordStatus::cut_short;
    const char* bytes = reinterpret_cast<const char*>(data + offset + kTitleLengthSize);
    const void* nul = std::memchr(bytes, 0, length);
    title = std::string_view(bytes, nul ? static_cast<const char*>(nul) - bytes : length);
    return TitleRecordStatus::ok;
}

}  // namespace skedmill
