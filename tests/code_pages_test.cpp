#include "codepages/code_pages.hpp"

#include <gtest/gtest.h>

#include <string>

namespace skedmill {
namespace {

std::string encoded(std::string_view text, CodePage page, std::uint32_t& replaced) {
    std::string out = "x";  // appended to, never cleared
    append_encoded(text, page, out, replaced);
    return out.substr(1);
}

TEST(CodePages, KnownCharactersOfEachPage) {
    // Byte values from the code pages' published charts.
    struct Case {
        CodePage page;
        const char* utf8;
        std::string bytes;
    } cases[] = {
        {CodePage::cp1251, "\xD0\x90\xD1\x8F\xE2\x84\x96\xD0\x81", "\xC0\xFF\xB9\xA8"},  // А я № Ё
        {CodePage::cp866, "\xD0\x90\xD1\x8F\xD0\x81\xE2\x96\x91", "\x80\xEF\xF0\xB0"},   // А я Ё ░
        {CodePage::koi8_r, "\xD0\x90\xD1\x8F\xD0\x81", "\xE1\xD1\xB3"},                  // А я Ё
        {CodePage::koi8_u, "\xD0\x87\xD1\x96\xD2\x90", "\xB7\xA6\xBD"},                  // Ї і Ґ
        {CodePage::iso_8859_5, "\xD0\x90\xE2\x84\x96\xD1\x8F", "\xB0\xF0\xEF"},          // А № я
        {CodePage::cp1252, "\xE2\x82\xAC\xC3\xA9\xC5\xB8", "\x80\xE9\x9F"},              // € é Ÿ
        {CodePage::utf_8, "\xD0\x90 \xF0\x9F\x93\xBA", "\xD0\x90 \xF0\x9F\x93\xBA"},
    };
    for (const Case& c : cases) {
        std::uint32_t replaced = 0;
        EXPECT_EQ(encoded(std::string("News ") + c.utf8, c.page, replaced), "News " + c.bytes) << code_page_name(c.page);
        EXPECT_EQ(replaced, 0u);
        std::string back;
        append_decoded(c.bytes, c.page, back);
        EXPECT_EQ(back, c.utf8) << code_page_name(c.page);
    }
}

TEST(CodePages, WhatAPageLacksAndMalformedUtf8BecomeOneQuestionMarkEach) {
    struct Case {
        CodePage page;
        std::string text;
        std::string bytes;
        std::uint32_t replaced;
    } cases[] = {
        {CodePage::cp866, "\xE2\x82\xAC" "5", "?5", 1},                  // € is not in CP866
        {CodePage::cp1251, "\xE4\xBD\xA0\xE5\xA5\xBD", "??", 2},          // two CJK characters
        {CodePage::cp1252, "\xD0\x90", "?", 1},                          // Cyrillic in a Western page
        {CodePage::cp1251, "a\xC0\x80z", "a??z", 2},                      // an overlong NUL: two bad bytes
        {CodePage::cp1251, "\xED\xA0\x80", "???", 3},                     // a surrogate
        {CodePage::utf_8, "\xF4\x90\x80\x80.", "????.", 4},               // past U+10FFFF
        {CodePage::utf_8, "\xD0", "?", 1},                                // cut short at the end
        {CodePage::koi8_r, "\xF0\x9F\x93\xBA TV", "? TV", 1},             // a four-byte character
        {CodePage::cp1251, "a\xD0", "a?", 1},                            // a two-byte sequence cut short
        {CodePage::cp1251, "\xD0" "A\xD0\x90", "?A\xC0", 1},            // a lead byte without its second byte
        {CodePage::koi8_u, "\xC2\xA0\xC3\xBF", "\x9A?", 1},            // U+00A0 is 9A; U+00FF is not in KOI8-U
    };
    for (const Case& c : cases) {
        std::uint32_t replaced = 7;  // added to, never reset
        EXPECT_EQ(encoded(c.text, c.page, replaced), c.bytes) << code_page_name(c.page);
        EXPECT_EQ(replaced, 7 + c.replaced);
    }
}

TEST(CodePages, EveryByteOfEverySinglePageComesBackThroughUtf8) {
    for (CodePage page : {CodePage::cp1251, CodePage::cp866, CodePage::koi8_r, CodePage::koi8_u, CodePage::iso_8859_5,
                          CodePage::cp1252}) {
        for (int byte = 0; byte < 256; ++byte) {
            const std::string one(1, static_cast<char>(byte));
            std::string utf8;
            append_decoded(one, page, utf8);
            std::uint32_t replaced = 0;
            const bool defined = (*code_points_of(page))[byte] != kNoCharacter;
            EXPECT_EQ(encoded(utf8, page, replaced), defined ? one : "?") << code_page_name(page) << " byte " << byte;
            EXPECT_EQ(replaced, defined ? 0u : 1u);
        }
    }
    // The bytes without a character: 0x98 of cp1251, five of cp1252.
    EXPECT_EQ((*code_points_of(CodePage::cp1251))[0x98], kNoCharacter);
    EXPECT_EQ((*code_points_of(CodePage::cp1251))[0x97], 0x2014u);
    EXPECT_EQ((*code_points_of(CodePage::cp1252))[0x81], kNoCharacter);
    EXPECT_EQ(code_points_of(CodePage::utf_8), nullptr);
}

TEST(CodePages, NamesInAnyLetterCase) {
    struct Case {
        const char* name;
        std::optional<CodePage> page;
    } cases[] = {
        {"cp1251", CodePage::cp1251},   {"Windows-1251", CodePage::cp1251}, {"IBM866", CodePage::cp866},
        {"koi8-r", CodePage::koi8_r},   {"KOI8-U", CodePage::koi8_u},       {"ISO-8859-5", CodePage::iso_8859_5},
        {"windows-1252", CodePage::cp1252}, {"UTF-8", CodePage::utf_8},      {"utf8", CodePage::utf_8},
        {"iso-8859-1", std::nullopt},   {"cp125", std::nullopt},            {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(code_page_named(c.name), c.page) << c.name;
    EXPECT_EQ(code_page_name(CodePage::koi8_u), "koi8-u");
    EXPECT_EQ(code_page_name(CodePage::iso_8859_5), "iso-8859-5");
}

TEST(CodePages, Utf8SequenceEdges) {
    struct Case {
        std::string bytes;
        std::size_t length;
        std::uint32_t code_point;
    } cases[] = {
        {"\x7F", 1, 0x7F},         {"\xC2\x80", 2, 0x80},         {"\xDF\xBF", 2, 0x7FF},
        {"\xE0\xA0\x80", 3, 0x800}, {"\xED\x9F\xBF", 3, 0xD7FF},   {"\xEE\x80\x80", 3, 0xE000},
        {"\xEF\xBF\xBF", 3, 0xFFFF}, {"\xF0\x90\x80\x80", 4, 0x10000}, {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"\xC1\xBF", 0, 0},        {"\xE0\x9F\xBF", 0, 0},        {"\xF0\x8F\xBF\xBF", 0, 0},
        {"\xC2\xC0", 0, 0},        {"\x80", 0, 0},                {"\xF5\x80\x80\x80", 0, 0},
    };
    for (const Case& c : cases) {
        std::uint32_t code_point = 0;
        EXPECT_EQ(decode_utf8(c.bytes, code_point), c.length) << testing::PrintToString(c.bytes);
        if (c.length != 0) {
            EXPECT_EQ(code_point, c.code_point);
            std::string out;
            append_utf8(code_point, out);
            EXPECT_EQ(out, c.bytes);
        }
    }
}

// Zip entry names and titles are taken as UTF-8 only when they read as
// UTF-8 with a character beyond ASCII; every ill-formed byte, wherever it
// stands, keeps them in their single-byte page.
TEST(CodePages, MultibyteUtf8) {
    struct Case {
        std::string text;
        bool multibyte;
    } cases[] = {
        {"", false},
        {"1tv.ndx", false},                                   // ASCII alone
        {"\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9", true},  // "Первый" in UTF-8
        {"\x8F\xA5\xE0\xA2\xEB\xA9", false},                  // "Первый" in cp866
        {"\xCF\xE5\xF0\xE2\xFB\xE9", false},                  // "Первый" in cp1251
        {"tv \xD0\x9F", true},                                // the one sequence at the end
        {"\xD0\x9F tv", true},                                // at the start, ASCII after it
        {"\xF0\x9F\x93\xBA", true},                           // four bytes (a television)
        {"\xD0\x9F\xFF", false},                              // an ill-formed byte after a good sequence
        {"\xFF\xD0\x9F", false},                              // and before one
        {"\xD0\x9F\xD0", false},                              // a sequence cut short at the end
        {"\xC0\x80", false},                                  // overlong NUL
        {"\xED\xA0\x80", false},                              // a surrogate
        {"\xE0\xA2\xEB", false},                              // cp866 bytes that start a sequence
        {"\x7F\xD0\x9F", true},                               // the last ASCII byte, then a sequence
        {"tv\x80", false},                                    // the first byte past ASCII, alone
    };
    for (const Case& c : cases) EXPECT_EQ(is_multibyte_utf8(c.text), c.multibyte) << testing::PrintToString(c.text);
}

}  // namespace
}  // namespace skedmill
