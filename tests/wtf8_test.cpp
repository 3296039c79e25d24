// Names between UTF-16 (as Windows holds them) and WTF-8 (as the program
// holds them). The expected bytes were written out by hand and checked with
// Python: s.encode("utf-8", "surrogatepass").
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/wtf8.hpp"

namespace skedmill::platform {
namespace {

// Writes two uppercase digits and a blank for each byte, so a failing comparison shows which byte
// differs. The cast to unsigned char keeps bytes from 0x80 up from giving a negative index: 0xD0
// gives "D0 ".
std::string hex(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += "0123456789ABCDEF"[b >> 4];
        out += "0123456789ABCDEF"[b & 15];
        out += ' ';
    }
    return out;
}

// Writes four digits for each 16-bit unit, from the top nibble down: 0xD83D gives "D83D ".
std::string hex(std::u16string_view units) {
    std::string out;
    for (const char16_t u : units) {
        for (int shift = 12; shift >= 0; shift -= 4) out += "0123456789ABCDEF"[(u >> shift) & 15];
        out += ' ';
    }
    return out;
}

// Each case runs both ways. A high surrogate followed by a low one joins into one four-byte
// sequence (D83D DCFA gives F0 9F 93 BA). A surrogate without its partner keeps its own three-byte
// ED form, as in "high, then a pair", where the first D800 is followed by another high unit and so
// stands alone.
TEST(Wtf8, BothWaysOnKnownNames) {
    struct Case {
        const char* what;
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {"empty", {}, ""},
        {"ASCII", u"tv guide.txt", "tv guide.txt"},
        {"Cyrillic with a blank",
         {0x041F, 0x0435, 0x0440, 0x0432, 0x044B, 0x0439, 0x0020, 0x043A, 0x0430, 0x043D, 0x0430, 0x043B},
         "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9 \xD0\xBA\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xBB"},
        {"Chinese", {0x4E2D, 0x6587}, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"outside the Basic Multilingual Plane (U+1F4FA)", {0xD83D, 0xDCFA}, "\xF0\x9F\x93\xBA"},
        {"edges of each length", {0x007F, 0x0080, 0x07FF, 0x0800, 0xFFFF},
         "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
        {"first and last supplementary code points", {0xD800, 0xDC00, 0xDBFF, 0xDFFF},
         "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
        {"unpaired high surrogate", {0xD800}, "\xED\xA0\x80"},
        {"unpaired high surrogate at the end", {u'a', 0xDBFF}, "a\xED\xAF\xBF"},
        {"unpaired low surrogate", {0xDC00}, "\xED\xB0\x80"},
        {"unpaired low surrogate between letters", {u'a', 0xDFFF, u'b'}, "a\xED\xBF\xBF" "b"},
        {"low before high: two unpaired", {0xDC00, 0xD800}, "\xED\xB0\x80\xED\xA0\x80"},
        {"high, then a pair", {0xD800, 0xD800, 0xDC00}, "\xED\xA0\x80\xF0\x90\x80\x80"},
        {"pair, then a low", {0xD83D, 0xDCFA, 0xDCFA}, "\xF0\x9F\x93\xBA\xED\xB3\xBA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hex(c.bytes), hex(wtf8_from_utf16(c.units)));
        EXPECT_EQ(hex(c.units), hex(utf16_from_wtf8(c.bytes)));
    }
}

// The counter is char32_t so that the loop can pass 0xFFFF and end; a char16_t would wrap to 0.
// The edge units then give 14 cubed, or 2,744, triples, covering each length boundary and every
// way a surrogate can meet its neighbours.
TEST(Wtf8, EveryCodeUnitAndEveryPairOfEdgeUnitsComesBackExactly) {
    for (char32_t unit = 0; unit <= 0xFFFF; ++unit) {
        const std::u16string units(1, static_cast<char16_t>(unit));
        const std::string bytes = wtf8_from_utf16(units);
        ASSERT_EQ(units, utf16_from_wtf8(bytes)) << hex(units);
        // This includes the lone surrogates D800..DFFF, whose three bytes also count as one
        // character.
        ASSERT_EQ(bytes.size(), wtf8_character_length(bytes, 0)) << hex(units);  // one character
    }
    const char16_t edges[] = {0x0000, 0x0041, 0x007F, 0x0080, 0x07FF, 0x0800, 0xD7FF, 0xD800,
                              0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
    for (const char16_t a : edges) {
        for (const char16_t b : edges) {
            for (const char16_t c : edges) {
                const std::u16string units{a, b, c};
                ASSERT_EQ(units, utf16_from_wtf8(wtf8_from_utf16(units))) << hex(units);
            }
        }
    }
}

// Bytes that wtf8_from_utf16 never writes: each byte that begins no complete
// well-formed sequence becomes one U+FFFD, and the next byte starts afresh.
TEST(Wtf8, BytesThatAreNotWellFormedBecomeReplacementCharacters) {
    constexpr char16_t R = 0xFFFD;
    struct Case {
        const char* what;
        std::string bytes;
        std::u16string units;
    };
    // A cut-short sequence gives one R for each byte read so far: E4 B8 followed by E6 96 87 gives
    // R, R, U+6587, since B8 on its own is a stray continuation byte. The last case is not
    // replaced: two three-byte surrogate forms that make a pair decode to the same two units as F0
    // 9F 93 BA.
    const Case cases[] = {
        {"a lone 0xFF", "\xFF", {R}},
        {"F5..FF never begin a sequence", "\xF5\x80\x80\x80", {R, R, R, R}},
        {"a stray continuation byte", "a\x80" "b", {u'a', R, u'b'}},
        {"overlong 2-byte NUL", "\xC0\x80", {R, R}},
        {"overlong 2-byte U+007F", "\xC1\xBF", {R, R}},
        {"overlong 3-byte U+07FF", "\xE0\x9F\xBF", {R, R, R}},
        {"overlong 4-byte U+FFFF", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        // C0, one past the last continuation byte, in each place of a sequence.
        {"C0 after a 2-byte lead", "\xD0\xC0", {R, R}},
        {"C0 second in a 3-byte sequence", "\xE4\xC0\x80", {R, R, R}},
        {"C0 third in a 3-byte sequence", "\xE4\xB8\xC0", {R, R, R}},
        {"C0 second after ED", "\xED\xC0\x80", {R, R, R}},
        {"C0 second in a 4-byte sequence", "\xF1\xC0\x80\x80", {R, R, R, R}},
        {"C0 fourth in a 4-byte sequence", "\xF0\x9F\x93\xC0", {R, R, R, R}},
        {"2-byte sequence cut short by the end", "\xD0", {R}},
        {"2-byte sequence cut short by an ASCII byte", "\xD0" "A", {R, u'A'}},
        {"3-byte sequence cut short, then a good one", "\xE4\xB8\xE6\x96\x87", {R, R, 0x6587}},
        {"4-byte sequence cut short by the end", "\xF0\x9F\x93", {R, R, R}},
        {"a pair written as two 3-byte surrogates", "\xED\xA0\xBD\xED\xB3\xBA", {0xD83D, 0xDCFA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the bytes-to-units direction is checked, since wtf8_from_utf16 never writes any of
        // these byte strings and there is no way back to test.
        EXPECT_EQ(hex(c.units), hex(utf16_from_wtf8(c.bytes)));
    }
}

// Gives the length in bytes of the character that starts at `at`. A position that begins no
// complete well-formed sequence counts as 1, matching the one U+FFFD per such byte in the test
// above. From index 1 of F0 9F 93 BA, 9F is a stray byte, so the length is 1.
TEST(Wtf8, CharacterLength) {
    struct Case {
        std::string bytes;
        std::size_t at;
        std::size_t length;
    };
    const Case cases[] = {
        {"a", 0, 1},
        {"\xD0\x9F", 0, 2},
        {"\xE4\xB8\xAD", 0, 3},
        {"\xED\xA0\x80", 0, 3},  // a surrogate is one character
        {"\xF0\x9F\x93\xBA", 0, 4},
        {"x\xF0\x9F\x93\xBA", 1, 4},
        {"\xF0\x9F\x93\xBA", 1, 1},  // from the middle: a stray continuation byte
        {"\xE4\xB8", 0, 1},          // cut short
        {"\xFF", 0, 1},
        {"\xC0\x80", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.length, wtf8_character_length(c.bytes, c.at)) << hex(c.bytes) << "at " << c.at;
    }
}

}  // namespace
}  // namespace skedmill::platform
