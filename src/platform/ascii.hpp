// ASCII letter case, as Windows file names and the /extract option compare:
// A..Z fold to a..z, every other byte (0x80..0xFF included) stays itself.
#pragma once

#include <string_view>

namespace skedmill::platform {

constexpr unsigned char fold_ascii_case(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold_ascii_case(a[i]) != fold_ascii_case(b[i])) return false;
    }
    return true;
}

}  // namespace skedmill::platform
