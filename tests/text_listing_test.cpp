#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "formats/memory_listing.hpp"
#include "formats/text_listing.hpp"

namespace skedmill {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

// Reads everything and describes it: one "d m y h mi wd [title]" line per
// entry, then how the listing ended.
// `source` hands out its bytes in chunks of a set size, failing once
// `fail_after` bytes have gone out (when set).
std::string read_all(MemoryListing source, std::size_t buffer_size = kListingBufferSize) {
    ListingReader reader;
    start_memory_listing(reader, source, buffer_size);
    ListingEntry entry;
    std::string result;
    for (;;) {
        const ListingRead read = read_entry(reader, entry);
        if (read != ListingRead::entry) {
            result += read == ListingRead::end              ? "end"
                      : read == ListingRead::title_too_long ? "title too long"
                                                            : "read error";
            return result;
        }
        EXPECT_LE(entry.title.size(), kMaxTitleLength);
        EXPECT_EQ(std::string::npos, entry.title.find('\0'));
        result += std::to_string(entry.day) + " " + std::to_string(entry.month) + " " + std::to_string(entry.year) +
                  " " + std::to_string(entry.hour) + " " + std::to_string(entry.minute) + " " +
                  std::to_string(entry.weekday) + " [" + entry.title + "]\n";
    }
}

struct ReadCase {
    const char* what;
    std::string input;
    std::string expected;
};

const ReadCase kReadCases[] = {
    {"as extract writes it", "24 4 2000 18 30 1\r\nNews\r\n", "24 4 2000 18 30 1 [News]\nend"},
    {"bare LF line ends", "24 4 2000 18 30 1\nNews\n25 4 2000 6 0 2\nFilm\n",
     "24 4 2000 18 30 1 [News]\n25 4 2000 6 0 2 [Film]\nend"},
    {"title on the numbers line", "24 4 2000 18 30 1News\r\n", "24 4 2000 18 30 1 [News]\nend"},
    {"weekday runs into the title", "24 4 2000 18 30 12:00 News\n", "24 4 2000 18 30 12 [:00 News]\nend"},
    {"missing weekday stops the reading", "1 1 2000 0 0 1\nA\n24 4 2000 18 30 News\n2 1 2000 0 0 1\nB\n",
     "1 1 2000 0 0 1 [A]\nend"},
    {"numbers spread over lines", "\r\n\r\n24\r\n\r\n4 2000\n18\t30 \t 1\n\n\nNews", "24 4 2000 18 30 1 [News]\nend"},
    {"all white space bytes", "1\v1\f2000\r0 0\t1\n T", "1 1 2000 0 0 1 [T]\nend"},
    {"final title without line break", "1 1 2000 0 0 1\nNews", "1 1 2000 0 0 1 [News]\nend"},
    {"signs, zeros and wrap-around", "+24 -1 70000 65536 007 -65535\nT", "24 65535 4464 0 7 1 [T]\nend"},
    {"unbounded digit run", "1 1 123456789012345678901234567890 0 0 1\nT", "1 1 2770 0 0 1 [T]\nend"},
    {"every number signed, title on the numbers line", "+25 +4 +2000 +18 +30 +1 News\r\n",
     "25 4 2000 18 30 1 [News]\nend"},
    {"negative numbers", "-1 -0 -2 -65535 -65536 -7\nT\n", "65535 0 65534 1 0 65529 [T]\nend"},
    {"signs on numbers past 65,535 and leading zeros", "-70000 +70000 -0065537 +00001 -00001 +0000\nT",
     "61072 4464 65535 1 65535 0 [T]\nend"},
    {"integer ends at the next sign", "1 1 2000 10-5 1\nT", "1 1 2000 10 65531 1 [T]\nend"},
    {"sign followed by a blank", "- 5 1 2000 0 0 1\nT\n", "end"},
    {"lone sign", "1 1 2000 0 0 +\nT\n", "end"},
    {"lone minus before the title", "1 1 2000 0 0 -\nT\n", "end"},
    {"sign after a sign", "1 1 2000 0 0 +-1\nT\n", "end"},
    {"a letter where a sign could stand", "1 1 2000 0 0 x5\nT\n", "end"},
    {"a letter before the first number", "x1 1 2000 0 0 1\nT\n", "end"},
    {"a byte next to the signs and digits", "1 1 2000 0 0 ,5\nT\n", "end"},
    {"bytes just past the digits", "1 1 2000 0 0 :5\nT\n", "end"},
    {"bytes just before the digits", "1 1 2000 0 0 /5\nT\n", "end"},
    {"byte-order mark", "\xEF\xBB\xBF" "1 1 2000 0 0 1\nT\n", "end"},
    {"empty file", "", "end"},
    {"only white space", " \r\n\t\r\n\v\f", "end"},
    {"numbers without a title", "1 1 2000 0 0 1   \r\n\r\n", "end"},
    {"leading white space leaves the title", "1 1 2000 0 0 1\n \t News", "1 1 2000 0 0 1 [News]\nend"},
    {"trailing blanks, tabs and lone CRs stay", "1 1 2000 0 0 1\nNews \t\r \r\n", "1 1 2000 0 0 1 [News \t\r ]\nend"},
    {"lone CR inside a title", "1 1 2000 0 0 1\nA\rB\r\n", "1 1 2000 0 0 1 [A\rB]\nend"},
    {"CR CR LF", "1 1 2000 0 0 1\nT\r\r\n", "1 1 2000 0 0 1 [T\r]\nend"},
    {"CR as the last byte", "1 1 2000 0 0 1\nNews\r", "1 1 2000 0 0 1 [News\r]\nend"},
    {"NUL ends the title, the line is consumed", "1 1 2000 0 0 1\nAB\0CD\n2 1 2000 0 0 1\nE\n"s,
     "1 1 2000 0 0 1 [AB]\n2 1 2000 0 0 1 [E]\nend"},
    {"NUL as the first title byte", "1 1 2000 0 0 1\n\0rest\n2 1 2000 0 0 1\nE"s,
     "1 1 2000 0 0 1 []\n2 1 2000 0 0 1 [E]\nend"},
    {"Ctrl-Z inside a title", "1 1 2000 0 0 1\nNe\x1Aws\n2 1 2000 0 0 1\nX\n", "1 1 2000 0 0 1 [Ne]\nend"},
    {"Ctrl-Z before the title", "1 1 2000 0 0 1\n\x1A" "News\n", "end"},
    {"Ctrl-Z inside a number", "1 1 20\x1A" "00 0 0 1\nT\n", "end"},
    {"CR before Ctrl-Z is an ordinary byte", "1 1 2000 0 0 1\nT\r\x1A\n", "1 1 2000 0 0 1 [T\r]\nend"},
    {"empty title takes the next line", "1 1 2000 0 0 1\r\n\r\n2 1 2000 0 0 1\r\nB\r\n",
     "1 1 2000 0 0 1 [2 1 2000 0 0 1]\nend"},
    {"empty title, then a line of numbers", "1 1 2000 0 0 1\n \n2 1 2000 0 0 1\n3 1 2000 0 0 1\nC\n",
     "1 1 2000 0 0 1 [2 1 2000 0 0 1]\n3 1 2000 0 0 1 [C]\nend"},
    {"bytes 0x80..0xFF are ordinary", "1 1 2000 0 0 1\n\xD0\x9D\xFF\x80\n", "1 1 2000 0 0 1 [\xD0\x9D\xFF\x80]\nend"},
};

// The first entry of a listing is read by the general path (the buffer is
// still empty when it starts); an entry that lies whole in the buffer after
// it is read by the fast path. So every rule is tried twice: as the first
// entry, and after a plain first entry, with that entry before the expected
// ones. Only a buffer that holds whole entries (the large one, filled in one
// chunk) lets the fast path take the second; the small buffers and chunks
// leave every entry to the general path and put refills everywhere.
const std::string kPlainFirstEntry = "3 3 2003 3 3 3\r\nFirst\r\n";
const std::string kPlainFirstEntryRead = "3 3 2003 3 3 3 [First]\n";

TEST(TextListing, ReadingRulesOnBothPathsAtEveryChunkAndBufferSize) {
    for (const ReadCase& c : kReadCases) {
        for (const bool after_first : {false, true}) {
            const std::string input = after_first ? kPlainFirstEntry + c.input : c.input;
            const std::string expected = after_first ? kPlainFirstEntryRead + c.expected : c.expected;
            for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
                for (std::size_t buffer : {std::size_t{2}, std::size_t{5}, kListingBufferSize}) {
                    SCOPED_TRACE(testing::Message() << c.what << (after_first ? ", after a first entry" : "")
                                                    << ", chunks of " << chunk << ", buffer of " << buffer);
                    EXPECT_EQ(expected, read_all(MemoryListing{input, chunk}, buffer));
                }
            }
        }
    }
}

TEST(TextListing, TitleLengthLimit) {
    const std::string numbers = "1 1 2000 0 0 1\n";
    const std::string longest(kMaxTitleLength, 'x');
    EXPECT_EQ("1 1 2000 0 0 1 [" + longest + "]\nend", read_all({numbers + longest + "\r\n", 4096}));
    EXPECT_EQ("title too long", read_all({numbers + longest + "y\n", 4096}));
    // Only the bytes before the first NUL count, however long the line.
    const std::string after_nul(3 * kListingBufferSize + 5, 'z');
    EXPECT_EQ("1 1 2000 0 0 1 [" + longest + "]\n2 1 2000 0 0 1 [B]\nend",
              read_all({numbers + longest + '\0' + after_nul + "\n2 1 2000 0 0 1\nB", 1u << 20}));
}

TEST(TextListing, CrLfSplitAcrossBufferRefills) {
    // The CR is the last byte of the first full buffer, its LF the first of the next.
    const std::string entry = "1 1 2000 0 0 1\nTxy";
    std::string listing(kListingBufferSize - 1 - entry.size(), '\n');
    listing += entry + "\r\n2 1 2000 0 0 1\nB";
    ASSERT_EQ('\r', listing[kListingBufferSize - 1]);
    EXPECT_EQ("1 1 2000 0 0 1 [Txy]\n2 1 2000 0 0 1 [B]\nend", read_all({listing, 1u << 20}));
}

// After a title's NUL, the fast path looks for the line's LF eight bytes at
// a time from the NUL on. The LF is put at each of the eight places of the
// first three words, after bytes of each kind: ordinary ones, and vertical
// tabs (0x0B, one above LF) and tabs (0x09, one below) at every place, each
// followed by a byte that is no white space. An LF missed, or one found where
// there is none, starts the next entry at the wrong byte.
TEST(TextListing, LineEndAfterANulCutTitleAtEveryPlaceOfAWord) {
    for (const std::string pattern : {"z", "\x0Bz", "z\x0B", "\tz", "z\t", "\x80\xFF"}) {
        for (std::size_t gap = 0; gap <= 23; ++gap) {
            std::string after_nul;
            for (std::size_t i = 0; i < gap; ++i) after_nul += pattern[i % pattern.size()];
            const std::string entries = "1 1 2000 0 0 1\nAB\0"s + after_nul + "\n2 1 2000 0 0 1\nE\n";
            const std::string expected = "1 1 2000 0 0 1 [AB]\n2 1 2000 0 0 1 [E]\nend";
            SCOPED_TRACE(testing::Message() << "LF " << gap + 1 << " bytes after the NUL, between bytes of \""
                                            << pattern << "\"");
            EXPECT_EQ(kPlainFirstEntryRead + expected, read_all({kPlainFirstEntry + entries}));
            EXPECT_EQ(expected, read_all({entries}));
        }
    }
}

// Random listings from the reading rules' own ingredients, read once with the
// usual buffer (the fast path takes every entry after the first that lies
// whole in it) and once with a 2-byte buffer, which holds no entry whole and
// so leaves every entry to the general path. The two must give the same
// entries and end the same way. The generator uses the raw output of a
// fixed-seed mt19937, the same on every platform.
class ListingMaker {
public:
    explicit ListingMaker(std::uint32_t seed) : random_(seed) {}

    std::string listing() {
        std::string out;
        const std::size_t entries = below(10);
        for (std::size_t i = 0; i < entries; ++i) entry(out);
        if (below(4) == 0) out += pick({"", "\r", "\n", " ", "7", "+", "1 1 2000 0 0 1"});
        return out;
    }

private:
    std::size_t below(std::size_t n) { return random_() % n; }
    // One of `choices` (written with ""sv where a NUL is among their bytes).
    std::string_view pick(std::initializer_list<std::string_view> choices) {
        return choices.begin()[below(choices.size())];
    }

    // A run of white space; mostly one byte, at times none or several.
    void white_space(std::string& out) {
        const std::size_t run = below(8) == 0 ? below(5) : 1;
        for (std::size_t i = 0; i < run; ++i) out += pick({" ", "\t", "\n", "\v", "\f", "\r", "\r\n", "  "});
    }

    void number(std::string& out) {
        white_space(out);
        if (below(150) == 0) {  // something that is no number
            out += pick({"x5", "+", "-", "+-1", "- 5", "\x1A", "\0"sv, "N", "/5", ":5", ",5"});
            return;
        }
        if (below(3) == 0) out += pick({"+", "-"});
        if (below(5) == 0) out.append(below(4) + 1, '0');
        switch (below(4)) {
            case 0: out += std::to_string(below(10)); break;
            case 1: out += std::to_string(below(100'000)); break;
            case 2: out += std::to_string(65'530 + below(12)); break;
            default:
                for (std::size_t digits = below(25) + 1; digits > 0; --digits) out += static_cast<char>('0' + below(10));
        }
    }

    void entry(std::string& out) {
        for (int i = 0; i < 6; ++i) number(out);
        if (below(5) != 0) white_space(out);  // otherwise the title starts on the numbers line
        if (below(30) == 0) {
            out += std::string(kMaxTitleLength - 1 + below(3), 't');  // the longest titles and just past them
        } else {
            for (std::size_t length = below(12); length > 0; --length) {
                out += below(3) == 0 ? pick({" ", "\t", "\r", "\0"sv, "\x0B", "\x80", "\xFF", "+", "-", "9"})
                                     : std::string_view(&kLetters[below(26)], 1);
                if (below(400) == 0) out += "\x1A";
            }
            if (below(5) == 0) {  // a NUL, then bytes up to the line end at any distance
                out += '\0';
                for (std::size_t length = below(20); length > 0; --length) out += pick({"z", "\x0B", "\t", "\0"sv, "\r"});
            }
        }
        // Mostly whole lines; a lone CR or no line end runs into the next entry.
        out += below(10) == 0 ? pick({"\r", "\r\r\n", "", "\0zz\x0Bz\n"sv}) : pick({"\r\n", "\n", "\0\r\n"sv});
    }

    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz";
    std::mt19937 random_;
};

TEST(TextListing, BothPathsReadRandomListingsAlike) {
    ListingMaker maker(20001207);
    for (int i = 0; i < 4000; ++i) {
        const std::string listing = maker.listing();
        const std::string by_general_path = read_all({listing}, 2);
        ASSERT_EQ(by_general_path, read_all({listing})) << "listing " << i << ": " << testing::PrintToString(listing);
    }
}

TEST(TextListing, ReadErrorsAreReportedNotTakenAsTheEnd) {
    const std::string listing = "1 1 2000 0 0 1\nA\n2 1 2000 0 0 1\nBBBB\n";
    MemoryListing failing{listing, 7, 20};
    EXPECT_EQ("1 1 2000 0 0 1 [A]\nread error", read_all(failing));
    failing.fail_after = listing.size() - 2;  // inside the last title
    EXPECT_EQ("1 1 2000 0 0 1 [A]\nread error", read_all(failing));
    failing.fail_after = 0;
    EXPECT_EQ("read error", read_all(failing));
}

TEST(TextListing, WritingGivesUnsignedNumbersAndCrLf) {
    struct Case {
        std::uint16_t numbers[6];
        std::string title;
        std::string expected;
    };
    const Case cases[] = {
        {{24, 4, 2000, 18, 30, 1}, "News", "24 4 2000 18 30 1\r\nNews\r\n"},
        {{0, 65535, 30827, 0, 59, 7}, "", "0 65535 30827 0 59 7\r\n\r\n"},
        {{65535, 65535, 65535, 65535, 65535, 65535}, "W",  // the widest numbers line
         "65535 65535 65535 65535 65535 65535\r\nW\r\n"},
        // One digit, two and three in every place, the weekday's included:
        // nothing of a longer number is left behind a shorter one.
        {{9, 10, 99, 100, 9, 10}, "t", "9 10 99 100 9 10\r\nt\r\n"},
        {{100, 9, 10, 99, 100, 99}, "", "100 9 10 99 100 99\r\n\r\n"},
        {{10, 99, 100, 9, 10, 100}, "t", "10 99 100 9 10 100\r\nt\r\n"},
        {{99, 100, 9, 10, 99, 9}, "\n", "99 100 9 10 99 9\r\n\r\n\r\n"},
        {{1, 2, 3, 4, 5, 6}, "two\nlines\n", "1 2 3 4 5 6\r\ntwo\r\nlines\r\n\r\n"},
        {{1, 2, 3, 4, 5, 6}, "cut\0here"s, "1 2 3 4 5 6\r\ncut\r\n"},
        {{1, 2, 3, 4, 5, 6}, "keeps\r\tCR \xFF", "1 2 3 4 5 6\r\nkeeps\r\tCR \xFF\r\n"},
    };
    for (const Case& c : cases) {
        const auto& n = c.numbers;
        const ListingEntry entry{{n[0], n[1], n[2], n[3], n[4], n[5]}, c.title};
        std::string out = "before|";
        append_listing_entry(out, entry, entry.title);
        EXPECT_EQ("before|" + c.expected, out);
    }
}

// The room an entry may take is exact for the longest lines there are: six
// five-digit numbers and a title of nothing but LFs, each written as CR LF.
// The lines fill the room to its last byte and the byte after it stays.
TEST(TextListing, LongestLinesFillTheirRoomExactly) {
    for (const std::size_t lf_count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{4999}}) {
        SCOPED_TRACE(lf_count);
        const std::string title(lf_count, '\n');
        std::string expected = "65535 65535 65535 65535 65535 65535\r\n";
        for (std::size_t i = 0; i < lf_count; ++i) expected += "\r\n";
        expected += "\r\n";
        ASSERT_EQ(39 + 2 * lf_count, expected.size());

        std::vector<char> buffer(listing_entry_room(title.size()) + 1, '#');
        const ListingNumbers widest{65535, 65535, 65535, 65535, 65535, 65535};
        char* const end = write_listing_entry(buffer.data(), widest, title);
        EXPECT_EQ(expected, std::string(buffer.data(), end));
        EXPECT_EQ(buffer.data() + buffer.size() - 1, end) << "the longest lines fill the room";
        EXPECT_EQ('#', buffer.back()) << "nothing written past the room";
    }
}

}  // namespace
}  // namespace skedmill
