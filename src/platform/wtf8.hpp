// Names as Windows holds them (UTF-16 code units, not always valid UTF-16)
// and as the program holds them (8-bit strings). Inside, a name is WTF-8:
// UTF-8 that may also carry a surrogate code point (U+D800..U+DFFF) that
// stands alone, encoded in three bytes like any other code point below
// U+10000. Every sequence of UTF-16 code units therefore makes the round trip
// utf16 -> WTF-8 -> utf16 unchanged, and ASCII stays itself, so the command
// line's blanks, quotes, backslashes and wildcards are the same bytes as before.
//
// Pure functions, used at the system boundary on Windows and tested everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace skedmill::platform {

// A high surrogate followed by a low one becomes the 4-byte sequence of the
// code point they stand for; any other surrogate becomes its own 3-byte
// sequence (ED A0..BF 80..BF).
std::string wtf8_from_utf16(std::u16string_view units);

// The inverse of wtf8_from_utf16 on everything it writes. On bytes it never
// writes, nothing is refused and nothing is dropped:
//  - each byte that does not begin a complete well-formed sequence (a stray
//    continuation byte, C0, C1, F5..FF, a sequence cut short, an overlong
//    form, a code point past U+10FFFF) becomes one U+FFFD and decoding goes
//    on at the next byte, so no well-formed character after it is lost;
//  - a 3-byte high surrogate followed by a 3-byte low surrogate decodes to
//    those two units, which then form a pair.
std::u16string utf16_from_wtf8(std::string_view bytes);

// The length in bytes of the character that starts at `bytes[at]` (at < size):
// the length of the well-formed sequence there (1 to 4), or 1 for a byte that
// begins none, the same byte that utf16_from_wtf8 turns into one U+FFFD.
std::size_t wtf8_character_length(std::string_view bytes, std::size_t at);

}  // namespace skedmill::platform
