// The generated tables of the single-byte code pages (code_page_tables.cpp,
// written by tools/make_code_page_tables.py). Use code_points_of() in
// code_pages.hpp rather than these names.
#pragma once

#include <array>
#include <cstdint>

namespace skedmill {

// A byte that the code page gives no character (0x98 in cp1251, five bytes of cp1252).
inline constexpr std::uint32_t kNoCharacter = 0xFFFF'FFFF;

using CodePoints = std::array<std::uint32_t, 256>;

namespace code_page_tables {
extern const CodePoints cp1251;
extern const CodePoints cp866;
extern const CodePoints koi8_r;
extern const CodePoints koi8_u;
extern const CodePoints iso_8859_5;
extern const CodePoints cp1252;
}  // namespace code_page_tables

}  // namespace skedmill
