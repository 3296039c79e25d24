// Little-endian fields of the guide pair, composed by the tests themselves
// (never by the writers under test).
#pragma once

#include <cstdint>
#include <string>

namespace skedmill::tests {

inline std::string little_endian(std::uint64_t value, int size) {
    std::string out;
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
    return out;
}

inline std::string le16(std::uint64_t value) { return little_endian(value, 2); }
inline std::string le64(std::uint64_t value) { return little_endian(value, 8); }

// One 12-byte index record: the reserved field, the start time, the title's offset.
inline std::string index_record(std::uint64_t start_time, std::uint64_t title_offset, std::uint64_t reserved = 0) {
    return le16(reserved) + le64(start_time) + le16(title_offset);
}

}  // namespace skedmill::tests
