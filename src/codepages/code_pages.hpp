// The code pages of guide titles and zip entry names: Cyrillic and Western
// single-byte pages as set-top boxes and Windows archivers use them, and UTF-8.
// Text inside the program is UTF-8; these functions move it to and from a page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "codepages/code_page_tables.hpp"

namespace skedmill {

enum class CodePage : std::uint8_t { cp1251, cp866, koi8_r, koi8_u, iso_8859_5, cp1252, utf_8 };

// The code page a name means, letter case ignored: the names --charset takes
// (cp1251, cp866, koi8-r, koi8-u, iso-8859-5, cp1252, utf-8) and the names
// XML declarations use for them (windows-1251, ibm866, iso_8859-5, ...).
// Nothing for any other name.
std::optional<CodePage> code_page_named(std::string_view name);

// The name --charset takes for the page: "cp1251", "koi8-r", "utf-8", ...
std::string_view code_page_name(CodePage page);

// The code point of each byte of a single-byte page (kNoCharacter where the
// byte has none); nullptr for utf_8.
const CodePoints* code_points_of(CodePage page);

// Appends UTF-8 `text` to `out` in `page`. A character the page lacks, and
// each byte of `text` that is not part of well-formed UTF-8, becomes one '?'
// and adds one to `replaced`. For utf_8, well-formed text is copied as it is.
void append_encoded(std::string_view text, CodePage page, std::string& out, std::uint32_t& replaced);

// Appends `bytes` of a single-byte `page` to `out` as UTF-8; a byte the page
// gives no character becomes U+FFFD. For utf_8, the bytes are copied.
void append_decoded(std::string_view bytes, CodePage page, std::string& out);

// How many of `bytes` a single-byte `page` gives no character (those that
// append_decoded writes as U+FFFD); 0 for utf_8.
std::uint64_t bytes_without_character(std::string_view bytes, CodePage page);

// Decodes one UTF-8 sequence at the start of `text`: sets `code_point` and
// returns its length (1..4), or returns 0 when the bytes there are not
// well-formed UTF-8 (overlong forms, surrogates and values past U+10FFFF
// included) or `text` is empty.
std::size_t decode_utf8(std::string_view text, std::uint32_t& code_point);

// is_white_space_only's whole look, each character decoded.
bool is_white_space_decoded(std::string_view text);

// True when `text` (UTF-8) is empty or holds nothing but the characters
// Unicode counts as white space: blanks, line breaks, the no-break and
// typographic spaces, the line and paragraph separators (what XMLTV readers
// take for no text at all). A byte of no well-formed sequence is none.
// Inline: most texts start with a letter, told by their first byte without
// a call (white space beyond ASCII starts with 0xC2, 0xE1, 0xE2 or 0xE3).
inline bool is_white_space_only(std::string_view text) {
    if (text.empty()) return true;
    const auto lead = static_cast<unsigned char>(text[0]);
    const bool may_be_white =
        lead < 0x80 ? lead == ' ' || (lead >= 0x09 && lead <= 0x0D) : lead == 0xC2 || (lead >= 0xE1 && lead <= 0xE3);
    return may_be_white && is_white_space_decoded(text);
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
void append_utf8(std::uint32_t code_point, std::string& out);

// Appends `bytes` as well-formed UTF-8: each well-formed sequence as it is,
// each byte that begins none (a stray continuation byte, a sequence cut short,
// an overlong form, a surrogate, a value past U+10FFFF) as one U+FFFD.
// Returns how many bytes became U+FFFD.
std::size_t append_utf8_or_replacement(std::string_view bytes, std::string& out);

// True when `text` is well-formed UTF-8 throughout and holds at least one
// sequence of two to four bytes: text in a single-byte page almost never
// reads so (a Cyrillic letter in cp1251 or cp866 followed by just the right
// continuation bytes), so such bytes are taken as UTF-8. False for ASCII
// alone, for empty text and for any ill-formed byte.
bool is_multibyte_utf8(std::string_view text);

}  // namespace skedmill
