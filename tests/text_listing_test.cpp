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
    // Lines of the plain entry's shape ("3 3 2003 3 3 3": digits at bytes 0,
    // 2, 4..7, 9, 11, 13, blanks between) but for one byte or two, each
    // after a line of that shape when the plain entries come first.
    {"a leading zero where the shape has a digit", "0 3 0203 3 3 9\nT\n", "0 3 203 3 3 9 [T]\nend"},
    {"every digit of the shape at 9", "9 9 9999 9 9 9\nT\n", "9 9 9999 9 9 9 [T]\nend"},
    {"a sign where the shape has a digit", "3 3 -203 3 3 3\nT\n", "3 3 65333 3 3 3 [T]\nend"},
    {"a sign where the shape has the first digit", "+3 3 2003 3 3 3\nT\n", "3 3 2003 3 3 3 [T]\nend"},
    {"a digit after the shape's weekday", "3 3 2003 3 3 34\nT\n", "3 3 2003 3 3 34 [T]\nend"},
    {"a digit where the shape has a blank", "3 3 20034 3 3 3\nT\n", "3 3 20034 3 3 3 [T]\nend"},
    {"the shape's length with its blanks elsewhere", "3 32 003 3 3 3\nT\n", "3 32 3 3 3 3 [T]\nend"},
    {"a tab where the shape has a blank", "3 3 2003\t3 3 3\nT\n", "3 3 2003 3 3 3 [T]\nend"},
    {"two blanks where the shape has one", "3 3 2003  3 3 3\nT\n", "3 3 2003 3 3 3 [T]\nend"},
    {"a title right after the shape's weekday", "3 3 2003 3 3 3News\n", "3 3 2003 3 3 3 [News]\nend"},
    {"a sign right after the shape's weekday", "3 3 2003 3 3 3-5\n", "3 3 2003 3 3 3 [-5]\nend"},
    {"a NUL where the shape has a digit", "3 3 20\0""3 3 3 3\nT\n"s, "end"},
    {"a digit with bit 7 set where the shape has a digit", "3 3 2\xB3" "03 3 3 3\nT\n", "end"},
    {"the bytes after '9' and before '0' where the shape has digits", "3 3 2:03 3 3 3\nT\n3 3 2/03 3 3 3\nT\n",
     "end"},
    {"a byte one above the blank where the shape has one", "3 3 2003!3 3 3\nT\n", "end"},
    {"shapes changing back and forth",
     "1 1 2000 0 0 1\nA\n24 4 2000 18 30 1\nB\n25 4 2000 18 31 1\nC\n2 3 2003 3 3 3\nD\n4 3 2003 3 3 3\nE\n",
     "1 1 2000 0 0 1 [A]\n24 4 2000 18 30 1 [B]\n25 4 2000 18 31 1 [C]\n2 3 2003 3 3 3 [D]\n4 3 2003 3 3 3 [E]\nend"},
    {"numbers of five digits keep no shape", "10000 1 2000 0 0 1\nA\n10001 1 2000 0 0 1\nB\n",
     "10000 1 2000 0 0 1 [A]\n10001 1 2000 0 0 1 [B]\nend"},
    {"the longest shape, 24 bytes, and a byte off at its end",
     "9999 999 9999 99 99 9999\nA\n1000 100 1000 10 10 1000\nB\n1000 100 1000 10 10 1x00\nC\n",
     "9999 999 9999 99 99 9999 [A]\n1000 100 1000 10 10 1000 [B]\n1000 100 1000 10 10 1 [x00]\nend"},
    {"lines of more than 24 bytes keep no shape",
     "1000 1000 1000 1000 1000 1\nA\n1000 1000 1000 1000 1000 1\nB\n1000 1000 1000 1-00 1000 1\nC\n",
     "1000 1000 1000 1000 1000 1 [A]\n1000 1000 1000 1000 1000 1 [B]\n1000 1000 1000 1 0 1000 [1]\nend"},
};

// The first entry of a listing is read by the general path (the buffer is
// still empty when it starts); an entry that lies whole in the buffer after
// it is read by the fast path: by the scans, which keep the shape of its
// numbers line, and, when its line has the shape kept from the line before,
// at that shape's fixed offsets. So every rule is tried three times: as the
// first entry; after a plain first entry (the rule's entry read by the
// scans); and after two plain entries, whose line has the shape of the
// rule's own lines in many cases ("1 1 2000 0 0 1"), so that these are read
// by the shape, or compared with it and left to the scans. The plain entries
// come before the expected ones. Only a buffer that holds whole entries (the
// large one, filled in one chunk) lets the fast path take the later entries;
// the small buffers and chunks leave every entry to the general path and
// put refills everywhere.
const std::string kPlainFirstEntry = "3 3 2003 3 3 3\r\nFirst\r\n";
const std::string kPlainFirstEntryRead = "3 3 2003 3 3 3 [First]\n";

TEST(TextListing, ReadingRulesOnBothPathsAtEveryChunkAndBufferSize) {
    for (const ReadCase& c : kReadCases) {
        for (const int plain_entries : {0, 1, 2}) {
            std::string input;
            std::string expected;
            for (int i = 0; i < plain_entries; ++i) {
                input += kPlainFirstEntry;
                expected += kPlainFirstEntryRead;
            }
            input += c.input;
            expected += c.expected;
            for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1} << 20}) {
                for (std::size_t buffer : {std::size_t{2}, std::size_t{5}, kListingBufferSize}) {
                    SCOPED_TRACE(testing::Message() << c.what << ", after " << plain_entries << " plain entries"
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

// A numbers line of the kept shape cut by the buffer's end at each of its
// bytes, and just after it: the fast path must leave the entry to the
// general path (the padding's NUL stands where the shape has a digit or a
// blank, or after the weekday, where the title's start is missing), and each
// refill must let the reader try the shape again.
TEST(TextListing, LinesOfOneShapeAcrossTheBufferEnd) {
    std::string listing;
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        const std::string line = std::to_string(1 + i % 9) + " " + std::to_string(1 + i % 8) + " " +
                                 std::to_string(1000 + 149 * i) + " " + std::to_string(i % 10) + " " +
                                 std::to_string(10 + i % 50) + " " + std::to_string(1 + i % 7);
        listing += line + "\r\nT\r\n";
        expected += line + " [T]\n";
    }
    expected += "end";
    for (std::size_t buffer = 16; buffer <= 90; ++buffer) {
        SCOPED_TRACE(testing::Message() << "buffer of " << buffer);
        EXPECT_EQ(expected, read_all({listing, 1u << 20}, buffer));
    }
}

// Lines of one shape, as a guide in time order has them, are read by the
// shape from the third entry on (the first is the general path's, the
// second the scans', which keep its shape): no line misses it.
TEST(TextListing, LinesOfOneShapeAreReadByTheShape) {
    std::string listing;
    for (int i = 0; i < 30; ++i) listing += "14 12 2026 18 " + std::to_string(10 + i) + " 1\r\n\0\r\n"s;
    MemoryListing source{listing};
    ListingReader reader;
    start_memory_listing(reader, source);
    ListingEntry entry;
    for (int i = 0; i < 30; ++i) {
        ASSERT_EQ(ListingRead::entry, read_entry(reader, entry));
        EXPECT_EQ(10 + i, entry.minute);
        if (i >= 2) {
            EXPECT_EQ(0, reader.shape.misses) << "entry " << i;
        }
    }
    EXPECT_EQ(18, reader.shape.length);
}

// Random listings from the reading rules' own ingredients, read once with the
// usual buffer (the fast path takes every entry after the first that lies
// whole in it) and once with a 2-byte buffer, which holds no entry whole and
// so leaves every entry to the general path. The two must give the same
// entries and end the same way. The generator uses the raw output of a
// fixed-seed mt19937, the same on every platform.
class ListingMaker {
public:
    // With `same_shapes`, most numbers lines have the digit counts of the
    // one before, one blank between their numbers, as in a guide in time
    // order (so the fast path reads them by the shape it kept), some with a
    // byte changed or a digit more.
    explicit ListingMaker(std::uint32_t seed, bool same_shapes = false) : random_(seed), same_shapes_(same_shapes) {}

    std::string listing() {
        std::string out;
        const std::size_t entries = same_shapes_ ? below(40) : below(10);
        for (std::size_t i = 0; i < entries; ++i) {
            if (same_shapes_ && below(4) != 0) {
                shaped_entry(out);
            } else {
                entry(out);
            }
        }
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
        title(out);
    }

    void shaped_entry(std::string& out) {
        if (below(6) == 0) {
            for (std::size_t& digits : digits_) digits = below(10) == 0 ? 5 : below(4) + 1;
        }
        std::string line;
        for (const std::size_t digits : digits_) {
            if (!line.empty()) line += ' ';
            for (std::size_t i = 0; i < digits; ++i) line += static_cast<char>('0' + below(10));
        }
        if (below(5) == 0) {
            line[below(line.size())] =
                pick({"+", "-", "\t", "\v", " ", "\0"sv, ":", "/", "!", "\xB3", "\xA0", "x", "7"})[0];
        }
        if (below(8) == 0) line += static_cast<char>('0' + below(10));
        out += line;
        title(out);
    }

    void title(std::string& out) {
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
    bool same_shapes_;
    std::size_t digits_[6] = {1, 1, 4, 1, 1, 1};
};

TEST(TextListing, BothPathsReadRandomListingsAlike) {
    ListingMaker maker(20001207);
    for (int i = 0; i < 4000; ++i) {
        const std::string listing = maker.listing();
        const std::string by_general_path = read_all({listing}, 2);
        ASSERT_EQ(by_general_path, read_all({listing})) << "listing " << i << ": " << testing::PrintToString(listing);
    }
    // Lines of repeated shapes, read also through a buffer of 61 bytes, which
    // cuts them at its end in every place.
    ListingMaker shaped(19991231, true);
    for (int i = 0; i < 4000; ++i) {
        const std::string listing = shaped.listing();
        const std::string by_general_path = read_all({listing}, 2);
        ASSERT_EQ(by_general_path, read_all({listing})) << "listing " << i << ": " << testing::PrintToString(listing);
        ASSERT_EQ(by_general_path, read_all({listing}, 61)) << "listing " << i << ": " << testing::PrintToString(listing);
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

        // The same lines from the parts of the numbers line and the minute
        // (the title as append_listing_entry takes it, up to its NUL).
        ListingLineParts parts;
        compose_listing_line_parts(parts, entry);
        const std::string_view title = std::string_view(c.title).substr(0, c.title.find('\0'));
        std::vector<char> room(listing_entry_room(title.size()));
        char* const end = write_listing_entry(room.data(), parts, n[3], n[4], title);
        EXPECT_EQ(c.expected, std::string(room.data(), end));
    }
}

// One composition of the parts serves every time of its day: a longer hour
// or minute before leaves nothing behind a shorter one, and the parts are
// written whole each time.
TEST(TextListing, LinePartsServeEveryTimeOfTheirDay) {
    ListingLineParts parts;
    compose_listing_line_parts(parts, ListingNumbers{14, 12, 2026, 6, 0, 1});
    std::string out;
    const std::uint16_t times[][2] = {{6, 0}, {23, 59}, {0, 9}, {10, 10}, {100, 100}, {65535, 65535}, {5, 5}};
    for (const auto& time : times) {
        std::vector<char> room(listing_entry_room(1));
        out.append(room.data(), write_listing_entry(room.data(), parts, time[0], time[1], "T"));
    }
    EXPECT_EQ("14 12 2026 6 0 1\r\nT\r\n14 12 2026 23 59 1\r\nT\r\n14 12 2026 0 9 1\r\nT\r\n"
              "14 12 2026 10 10 1\r\nT\r\n14 12 2026 100 100 1\r\nT\r\n14 12 2026 65535 65535 1\r\nT\r\n"
              "14 12 2026 5 5 1\r\nT\r\n",
              out);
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

        const ListingNumbers widest{65535, 65535, 65535, 65535, 65535, 65535};
        ListingLineParts parts;
        compose_listing_line_parts(parts, widest);
        for (const bool from_parts : {false, true}) {
            SCOPED_TRACE(from_parts ? "from the line's parts" : "from the numbers");
            std::vector<char> buffer(listing_entry_room(title.size()) + 1, '#');
            char* const end = from_parts ? write_listing_entry(buffer.data(), parts, 65535, 65535, title)
                                         : write_listing_entry(buffer.data(), widest, title);
            EXPECT_EQ(expected, std::string(buffer.data(), end));
            EXPECT_EQ(buffer.data() + buffer.size() - 1, end) << "the longest lines fill the room";
            EXPECT_EQ('#', buffer.back()) << "nothing written past the room";
        }
    }
}

}  // namespace
}  // namespace skedmill
