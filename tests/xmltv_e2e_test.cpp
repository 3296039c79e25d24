// End to end: the real skedmill-xmltv in scratch directories, its standard
// error, exit status and output files compared byte for byte; zips judged by
// Python's zipfile and unzip, pairs by the classic skedmill.
//   skedmill_xmltv_e2e_tests --program PATH [--skedmill PATH] [--runner WORD]... [gtest flags]
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "e2e_support.hpp"

namespace skedmill::e2e {
namespace {

// Start-time ticks of a wall-clock time, by the test's own arithmetic: days
// from 1601-01-01 through the civil-from-days count of whole eras.
std::uint64_t ticks(int year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
    const auto days_from_civil = [](int y, unsigned m, unsigned d) {
        y -= m <= 2;
        const int era = (y >= 0 ? y : y - 399) / 400;
        const auto year_of_era = static_cast<unsigned>(y - era * 400);
        const unsigned day_of_year = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
        return static_cast<std::int64_t>(era) * 146097 + static_cast<std::int64_t>(day_of_era);
    };
    const std::int64_t days = days_from_civil(year, month, day) - days_from_civil(1601, 1, 1);
    return (static_cast<std::uint64_t>(days) * 86400 + hour * 3600u + minute * 60u) * 10'000'000ull;
}

struct Entry {
    std::uint64_t start;
    std::string title;  // bytes as stored
};

// A guide pair from its entries, each title in its own record, in order.
std::pair<std::string, std::string> pair_of(const std::vector<Entry>& entries) {
    std::string index = le16(static_cast<std::uint16_t>(entries.size()));
    std::string program_data = "JTV 3.x TV Program Data\n\n\n";
    for (const Entry& entry : entries) {
        index += index_record(entry.start, static_cast<std::uint16_t>(program_data.size()));
        program_data += le16(static_cast<std::uint16_t>(entry.title.size())) + entry.title;
    }
    return {index, program_data};
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Two channels, one named in two languages, its programmes out of order.
const std::string kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv generator-info-name="skedmill tests">
  <channel id="1.example">
    <display-name lang="ru">Первый</display-name>
    <display-name lang="en">First</display-name>
  </channel>
  <channel id="sport.example">
    <display-name>Sport</display-name>
  </channel>
  <programme start="20261212190000 +0300" channel="1.example">
    <title lang="ru">Погода</title>
  </programme>
  <programme start="20261212180000 +0300" channel="1.example">
    <title lang="ru">Новости</title>
    <title lang="en">News</title>
  </programme>
  <programme start="20261212203000 +0300" channel="sport.example">
    <title>Футбол</title>
  </programme>
</tv>
)";

const std::string kNewsCp1251 = "\xcd\xee\xe2\xee\xf1\xf2\xe8";
const std::string kWeatherCp1251 = "\xcf\xee\xe3\xee\xe4\xe0";
const std::string kFootballCp1251 = "\xd4\xf3\xf2\xe1\xee\xeb";

const std::pair<std::string, std::string>& first_pair() {
    static const auto pair = pair_of({{ticks(2026, 12, 12, 18, 0), kNewsCp1251}, {ticks(2026, 12, 12, 19, 0), kWeatherCp1251}});
    return pair;
}

const std::pair<std::string, std::string>& sport_pair() {
    static const auto pair = pair_of({{ticks(2026, 12, 12, 20, 30), kFootballCp1251}});
    return pair;
}

const std::string kGuideSummary = "skedmill-xmltv: channels: 2, programmes kept: 3 of 3\n";

// The program under test (behind its runner, if any) and `arguments`.
std::vector<std::string> xmltv_words(const std::vector<std::string>& arguments) {
    std::vector<std::string> words = program_under_test().runner;
    words.push_back(program_under_test().program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

// The program under test, run in a scratch directory with a known environment.
ProcessResult xmltv(const ScratchDirectory& dir, const std::vector<std::string>& arguments, ProcessSettings settings = {}) {
    const std::vector<std::string> words = xmltv_words(arguments);
    settings.unset.push_back("SOURCE_DATE_EPOCH");
    for (const auto& [name, value] : settings.environment) {
        if (name == "SOURCE_DATE_EPOCH") settings.unset.pop_back();
    }
    if (runs_windows_program()) settings.environment.emplace_back("WINEDEBUG", "-all");
    return run_command(dir.path(), words, settings);
}

ProcessSettings with_epoch(const std::string& seconds) {
    ProcessSettings settings;
    settings.environment.emplace_back("SOURCE_DATE_EPOCH", seconds);
    return settings;
}

// One line per entry as tests/xmltv_zip_listing.py prints it.
std::string listing_line(const std::string& name, bool utf8, const std::string& stamp, const std::string& bytes) {
    return name + "\t" + (utf8 ? "utf-8" : "cp866") + "\t" + stamp + "\tdeflated\t" + hex(bytes) + "\n";
}

std::string zip_listing(const ScratchDirectory& dir, const std::string& zip) {
    const ProcessResult listed = run_command(dir.path(), {"python3", SKEDMILL_XMLTV_ZIP_LISTING, zip});
    EXPECT_EQ(listed.exit_status, 0) << listed.output << listed.errors;
    return listed.output;
}

std::string guide_listing(const std::string& stamp, bool utf8) {
    return listing_line("Sport.ndx", utf8, stamp, sport_pair().first) +
           listing_line("Sport.pdt", utf8, stamp, sport_pair().second) +
           listing_line("Первый.ndx", utf8, stamp, first_pair().first) +
           listing_line("Первый.pdt", utf8, stamp, first_pair().second);
}

// The names in a subdirectory of the scratch directory, sorted.
std::vector<std::string> names_in(const ScratchDirectory& dir, const std::string& subdirectory) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file(subdirectory))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

#define SKIP_WITHOUT(tool) \
    if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed"

TEST(XmltvFrontEnd, VersionAndHelpOnStandardOutput) {
    ScratchDirectory dir;
    const ProcessResult version = xmltv(dir, {"--version"});
    EXPECT_EQ(version.output, "skedmill-xmltv 1.0.0\n");
    EXPECT_EQ(version.errors, "");
    EXPECT_EQ(version.exit_status, 0);
    for (const char* help : {"--help", "-h"}) {
        for (const std::vector<std::string>& arguments : {std::vector<std::string>{help},
                                                          std::vector<std::string>{"to-jtv", "in.xml", help}}) {
            const ProcessResult run = xmltv(dir, arguments);
            EXPECT_EQ(run.output.rfind("Usage: skedmill-xmltv to-jtv INPUT -o OUTPUT [options]\n", 0), 0u) << run.output;
            EXPECT_NE(run.output.find("  --zip-names PAGE "), std::string::npos);
            EXPECT_EQ(run.errors, "");
            EXPECT_EQ(run.exit_status, 0);
        }
    }
    EXPECT_EQ(dir.names(), std::vector<std::string>{});
}

TEST(XmltvFrontEnd, UsageErrorsExitWithTwoBeforeAnythingIsRead) {
    const std::string hint = "skedmill-xmltv: Try 'skedmill-xmltv --help'.\n";
    const struct {
        std::vector<std::string> arguments;
        std::string first_line;
    } cases[] = {
        {{}, "no subcommand given (to-jtv, to-xmltv or check)"},
        {{"-o", "x.zip"}, "no subcommand given (to-jtv, to-xmltv or check)"},
        {{"from-jtv", "in.xml"}, "unknown subcommand 'from-jtv' (to-jtv, to-xmltv or check)"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--colour"}, "unknown option '--colour'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "-x"}, "unknown option '-x'"},
        {{"to-jtv", "in.xml", "-o"}, "option '-o' needs a value"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--tz"}, "option '--tz' needs a value"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--strict=yes"}, "option '--strict' takes no value"},
        {{"to-jtv", "in.xml", "other.xml", "-o", "out.zip"}, "unexpected argument 'other.xml' (one INPUT only)"},
        {{"to-jtv", "-o", "out.zip"}, "no INPUT given (a file, or - for standard input)"},
        {{"to-jtv", "in.xml"}, "no output given (-o OUTPUT: a .zip file or a directory)"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--name-by", "title"}, "--name-by takes name or id, not 'title'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--lang=ru,,en"}, "--lang takes languages separated by commas, not 'ru,,en'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--lang=ru, "}, "--lang takes languages separated by commas, not 'ru, '"},
        // Folded, such a title would leave nothing to write: no gap would ever be filled.
        {{"to-jtv", "in.xml", "-o", "out.zip", "--gap-title", ""}, "--gap-title takes a title that is more than white space, not ''"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--gap-title= \t"},
         "--gap-title takes a title that is more than white space, not ' \t'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--gap-title=\v\f"},
         "--gap-title takes a title that is more than white space, not '\v\f'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--gap-title", "\u00A0"},
         "--gap-title takes a title that is more than white space, not '\u00A0'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--zip-names", "koi8-r"}, "--zip-names takes cp866 or utf-8, not 'koi8-r'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--from", "2026-02-29"}, "--from takes a date YYYY-MM-DD, not '2026-02-29'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--from", "2026-1-05"}, "--from takes a date YYYY-MM-DD, not '2026-1-05'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--from=2026-01-05", "--days", "0"}, "--days takes a number of days from 1 to 3660, not '0'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--from=2026-01-05", "--days", "3661"}, "--days takes a number of days from 1 to 3660, not '3661'"},
        {{"to-jtv", "in.xml", "-o", "out.zip", "--days", "2"}, "--days needs --from (the first day to keep)"},
        {{"to-jtv", "in.xml", "-o", "out.txt"},
         "output 'out.txt' is neither a .zip file nor a directory (end it in .zip, or in / for a directory)"},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        dir.write("in.xml", kGuide);
        const ProcessResult run = xmltv(dir, c.arguments);
        EXPECT_EQ(run.errors, "skedmill-xmltv: " + c.first_line + "\n" + hint) << c.first_line;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(run.exit_status, 2) << c.first_line;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.xml"}) << c.first_line;
    }
}

TEST(XmltvToJtv, GuideToZipWithCp866Names) {
    SKIP_WITHOUT("python3");
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out.zip"});
    EXPECT_EQ(run.errors, kGuideSummary);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "out.zip"}));
    // No SOURCE_DATE_EPOCH: the wall clock of the first programme written.
    EXPECT_EQ(zip_listing(dir, "out.zip"), guide_listing("2026-12-12 18:00:00", false));
}

TEST(XmltvToJtv, ZipNamesInUtf8AndAnyCaseOfTheExtension) {
    SKIP_WITHOUT("python3");
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    const ProcessResult run =
        xmltv(dir, {"to-jtv", "--zip-names=utf-8", "guide.xml", "--output", "out.ZIP"}, with_epoch("1700000000"));
    EXPECT_EQ(run.errors, kGuideSummary);
    EXPECT_EQ(run.exit_status, 0);
    // 1,700,000,000 s after 1970 is 2023-11-14 22:13:20 UTC.
    EXPECT_EQ(zip_listing(dir, "out.ZIP"), guide_listing("2023-11-14 22:13:20", true));
}

TEST(XmltvToJtv, HostToolsAcceptTheZip) {
    SKIP_WITHOUT("unzip");
    SKIP_WITHOUT("zipinfo");
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip"}).exit_status, 0);
    const ProcessResult tested = run_command(dir.path(), {"unzip", "-tq", "jtv.zip"});
    EXPECT_EQ(tested.exit_status, 0) << tested.output << tested.errors;
    const ProcessResult info = run_command(dir.path(), {"zipinfo", "-1", "jtv.zip"});
    EXPECT_EQ(info.exit_status, 0) << info.errors;
    EXPECT_EQ(info.output.substr(0, 20), "Sport.ndx\nSport.pdt\n");
}

// A zip archive without zip64 records holds 65,534 entries (its end record
// counts them in 16 bits, and 65,535 there sends a reader to a zip64 record):
// 32,767 channels are the most; one more refuses the run, where minizip would
// have written an archive that no reader lists whole.
TEST(XmltvToJtv, AZipHoldsAtMost32767Channels) {
    for (const std::uint32_t channels : {32'767u, 32'768u}) {
        SCOPED_TRACE(channels);
        std::string guide = "<tv>\n";
        for (std::uint32_t i = 0; i < channels; ++i) guide += "<channel id=\"c" + std::to_string(i) + "\"/>\n";
        guide += "</tv>\n";
        ScratchDirectory dir;
        dir.write("in.xml", guide);
        dir.write("out.zip", "previous output");
        const ProcessResult run = xmltv(dir, {"to-jtv", "in.xml", "-o", "out.zip", "-q"});
        if (channels == 32'768) {
            EXPECT_EQ(run.errors,
                      "skedmill-xmltv: more than 32,767 channels: a zip archive holds no more guides; give a directory "
                      "(-o DIR/); nothing written\n");
            EXPECT_EQ(run.exit_status, 1);
            EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xml", "out.zip"}));
            EXPECT_EQ(dir.read("out.zip"), "previous output");
            continue;
        }
        EXPECT_EQ(run.errors, "");
        ASSERT_EQ(run.exit_status, 0);
        // The end record, the archive's last 22 bytes: the entries on this
        // disk and in all, at its bytes 8 and 10.
        const std::string zip = dir.read("out.zip");
        ASSERT_GT(zip.size(), 22u);
        const auto entries_at = [&](std::size_t at) {
            return static_cast<std::uint8_t>(zip[zip.size() - 22 + at]) |
                   static_cast<std::uint8_t>(zip[zip.size() - 22 + at + 1]) << 8;
        };
        EXPECT_EQ(entries_at(8), 65'534);
        EXPECT_EQ(entries_at(10), 65'534);
        if (on_path("unzip")) {
            const ProcessResult tested = run_command(dir.path(), {"unzip", "-tq", "out.zip"});
            EXPECT_EQ(tested.exit_status, 0) << tested.output << tested.errors;
        }
    }
}

TEST(XmltvToJtv, SourceDateEpochGivesTheSameBytesOnEveryRun) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "a.zip"}, with_epoch("1700000000")).exit_status, 0);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "b.zip"}, with_epoch("1700000000")).exit_status, 0);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "c.zip"}, with_epoch("1700000002")).exit_status, 0);
    EXPECT_EQ(dir.read("a.zip"), dir.read("b.zip"));
    EXPECT_NE(dir.read("a.zip"), dir.read("c.zip"));

    // The first and last seconds a zip can hold (an odd second is stored as the one before).
    if (on_path("python3")) {
        const struct {
            const char* seconds;
            const char* stamp;
        } edges[] = {{"315532800", "1980-01-01 00:00:00"}, {"4354819199", "2107-12-31 23:59:58"}};
        for (const auto& edge : edges) {
            ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "e.zip", "-q"}, with_epoch(edge.seconds)).exit_status, 0);
            EXPECT_EQ(zip_listing(dir, "e.zip"), guide_listing(edge.stamp, false)) << edge.seconds;
        }
        std::filesystem::remove(dir.file("e.zip"));
    }
    // One second before 1980 and after 2107, and what is no number.
    for (const char* bad : {"", "17e8", "-1", "315532799", "4354819200"}) {
        const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "d.zip"}, with_epoch(bad));
        EXPECT_EQ(run.errors, "skedmill-xmltv: SOURCE_DATE_EPOCH '" + std::string(bad) +
                                  "' is not a number of seconds from 1980 to 2107\n");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_FALSE(dir.exists("d.zip"));
    }
}

TEST(XmltvToJtv, GuideToDirectoryHoldsTheSamePairs) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    for (const std::string output : {"guides/", "guides"}) {
        // "guides" exists on the second run: an existing directory, replaced whole.
        const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", output});
        EXPECT_EQ(run.errors, kGuideSummary);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "guides"}));
        EXPECT_EQ(dir.read("guides/Sport.ndx"), sport_pair().first);
        EXPECT_EQ(dir.read("guides/Sport.pdt"), sport_pair().second);
        EXPECT_EQ(dir.read("guides/Первый.ndx"), first_pair().first);
        EXPECT_EQ(dir.read("guides/Первый.pdt"), first_pair().second);
        EXPECT_EQ(names_in(dir, "guides"), (std::vector<std::string>{"Sport.ndx", "Sport.pdt", "Первый.ndx", "Первый.pdt"}));
    }
}

TEST(XmltvToJtv, DirectoryWithOtherFilesIsNeverReplaced) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    std::filesystem::create_directory(dir.file("home"));
    dir.write("home/notes.txt", "keep me");
    const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "home"});
    // Said before the input is read: no summary.
    EXPECT_EQ(run.errors, "skedmill-xmltv: output directory home holds more than .ndx and .pdt "
                          "files; give a new or empty directory\n");
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "home"}));
    EXPECT_EQ(dir.read("home/notes.txt"), "keep me");
}

// A directory output named by a symbolic link is refused, with or without a
// slash after it: the swap of names that replaces a directory whole would
// have emptied the directory the link points to and put a new one beside it.
// A zip named by a link replaces the link, as any file put in place by a
// rename does; the file it pointed to stays as it was.
TEST(XmltvToJtv, OutputNamedByALink) {
    if (runs_windows_program()) GTEST_SKIP() << "the links are made by the host";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    std::filesystem::create_directory(dir.file("real"));
    dir.write("real/Old.ndx", "old index");
    dir.write("real/Old.pdt", "old program data");
    std::filesystem::create_directory_symlink("real", dir.file("link"));
    for (const std::string output : {"link", "link/"}) {
        const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", output, "-q"});
        EXPECT_EQ(run.errors, "skedmill-xmltv: output directory " + output +
                                  " is a symbolic link; give the directory it points to; nothing written\n");
        EXPECT_EQ(run.exit_status, 1);
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "link", "real"}));
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));
        EXPECT_EQ(names_in(dir, "real"), (std::vector<std::string>{"Old.ndx", "Old.pdt"}));
        EXPECT_EQ(dir.read("real/Old.ndx"), "old index");
    }
    // The directory it points to is replaced as any other.
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "real", "-q"}).exit_status, 0);
    EXPECT_EQ(names_in(dir, "real"), (std::vector<std::string>{"Sport.ndx", "Sport.pdt", "Первый.ndx", "Первый.pdt"}));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link")));

    dir.write("kept.zip", "the zip the link pointed to");
    std::filesystem::create_symlink("kept.zip", dir.file("jtv.zip"));
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("jtv.zip")));
    EXPECT_EQ(dir.read("jtv.zip").substr(0, 2), "PK");
    EXPECT_EQ(dir.read("kept.zip"), "the zip the link pointed to");
}

// An output never takes the place of a device or a pipe (as root, -o
// /dev/null would otherwise put a file where the device was): refused before
// anything is written, the pipe left a pipe.
TEST(XmltvOutputs, ADeviceOrAPipeIsNeverReplaced) {
    if (runs_windows_program()) GTEST_SKIP() << "the pipes are made by the host";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    for (const char* pipe : {"pipe.zip", "pipe", "pipe.xml"}) ASSERT_EQ(mkfifo(dir.file(pipe).c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> runs = {
        {"to-jtv", "guide.xml", "-o", "pipe.zip"},  // before the input is read: no summary
        {"to-jtv", "guide.xml", "-o", "pipe/", "-q"},
        {"to-xmltv", "jtv.zip", "-o", "pipe.xml", "--tz", "UTC", "-q"},
    };
    for (const auto& arguments : runs) {
        const std::string output = arguments[3];
        const ProcessResult run = xmltv(dir, arguments);
        EXPECT_EQ(run.errors, "skedmill-xmltv: " + output +
                                  " is a device, a pipe or another special file, which an output never replaces;"
                                  " nothing written\n");
        EXPECT_EQ(run.exit_status, 1) << output;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "jtv.zip", "pipe", "pipe.xml", "pipe.zip"}));
    for (const char* pipe : {"pipe.zip", "pipe", "pipe.xml"}) EXPECT_TRUE(std::filesystem::is_fifo(dir.file(pipe))) << pipe;
}

// Standard output sent to a file: /dev/stdout (or any link to that file)
// names it, and the rename of a new file over the link would leave the file
// empty and the link replaced (/dev/stdout itself, as root). Refused before
// anything is read, the link and the file as they were.
TEST(XmltvOutputs, TheFileOfAStandardStreamIsNeverReplaced) {
    if (runs_windows_program()) GTEST_SKIP() << "the links and the redirection are made by the host";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    std::filesystem::create_symlink("stdout.txt", dir.file("out.xml"));
    std::filesystem::create_symlink("stdout.txt", dir.file("out.zip"));
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"to-xmltv", "jtv.zip", "-o", "out.xml", "--tz", "UTC"},
          {"to-jtv", "guide.xml", "-o", "out.zip"}}) {
        std::vector<std::string> words = {"sh", "-c", "exec \"$@\" > stdout.txt", "sh"};
        for (const std::string& word : xmltv_words(arguments)) words.push_back(word);
        const ProcessResult run = run_command(dir.path(), words);
        EXPECT_EQ(run.errors, "skedmill-xmltv: " + arguments[3] +
                                  " is the file this run's standard input, output or error goes to, which an output "
                                  "never replaces; nothing written\n");
        EXPECT_EQ(run.exit_status, 1) << arguments[0];
        EXPECT_TRUE(std::filesystem::is_symlink(dir.file(arguments[3]))) << arguments[0];
        EXPECT_EQ(dir.read("stdout.txt"), "") << arguments[0];
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "jtv.zip", "out.xml", "out.zip", "stdout.txt"}));
}

// `channels` channels (c0, c1, ...) of `per_channel` programmes each, a
// quarter of an hour apart from 2026-01-01 00:00 UTC (in months of 28 days,
// which do for up to 32,256), programme k of channel c titled title(c, k).
std::string quarter_hourly_guide(int channels, int per_channel, const std::function<std::string(int, int)>& title) {
    std::string guide = "<tv>\n";
    for (int k = 0; k < per_channel; ++k) {
        char start[32];
        const int day = k / 96;
        std::snprintf(start, sizeof start, "2026%02d%02d%02d%02d00 +0000", 1 + day / 28, 1 + day % 28, k % 96 / 4,
                      k % 4 * 15);
        for (int c = 0; c < channels; ++c) {
            guide += "<programme start=\"" + std::string(start) + "\" channel=\"c" + std::to_string(c) + "\"><title>" +
                     title(c, k) + "</title></programme>\n";
        }
    }
    return guide + "</tv>\n";
}

// Memory that runs out (an address-space limit below what 60,000
// programmes of 100-byte titles take) ends the run with a line and exit
// status 1, not an abort, and leaves nothing behind. A limit may also stop
// the program before main (its loader, a sanitizer's shadow memory): such
// runs tell nothing and are passed over; natively on Debian the lower
// limits run out inside the conversion.
TEST(XmltvToJtv, MemoryThatRunsOutEndsTheRunWithALine) {
    if (runs_windows_program() || !program_under_test().runner.empty()) {
        GTEST_SKIP() << "an emulator takes address space of its own";
    }
    ScratchDirectory dir;
    dir.write("guide.xml", quarter_hourly_guide(20, 3000, [](int c, int k) {
                  return "T" + std::to_string(c) + "-" + std::to_string(k) + std::string(100, 'x');
              }));
    int started = 0, ran_out = 0;
    for (const char* limit : {"10000", "14000", "20000", "40000"}) {
        std::vector<std::string> words = {"sh", "-c", std::string("ulimit -v ") + limit + "; exec \"$@\"", "sh"};
        for (const std::string& word : xmltv_words({"to-jtv", "guide.xml", "-o", "out/", "-q"})) words.push_back(word);
        const ProcessResult run = run_command(dir.path(), words);
        if (run.errors.find("Sanitizer") != std::string::npos ||
            run.errors.find("shared libraries") != std::string::npos) {
            continue;
        }
        ++started;
        if (run.exit_status == 0) {
            std::filesystem::remove_all(dir.file("out"));
            continue;
        }
        ++ran_out;
        EXPECT_EQ(run.errors, "skedmill-xmltv: out of memory: the run stopped; no output file was replaced\n")
            << limit;
        EXPECT_EQ(run.exit_status, 1) << limit;
        EXPECT_EQ(dir.names(), std::vector<std::string>{"guide.xml"}) << limit;
    }
    // Where the program started under a limit, the lowest ran out inside the conversion.
    EXPECT_TRUE(started == 0 || ran_out > 0);
}

// A run ended by SIGTERM while it writes its document, and one that writes
// past the file-size limit (ulimit -f, whose signal ends a process by
// default), leave no temporary file beside the target, and the old output as
// it was. The signal is sent once the temporary file is there.
TEST(XmltvOutputs, AnInterruptedOrLimitedRunLeavesNoTemporaryFile) {
    if (runs_windows_program() || !program_under_test().runner.empty()) {
        GTEST_SKIP() << "signals and limits of the host's shell";
    }
    // 7 channels of 8,000 programmes of 50 titles: a document of some 20 MB,
    // written over a good part of a second.
    ScratchDirectory dir;
    dir.write("guide.xml", quarter_hourly_guide(7, 8000, [](int, int k) {
                  return "Programme " + std::to_string(k % 50) + std::string(300, 'x');
              }));
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    dir.write("out.xml", "the old document");
    dir.write("out.zip", "the old zip");
    // A private document's replacement is never readable by others, even
    // while it is written.
    ASSERT_EQ(chmod(dir.file("out.xml").c_str(), 0600), 0);

    // Runs to-xmltv into `output` in the background, sends SIGTERM once its
    // temporary file is there (or it has ended), and prints its exit status
    // (and with `show_mode` first the temporary file's mode, in octal).
    const auto terminated = [&](const std::string& output, const std::string& before, bool show_mode = false) {
        const std::string mode = show_mode ? "stat -c %a " + output + ".tmp-*; " : "";
        std::vector<std::string> words = {
            "sh", "-c",
            before + "\"$@\" & p=$!; while kill -0 $p 2>/dev/null && ! ls " + output +
                ".tmp-* >/dev/null 2>&1; do sleep 0.01; done; " + mode + "kill -TERM $p; wait $p; echo $?",
            "sh"};
        for (const std::string& word : xmltv_words({"to-xmltv", "jtv.zip", "-o", output, "--tz", "UTC", "-q"})) {
            words.push_back(word);
        }
        return run_command(dir.path(), words).output;
    };
    EXPECT_EQ(terminated("out.xml", "", true), "600\n143\n");  // 128 + SIGTERM: ended by it
    // A signal the run was started to ignore (nohup, a background job) stays ignored: the run ends as usual.
    EXPECT_EQ(terminated("ignored.xml", "trap '' TERM; "), "0\n");
    EXPECT_EQ(dir.read("ignored.xml").substr(0, 5), "<?xml");

    std::vector<std::string> limited = {"sh", "-c", "ulimit -f 1; exec \"$@\"", "sh"};  // 512 bytes
    for (const std::string& word : xmltv_words({"to-jtv", "guide.xml", "-o", "out.zip", "-q"})) limited.push_back(word);
    const ProcessResult run = run_command(dir.path(), limited);
    EXPECT_EQ(run.errors, "skedmill-xmltv: cannot write out.zip: File too large; nothing written\n");
    EXPECT_EQ(run.exit_status, 1);

    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "ignored.xml", "jtv.zip", "out.xml", "out.zip"}));
    EXPECT_TRUE(dir.read("out.xml") == "the old document");  // not printed whole when it is not
    EXPECT_TRUE(dir.read("out.zip") == "the old zip");
}

TEST(XmltvToJtv, EveryPairExtractsAndRegeneratesWithTheClassicProgram) {
    if (program_under_test().skedmill.empty()) GTEST_SKIP() << "no --skedmill given";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/"}).exit_status, 0);
    for (const std::string name : {"Sport", "Первый"}) {
        ScratchDirectory work;
        const std::string index = dir.read("out/" + name + ".ndx");
        const std::string program_data = dir.read("out/" + name + ".pdt");
        work.write(name + ".ndx", index);
        work.write(name + ".pdt", program_data);
        std::vector<std::string> words = program_under_test().runner;
        words.push_back(program_under_test().skedmill);
        words.push_back(name);
        std::vector<std::string> extract = words;
        extract.push_back("/extract");
        const ProcessResult extracted = run_command(work.path(), extract);
        EXPECT_EQ(extracted.output, output_with(".txt file created success.")) << name;
        const ProcessResult generated = run_command(work.path(), words);
        EXPECT_EQ(generated.output, output_with(".ndx and .pdt files created success.")) << name;
        EXPECT_EQ(work.read(name + ".ndx"), index) << name;
        EXPECT_EQ(work.read(name + ".pdt"), program_data) << name;
    }
}

TEST(XmltvToJtv, LanguageChoosesNamesAndTitlesAndCharsetTheBytes) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    const ProcessResult run =
        xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--lang", "en,ru", "--charset", "koi8-r", "--name-by=name"});
    EXPECT_EQ(run.errors, kGuideSummary);
    EXPECT_EQ(run.exit_status, 0);
    // "Погода" has no English title: the first one is taken. KOI8-R bytes.
    const auto first = pair_of({{ticks(2026, 12, 12, 18, 0), "News"},
                                {ticks(2026, 12, 12, 19, 0), "\xf0\xcf\xc7\xcf\xc4\xc1"}});
    EXPECT_EQ(dir.read("out/First.ndx"), first.first);
    EXPECT_EQ(dir.read("out/First.pdt"), first.second);
    EXPECT_EQ(dir.read("out/Sport.pdt"), pair_of({{0, "\xe6\xd5\xd4\xc2\xcf\xcc"}}).second);
    // Blanks around the languages are not part of them.
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "spaced/", "--lang", " en , ru", "--charset", "koi8-r", "-q"})
                  .exit_status,
              0);
    EXPECT_EQ(dir.read("spaced/First.pdt"), first.second);

    const ProcessResult by_id = xmltv(dir, {"to-jtv", "guide.xml", "-o", "ids/", "--name-by", "id", "-q"});
    EXPECT_EQ(by_id.errors, "");
    EXPECT_EQ(by_id.exit_status, 0);
    EXPECT_EQ(dir.read("ids/1.example.ndx"), first_pair().first);
    EXPECT_EQ(dir.read("ids/sport.example.pdt"), sport_pair().second);
}

// The README's example: sub-titles joined to their titles.
TEST(XmltvToJtv, ExampleGuideWithSubtitles) {
    ScratchDirectory dir;
    const ProcessResult run = xmltv(dir, {"to-jtv", SKEDMILL_XMLTV_EXAMPLE, "-o", "jtv/", "--lang", "ru,en",
                                          "--with-subtitle", "-q"});
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, 0);
    // "Кино. Зимний вечер" in CP1251, 18 bytes, after News and Weather.
    const std::string film = "\xca\xe8\xed\xee. \xc7\xe8\xec\xed\xe8\xe9 \xe2\xe5\xf7\xe5\xf0";
    const std::string program_data = dir.read("jtv/Первый.pdt");
    EXPECT_EQ(program_data.substr(program_data.size() - 20), le16(18) + film);
    EXPECT_NE(dir.read("jtv/Sport.pdt").find("Football. Final"), std::string::npos);
}

TEST(XmltvToJtv, GzippedInputAndStandardInput) {
    SKIP_WITHOUT("gzip");
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(run_command(dir.path(), {"gzip", "-k", "-n", "guide.xml"}).exit_status, 0);
    const ProcessSettings epoch = with_epoch("1700000000");
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "plain.zip"}, epoch).exit_status, 0);
    // Named .gz or not: the first bytes tell.
    std::filesystem::copy_file(dir.file("guide.xml.gz"), dir.file("packed.xml"));
    EXPECT_EQ(xmltv(dir, {"to-jtv", "packed.xml", "-o", "gz.zip"}, epoch).exit_status, 0);
    EXPECT_EQ(dir.read("gz.zip"), dir.read("plain.zip"));

    for (const std::string& input : {kGuide, dir.read("guide.xml.gz")}) {
        ProcessSettings piped = epoch;
        piped.standard_input = input;
        const ProcessResult run = xmltv(dir, {"to-jtv", "-", "-o", "stdin.zip"}, piped);
        EXPECT_EQ(run.errors, kGuideSummary);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(dir.read("stdin.zip"), dir.read("plain.zip"));
    }
}

TEST(XmltvToJtv, InputsWrittenByXmltvTools) {
    SKIP_WITHOUT("tv_sort");
    SKIP_WITHOUT("tv_grep");
    SKIP_WITHOUT("tv_cat");
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "direct/", "-q"}).exit_status, 0);
    const struct {
        std::vector<std::string> tool;
        std::vector<std::string> expected_names;
    } cases[] = {
        {{"tv_cat", "--output", "tool.xml", "guide.xml"}, {"Sport.ndx", "Sport.pdt", "Первый.ndx", "Первый.pdt"}},
        {{"tv_sort", "--output", "tool.xml", "guide.xml"}, {"Sport.ndx", "Sport.pdt", "Первый.ndx", "Первый.pdt"}},
        {{"tv_grep", "--output", "tool.xml", "--channel-id", "1.example", "guide.xml"}, {"Первый.ndx", "Первый.pdt"}},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir.file("tool"));
        const ProcessResult tool = run_command(dir.path(), c.tool);
        ASSERT_EQ(tool.exit_status, 0) << c.tool[0] << ": " << tool.errors;
        const ProcessResult run = xmltv(dir, {"to-jtv", "tool.xml", "-o", "tool/", "-q"});
        EXPECT_EQ(run.errors, "") << c.tool[0];
        EXPECT_EQ(run.exit_status, 0) << c.tool[0];
        for (const std::string& name : c.expected_names) {
            EXPECT_EQ(dir.read("tool/" + name), dir.read("direct/" + name)) << c.tool[0] << " " << name;
        }
        EXPECT_EQ(names_in(dir, "tool"), c.expected_names) << c.tool[0];
    }
}

// The line for a --tz that is no zone: the Windows program names the forms it takes.
std::string unknown_zone_line(const std::string& zone) {
    if (runs_windows_program()) {
        return "skedmill-xmltv: zone '" + zone +
               "' is not available here: this build takes UTC and fixed offsets such as +03:00 or -0530 only\n";
    }
    return "skedmill-xmltv: unknown zone '" + zone +
           "' (known: UTC, fixed offsets such as +03:00 or -0530, zone names of the system's database such as "
           "Europe/Moscow, POSIX TZ rules such as MSK-3 or CET-1CEST,M3.5.0,M10.5.0/3)\n";
}

// Every failure leaves the existing output as it was and nothing beside it.
TEST(XmltvToJtv, BadInputFailsWithALineAndWritesNothing) {
    const std::string gzip_cut = [] {
        ScratchDirectory work;
        work.write("g.xml", kGuide);
        run_command(work.path(), {"gzip", "-n", "g.xml"});
        const std::string whole = work.read("g.xml.gz");
        return whole.substr(0, whole.size() - 12);
    }();
    const struct {
        std::string input;
        std::vector<std::string> options;
        std::string errors;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<tv>\n  <programme start=\"20261212180000\" channel=\"a\"><title>x</title>\n</tv>\n",
         {},
         "skedmill-xmltv: in.xml:4:3: malformed XML: mismatched tag\n"},
        {"<?xml version=\"1.0\"?>\n<guide/>\n", {}, "skedmill-xmltv: in.xml:2: not XMLTV: the root element is not <tv>\n"},
        {gzip_cut, {}, "skedmill-xmltv: in.xml: gzip stream cut short\n"},
        {kGuide, {"--charset", "cp437"},
         "skedmill-xmltv: unknown code page 'cp437' (known: cp1251, cp866, koi8-r, koi8-u, iso-8859-5, cp1252, utf-8)\n"},
        // Past the fixed offsets' range; a directory of the database; a step out of
        // it; a rule with one change, with a change on day J0, in month 0 (which
        // the C library would take as no summer time at all); a name without its
        // offset.
        {kGuide, {"--tz", "+15:00"}, unknown_zone_line("+15:00")},
        {kGuide, {"--tz", "Mars/Olympus"}, unknown_zone_line("Mars/Olympus")},
        {kGuide, {"--tz", "Europe"}, unknown_zone_line("Europe")},
        {kGuide, {"--tz", "../../../etc/passwd"}, unknown_zone_line("../../../etc/passwd")},
        {kGuide, {"--tz", "CET-1CEST,M3.5.0"}, unknown_zone_line("CET-1CEST,M3.5.0")},
        {kGuide, {"--tz", "CET-1CEST,J0,J300"}, unknown_zone_line("CET-1CEST,J0,J300")},
        {kGuide, {"--tz", "CET-1CEST,M0.5.0,M10.5.0/3"}, unknown_zone_line("CET-1CEST,M0.5.0,M10.5.0/3")},
        {kGuide, {"--tz", "MSK"}, unknown_zone_line("MSK")},
        {kGuide, {"--tz", "CET-1CEST"}, unknown_zone_line("CET-1CEST")},  // summer time, but when?
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        dir.write("in.xml", c.input);
        dir.write("out.zip", "previous output");
        std::vector<std::string> arguments{"to-jtv", "in.xml", "-o", "out.zip"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ProcessResult run = xmltv(dir, arguments);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.exit_status, 1) << c.errors;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.xml", "out.zip"})) << c.errors;
        EXPECT_EQ(dir.read("out.zip"), "previous output") << c.errors;
    }
    ScratchDirectory dir;
    const ProcessResult missing = xmltv(dir, {"to-jtv", "absent.xml", "-o", "out.zip"});
    EXPECT_EQ(missing.errors, "skedmill-xmltv: cannot open absent.xml\n");
    EXPECT_EQ(missing.exit_status, 1);
}

TEST(XmltvToJtv, UnwritableOutputLeavesTheOldOneAsItWas) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    dir.write("out.zip", "previous output");
    std::filesystem::create_directory(dir.file("old"));
    dir.write("old/A.ndx", "old index");
    const std::string summary = kGuideSummary;
    const struct {
        std::string output;
        std::uint64_t file_size_limit;
        bool said_before_reading;  // then without the summary
    } cases[] = {
        {"out.zip", 100, false},  // the disk fills while the archive is written
        {"old/", 20, false},      // and while the pairs are
        {"missing/out.zip", 0, true},
        {"missing/dir/", 0, true},
        {"out.zip/dir/", 0, true},  // a parent that is a file
    };
    for (const auto& c : cases) {
        // Wine writes its own files at start-up: a size limit would stop Wine, not the program.
        if (c.file_size_limit != 0 && runs_windows_program()) continue;
        ProcessSettings settings;
        settings.file_size_limit = c.file_size_limit;
        const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", c.output}, settings);
        // A failure of the system gives its reason; those found before reading are ours.
        EXPECT_EQ(run.errors, (c.said_before_reading ? "" : summary) + "skedmill-xmltv: cannot write " + c.output +
                                  (c.said_before_reading ? "" : ": File too large") + "; nothing written\n");
        EXPECT_EQ(run.exit_status, 1) << c.output;
        EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "old", "out.zip"})) << c.output;
        EXPECT_EQ(dir.read("out.zip"), "previous output");
        EXPECT_EQ(dir.read("old/A.ndx"), "old index");
    }
}

// A replaced output keeps who may read it: the permission bits and (where
// the run may give it, as root) the group of the file or directory in its
// place, even bits that the umask would not give a new one. A new output has
// the default permissions.
TEST(XmltvOutputs, AReplacedOutputKeepsItsPermissions) {
    if (runs_windows_program()) GTEST_SKIP() << "POSIX permissions";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    dir.write("out.zip", "previous output");
    dir.write("out.xml", "previous output");
    std::filesystem::create_directory(dir.file("guides"));
    dir.write("guides/Old.ndx", "old index");
    const bool as_root = geteuid() == 0;
    constexpr gid_t kOtherGroup = 4321;
    const struct {
        std::vector<std::string> arguments;
        const char* output;
        mode_t mode;
    } cases[] = {
        {{"to-jtv", "guide.xml", "-o", "out.zip", "-q"}, "out.zip", 0662},
        // A directory keeps its set-group-ID bit (its new files take its group) too.
        {{"to-jtv", "guide.xml", "-o", "guides/", "-q"}, "guides", 02770},
        {{"to-xmltv", "jtv.zip", "-o", "out.xml", "--tz", "UTC", "-q"}, "out.xml", 0600},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(chmod(dir.file(c.output).c_str(), c.mode), 0);
        if (as_root) {
            ASSERT_EQ(chown(dir.file(c.output).c_str(), static_cast<uid_t>(-1), kOtherGroup), 0);
        }
        ASSERT_EQ(xmltv(dir, c.arguments).exit_status, 0) << c.output;
        struct stat status;
        ASSERT_EQ(stat(dir.file(c.output).c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.mode) << c.output;
        if (as_root) {
            EXPECT_EQ(status.st_gid, kOtherGroup) << c.output;
        }
    }
    // The pair files were made in the directory once it had its group and
    // set-group-ID bit: theirs is its group.
    if (as_root) {
        for (const std::string& name : names_in(dir, "guides")) {
            struct stat status;
            ASSERT_EQ(stat(dir.file("guides/" + name).c_str(), &status), 0);
            EXPECT_EQ(status.st_gid, kOtherGroup) << name;
        }
    }
    EXPECT_NE(dir.read("out.zip"), "previous output");
    EXPECT_EQ(names_in(dir, "guides"), (std::vector<std::string>{"Sport.ndx", "Sport.pdt", "Первый.ndx", "Первый.pdt"}));

    const mode_t mask = umask(0);
    umask(mask);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "new.zip", "-q"}).exit_status, 0);
    EXPECT_EQ(regular_file_mode(dir, "new.zip"), std::make_pair(true, 0666u & ~static_cast<unsigned>(mask)));
}

// A run that may not give the replaced output's group (it is not in it)
// leaves the output its own group without the group's bits, which were
// meant for the other group. Run as nobody, by root's setpriv, from a copy
// of the program that nobody may run.
TEST(XmltvOutputs, AGroupTheRunMayNotGiveTakesNoGroupBits) {
    if (runs_windows_program() || geteuid() != 0 || !on_path("setpriv")) {
        GTEST_SKIP() << "needs root, setpriv and POSIX permissions";
    }
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    std::filesystem::copy_file(program_under_test().program, dir.file("program"));
    dir.write("out.xml", "the old document");
    constexpr uid_t kNobody = 65534;
    constexpr gid_t kOtherGroup = 4321;
    for (const char* name : {"", "jtv.zip", "program", "out.xml"}) {
        ASSERT_EQ(chown(dir.file(name).c_str(), kNobody, kOtherGroup), 0) << name;
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.file("program").c_str(), 0700), 0);
    ASSERT_EQ(chmod(dir.file("out.xml").c_str(), 0640), 0);
    const auto as_nobody = [&](const std::vector<std::string>& arguments) {
        std::vector<std::string> words = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
        words.insert(words.end(), program_under_test().runner.begin(), program_under_test().runner.end());
        words.push_back("./program");
        words.insert(words.end(), arguments.begin(), arguments.end());
        return run_command(dir.path(), words);
    };
    // The host must let nobody start it (its libraries, the emulator, every directory above).
    if (as_nobody({"--version"}).exit_status != 0) GTEST_SKIP() << "the program does not start as nobody here";
    const ProcessResult run = as_nobody({"to-xmltv", "jtv.zip", "-o", "out.xml", "--tz", "UTC", "-q"});
    EXPECT_EQ(run.errors, "");
    ASSERT_EQ(run.exit_status, 0);
    struct stat status;
    ASSERT_EQ(stat(dir.file("out.xml").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(dir.read("out.xml").substr(0, 5), "<?xml");
}

// When the system refuses an output, the message gives its reason (POSIX;
// on Windows the message stands without one): here a name longer than a
// file system takes, for a zip, a directory and a document.
TEST(XmltvOutputs, AFailureOfTheSystemGivesItsReason) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    const std::string long_name(300, 'n');
    const std::string reason = runs_windows_program() ? "" : ": File name too long";
    const struct {
        std::vector<std::string> arguments;
        std::string output;
    } cases[] = {
        {{"to-jtv", "guide.xml", "-q", "-o"}, long_name + ".zip"},
        {{"to-jtv", "guide.xml", "-q", "-o"}, long_name + "/"},
        {{"to-xmltv", "jtv.zip", "--tz", "UTC", "-q", "-o"}, long_name + ".xml"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back(c.output);
        const ProcessResult run = xmltv(dir, arguments);
        EXPECT_EQ(run.errors, "skedmill-xmltv: cannot write " + c.output + reason + "; nothing written\n");
        EXPECT_EQ(run.exit_status, 1);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "jtv.zip"}));
}

// A document that cannot be written, plain or gzipped, is a write failure
// (not one of compression), and the old output stays.
TEST(XmltvToXmltv, UnwritableOutputLeavesTheOldOneAsItWas) {
    if (runs_windows_program()) GTEST_SKIP() << "a size limit would stop Wine, not the program";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    for (const std::string output : {"out.xml", "out.xml.gz"}) {
        dir.write(output, "previous output");
        ProcessSettings settings;
        settings.file_size_limit = 100;
        const ProcessResult run = xmltv(dir, {"to-xmltv", "jtv.zip", "-o", output, "--tz", "UTC", "-q"}, settings);
        EXPECT_EQ(run.errors, "skedmill-xmltv: cannot write " + output + ": File too large; nothing written\n");
        EXPECT_EQ(run.exit_status, 1) << output;
        EXPECT_EQ(dir.read(output), "previous output");
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "jtv.zip", "out.xml", "out.xml.gz"}));
}

// The guide padded with a comment to exactly `size` bytes.
std::string guide_of_size(std::size_t size) {
    const std::string end = "</tv>\n";
    const std::string head = kGuide.substr(0, kGuide.size() - end.size()) + "<!--";
    return head + std::string(size - head.size() - 3 - end.size(), 'x') + "-->" + end;
}

// Standard error on a terminal: the run inside util-linux's script, whose
// output is what the terminal got (line feeds as CR LF).
TEST(XmltvToJtv, ProgressLineOnATerminalFromFourMebibytes) {
    SKIP_WITHOUT("script");
    if (runs_windows_program()) GTEST_SKIP() << "no terminal under Wine here";
    constexpr std::size_t kMebibyte = 1024 * 1024;
    ScratchDirectory dir;
    dir.write("below.xml", guide_of_size(4 * kMebibyte - 1));
    dir.write("at.xml", guide_of_size(4 * kMebibyte));
    dir.write("above.xml", guide_of_size(5 * kMebibyte + 7));
    const auto on_terminal = [&](const std::string& input, const std::string& more) {
        std::string command;
        for (const std::string& word : program_under_test().runner) command += "'" + word + "' ";
        command += "'" + program_under_test().program + "' to-jtv " + input + " -o out.zip" + more;
        const ProcessResult run = run_command(dir.path(), {"script", "-qec", command, "/dev/null"});
        EXPECT_EQ(run.exit_status, 0) << input << more;
        return run.output;
    };
    const std::string summary = "skedmill-xmltv: channels: 2, programmes kept: 3 of 3\r\n";
    EXPECT_EQ(on_terminal("below.xml", ""), summary);
    EXPECT_EQ(on_terminal("at.xml", ""), "\rreading: 4 MiB\r\n" + summary);
    EXPECT_EQ(on_terminal("above.xml", ""), "\rreading: 4 MiB\rreading: 5 MiB\r\n" + summary);
    EXPECT_EQ(on_terminal("above.xml", " --quiet"), "");
    // Not on a terminal: the summary only.
    EXPECT_EQ(xmltv(dir, {"to-jtv", "above.xml", "-o", "out.zip"}).errors, kGuideSummary);
}

// Programmes with an impossible start, without a start, with a blank title,
// and a title with a character CP1251 lacks.
const std::string kFlawedGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="a"><display-name>A</display-name></channel>
  <programme start="20261212180000 +0000" channel="a"><title>One</title></programme>
  <programme start="20261231250000 +0000" channel="a"><title>Impossible</title></programme>
  <programme channel="a"><title>Missing</title></programme>
  <programme start="20261212190000 +0000" channel="a"><title>  </title></programme>
  <programme start="20261212200000 +0000" channel="a"><title>Two ☺</title></programme>
</tv>
)";

TEST(XmltvToJtv, SkippedProgrammesAreCountedAndStrictRefusesThem) {
    ScratchDirectory dir;
    dir.write("guide.xml", kFlawedGuide);
    const std::string summary =
        "skedmill-xmltv: channel A: 1 characters written as '?', not in cp1251\n"
        "skedmill-xmltv: channels: 1, programmes kept: 2 of 5\n"
        "skedmill-xmltv: dropped: 1 without a title, 2 with a missing or impossible start\n"
        "skedmill-xmltv: 0 titles cut, 1 characters written as '?'\n";
    const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out.zip"});
    EXPECT_EQ(run.errors, summary);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_TRUE(dir.exists("out.zip"));

    const ProcessResult strict = xmltv(dir, {"to-jtv", "guide.xml", "-o", "strict.zip", "--strict"});
    EXPECT_EQ(strict.errors, summary + "skedmill-xmltv: --strict: programmes were dropped or changed; nothing written\n");
    EXPECT_EQ(strict.exit_status, 1);
    EXPECT_FALSE(dir.exists("strict.zip"));
    const ProcessResult quiet = xmltv(dir, {"to-jtv", "guide.xml", "-o", "strict.zip", "--strict", "--quiet"});
    EXPECT_EQ(quiet.errors, "skedmill-xmltv: --strict: programmes were dropped or changed; nothing written\n");
    EXPECT_EQ(quiet.exit_status, 1);

    dir.write("clean.xml", kGuide);
    const ProcessResult clean = xmltv(dir, {"to-jtv", "clean.xml", "-o", "clean.zip", "--strict"});
    EXPECT_EQ(clean.errors, kGuideSummary);
    EXPECT_EQ(clean.exit_status, 0);
}

// Every per-channel line: a clash of names, a repeated <channel>, a channel
// known only from its programmes, a shared start, a gap, a cut title; and a
// channel whose distinct titles of 4,999 bytes overflow the 16-bit offset.
std::string reports_guide() {
    std::string guide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="a"><display-name>Same</display-name></channel>
  <channel id="b"><display-name>same</display-name></channel>
  <channel id="a"><display-name>Again</display-name></channel>
  <channel id="full"><display-name>Full</display-name></channel>
  <programme start="20261212180000 +0000" stop="20261212183000 +0000" channel="a"><title>One</title></programme>
  <programme start="20261212190000 +0000" channel="a"><title>Two</title></programme>
  <programme start="20261212190000 +0000" channel="a"><title>Two again</title></programme>
  <programme start="20261212180000 +0000" channel="b"><title>)" + std::string(5000, 'x') + R"(</title></programme>
  <programme start="20261212180000 +0000" channel="ghost"><title>Boo</title></programme>
)";
    // Title records of 2 + 4,999 bytes from offset 26: the 15th would start at
    // 26 + 14 * 5,001 = 70,040, past 65,535. Hours 0..13 distinct, 14 and 15
    // repeat the first (shared), 16 is a 15th distinct title: no room.
    for (int hour = 0; hour <= 16; ++hour) {
        const int title = hour == 14 || hour == 15 ? 0 : hour;
        guide += "  <programme start=\"20261212" + std::string(hour < 10 ? "0" : "") + std::to_string(hour) +
                 "0000 +0000\" channel=\"full\"><title>" + std::string(4998, 'a' + title % 26) +
                 std::to_string(title % 10) + "</title></programme>\n";
    }
    return guide + "</tv>\n";
}

TEST(XmltvToJtv, ChannelReportsInTheSummary) {
    ScratchDirectory dir;
    dir.write("guide.xml", reports_guide());
    const std::string summary =
        "skedmill-xmltv: channel Full: 1 dropped for room in the guide, the first starting 2026-12-12 16:00\n"
        "skedmill-xmltv: channel Full: 2 entries share an earlier title record, to fit\n"
        "skedmill-xmltv: channel Same: 1 dropped with the start time of an earlier programme\n"
        "skedmill-xmltv: channel Same: 1 gaps filled\n"
        "skedmill-xmltv: channel ghost (id ghost): programmes only, no <channel> element\n"
        "skedmill-xmltv: channel same (2) (id b): renamed, its name was another channel's\n"
        "skedmill-xmltv: channel same (2): 1 titles cut to 4,999 bytes (or at 64 KiB of the document's text)\n"
        "skedmill-xmltv: channels: 4, programmes kept: 20 of 22\n"
        "skedmill-xmltv: dropped: 1 with an earlier programme's start, 1 for room\n"
        "skedmill-xmltv: 1 titles cut, 0 characters written as '?'\n"
        "skedmill-xmltv: 1 <channel> elements ignored: their id was declared before\n";
    const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--gap-title", "Break"});
    EXPECT_EQ(run.errors, summary);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(names_in(dir, "out"), (std::vector<std::string>{"Full.ndx", "Full.pdt", "Same.ndx", "Same.pdt",
                                                             "ghost.ndx", "ghost.pdt", "same (2).ndx",
                                                             "same (2).pdt"}));
    EXPECT_EQ(dir.read("out/Full.pdt").size(), 26u + 14 * 5001);
}

// 65,535 programmes back to back fill a guide's records: the gap entry after
// the last one has no room. The summary says so, and --strict refuses it.
TEST(XmltvToJtv, AGapEntryDroppedForRoomIsInTheSummary) {
    std::string guide = "<tv>\n<channel id=\"c\"><display-name>C</display-name></channel>\n";
    const auto stamp = [](std::uint32_t minutes) {  // minutes after 2024-01-01 00:00 (January's 31 days, then February)
        const std::uint32_t day = minutes / 1440;
        char text[32];
        std::snprintf(text, sizeof text, "2024%02u%02u%02u%02u00", day < 31 ? 1u : 2u, day < 31 ? day + 1 : day - 30,
                      minutes % 1440 / 60, minutes % 60);
        return std::string(text);
    };
    for (std::uint32_t n = 0; n < 65'535; ++n) {
        guide += "<programme start=\"" + stamp(n) + "\" stop=\"" + stamp(n + 1) + "\" channel=\"c\"><title>A</title></programme>\n";
    }
    guide += "</tv>\n";
    ScratchDirectory dir;
    dir.write("guide.xml", guide);
    const std::string summary =
        "skedmill-xmltv: channel C: 1 gap entries dropped for room in the guide\n"
        "skedmill-xmltv: channel C: 65534 entries share an earlier title record, to fit\n"
        "skedmill-xmltv: channels: 1, programmes kept: 65535 of 65535\n";
    const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--gap-title", "Break"});
    EXPECT_EQ(run.errors, summary);
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(dir.read("out/C.ndx").size(), 2u + 65'535 * 12);
    const ProcessResult strict = xmltv(dir, {"to-jtv", "guide.xml", "-o", "strict/", "--gap-title", "Break", "--strict"});
    EXPECT_EQ(strict.errors, summary + "skedmill-xmltv: --strict: programmes were dropped or changed; nothing written\n");
    EXPECT_EQ(strict.exit_status, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "out"}));
}

// One programme a day at 23:30 and 00:30 UTC, from 10 to 13 December.
const std::string kDaysGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="d"><display-name>D</display-name></channel>
  <programme start="20261210233000 +0000" channel="d"><title>a</title></programme>
  <programme start="20261211003000 +0000" channel="d"><title>b</title></programme>
  <programme start="20261211233000 +0000" channel="d"><title>c</title></programme>
  <programme start="20261212003000 +0000" channel="d"><title>d</title></programme>
  <programme start="20261212233000 +0000" channel="d"><title>e</title></programme>
  <programme start="20261213003000 +0000" channel="d"><title>f</title></programme>
</tv>
)";

TEST(XmltvToJtv, FromAndDaysKeepWholeDaysOfTheTargetClock) {
    ScratchDirectory dir;
    dir.write("guide.xml", kDaysGuide);
    const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--from", "2026-12-11", "--days", "1"});
    EXPECT_EQ(run.errors,
              "skedmill-xmltv: channels: 1, programmes kept: 2 of 6\n"
              "skedmill-xmltv: dropped: 4 outside --from/--days\n");
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(dir.read("out/D.ndx"),
              pair_of({{ticks(2026, 12, 11, 0, 30), "b"}, {ticks(2026, 12, 11, 23, 30), "c"}}).first);

    // On a clock one hour east the same day holds other programmes.
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "east/", "--from=2026-12-11", "--days=1", "--tz", "+01:00"})
                  .exit_status,
              0);
    EXPECT_EQ(dir.read("east/D.ndx"),
              pair_of({{ticks(2026, 12, 11, 0, 30), "a"}, {ticks(2026, 12, 11, 1, 30), "b"}}).first);

    // --from alone: to the end.
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "tail/", "--from", "2026-12-12", "-q"}).exit_status, 0);
    EXPECT_EQ(dir.read("tail/D.pdt"), pair_of({{0, "d"}, {0, "e"}, {0, "f"}}).second);
}

// Around the changes of central European time in 2026: 29 March at 01:00
// UTC (02:00 becomes 03:00) and 25 October at 01:00 UTC (03:00 becomes 02:00).
const std::string kChangeGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="z"><display-name>Z</display-name></channel>
  <programme start="20260329003000 +0000" channel="z"><title>spring before</title></programme>
  <programme start="20260329014500 +0000" channel="z"><title>spring after</title></programme>
  <programme start="20261025003000 +0000" channel="z"><title>autumn before</title></programme>
  <programme start="20261025014500 +0000" channel="z"><title>autumn after</title></programme>
</tv>
)";

TEST(XmltvToJtv, FixedZoneMovesEveryStart) {
    ScratchDirectory dir;
    dir.write("guide.xml", kChangeGuide);
    std::vector<std::string> zones{"+03:00", "+0300", "+03"};
    // POSIX TZ rules without daylight saving, with a plain and a quoted name.
    if (!runs_windows_program()) zones.insert(zones.end(), {"MSK-3", "<+03>-3"});
    for (const std::string& zone : zones) {
        ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--tz", zone, "-q"}).exit_status, 0) << zone;
        EXPECT_EQ(dir.read("out/Z.ndx"), pair_of({{ticks(2026, 3, 29, 3, 30), "spring before"},
                                                  {ticks(2026, 3, 29, 4, 45), "spring after"},
                                                  {ticks(2026, 10, 25, 3, 30), "autumn before"},
                                                  {ticks(2026, 10, 25, 4, 45), "autumn after"}})
                                             .first)
            << zone;
    }
}

TEST(XmltvToJtv, ZoneWithDaylightSavingFollowsBothChanges) {
    if (runs_windows_program()) {
        ScratchDirectory dir;
        dir.write("guide.xml", kChangeGuide);
        const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out.zip", "--tz", "Europe/Berlin"});
        EXPECT_EQ(run.errors, "skedmill-xmltv: zone 'Europe/Berlin' is not available here: this build takes UTC and "
                              "fixed offsets such as +03:00 or -0530 only\n");
        EXPECT_EQ(run.exit_status, 1);
        return;
    }
    // The spring and autumn nights of 2026; and a summer and a winter day after
    // 2038, where a 32-bit time_t would take every instant at January 2038's offset.
    const std::string after_2038 = R"(<tv>
  <channel id="z"><display-name>Z</display-name></channel>
  <programme start="20400701120000 +0000" channel="z"><title>summer</title></programme>
  <programme start="20401201120000 +0000" channel="z"><title>winter</title></programme>
</tv>
)";
    const std::pair<std::string, std::string> cases[] = {
        {kChangeGuide, pair_of({{ticks(2026, 3, 29, 1, 30), "spring before"},
                                {ticks(2026, 3, 29, 3, 45), "spring after"},
                                {ticks(2026, 10, 25, 2, 30), "autumn before"},
                                {ticks(2026, 10, 25, 2, 45), "autumn after"}})
                           .first},
        {after_2038, pair_of({{ticks(2040, 7, 1, 14, 0), "summer"}, {ticks(2040, 12, 1, 13, 0), "winter"}}).first},
    };
    std::vector<std::string> zones{"CET-1CEST,M3.5.0,M10.5.0/3"};
    if (std::filesystem::exists("/usr/share/zoneinfo/Europe/Berlin")) zones.push_back("Europe/Berlin");
    for (const auto& [guide, expected] : cases) {
        for (const std::string& zone : zones) {
            ScratchDirectory dir;
            dir.write("guide.xml", guide);
            const ProcessResult run = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--tz", zone, "-q"});
            EXPECT_EQ(run.errors, "") << zone;
            EXPECT_EQ(run.exit_status, 0) << zone;
            EXPECT_EQ(dir.read("out/Z.ndx"), expected) << zone;
        }
    }
}

// A zone file that counts leap seconds (as those under right/ do) would put
// every change some 27 seconds late, an hour off at the minute of a change:
// refused by both conversions. The zones of a scratch TZDIR are headers of
// zone files whose counts are 0 but where they say: the third count is of
// leap-second records, in the first header or, in a "slim" file, in the
// second (after the first block: one local time type of 6 bytes and one
// abbreviation byte, as zic writes it).
TEST(XmltvZones, AZoneThatCountsLeapSecondsIsRefused) {
    if (runs_windows_program()) GTEST_SKIP() << "named zones are the C library's of Linux";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    const auto header = [](char leap_seconds, char types, char abbreviation_bytes) {
        std::string counts(24, '\0');
        counts[11] = leap_seconds;
        counts[19] = types;
        counts[23] = abbreviation_bytes;
        return "TZif2" + std::string(15, '\0') + counts;
    };
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "-q"}).exit_status, 0);
    for (const char* zone : {"Leap", "Slim", "Plain"}) std::filesystem::create_directories(dir.file("zones/") + zone);
    dir.write("zones/Leap/Zone", header(1, 0, 0));
    dir.write("zones/Slim/Zone", header(0, 1, 1) + std::string(7, '\0') + header(1, 0, 0));
    dir.write("zones/Plain/Zone", header(0, 1, 1) + std::string(7, '\0') + header(0, 0, 0));
    ProcessSettings settings;
    settings.environment.emplace_back("TZDIR", dir.file("zones"));
    for (const std::string zone : {"Leap/Zone", "Slim/Zone"}) {
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"to-jtv", "guide.xml", "-o", "out/"}, {"to-xmltv", "pairs", "-o", "out.xml"}}) {
            std::vector<std::string> arguments = command;
            arguments.insert(arguments.end(), {"--tz", zone});
            const ProcessResult run = xmltv(dir, arguments, settings);
            EXPECT_EQ(run.errors, "skedmill-xmltv: zone '" + zone +
                                      "' counts leap seconds, which guide times do not: "
                                      "take the zone of the same name outside right/\n")
                << command[0];
            EXPECT_EQ(run.exit_status, 1) << command[0];
        }
    }
    const ProcessResult plain = xmltv(dir, {"to-jtv", "guide.xml", "-o", "out/", "--tz", "Plain/Zone", "-q"}, settings);
    EXPECT_EQ(plain.errors, "");
    EXPECT_EQ(plain.exit_status, 0);
}

// kGuide after to-jtv --tz +03:00 and back with to-xmltv --tz +03:00: every
// channel (by its file name), start and title, each stop the next start.
const std::string kRoundTrip = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="skedmill-xmltv 1.0.0">
  <channel id="Sport">
    <display-name>Sport</display-name>
  </channel>
  <channel id="Первый">
    <display-name>Первый</display-name>
  </channel>
  <programme start="20261212203000 +0300" channel="Sport">
    <title>Футбол</title>
  </programme>
  <programme start="20261212180000 +0300" stop="20261212190000 +0300" channel="Первый">
    <title>Новости</title>
  </programme>
  <programme start="20261212190000 +0300" channel="Первый">
    <title>Погода</title>
  </programme>
</tv>
)";

const std::string kRoundTripSummary = "skedmill-xmltv: channels: 2, programmes written: 3\n";

TEST(XmltvToXmltv, RoundTripThroughZipToFileGzipAndStandardOutput) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "--tz", "+03:00", "-q"}).exit_status, 0);

    const ProcessResult to_file = xmltv(dir, {"to-xmltv", "jtv.zip", "-o", "back.xml", "--tz", "+03:00"});
    EXPECT_EQ(to_file.errors, kRoundTripSummary);
    EXPECT_EQ(to_file.output, "");
    EXPECT_EQ(to_file.exit_status, 0);
    EXPECT_EQ(dir.read("back.xml"), kRoundTrip);

    const ProcessResult to_output = xmltv(dir, {"to-xmltv", "jtv.zip", "-o", "-", "--tz", "+03:00", "-q"});
    EXPECT_EQ(to_output.output, kRoundTrip);
    EXPECT_EQ(to_output.errors, "");
    EXPECT_EQ(to_output.exit_status, 0);

    // Gzipped by the name, and by --gzip whatever the name.
    for (const std::vector<std::string>& output : {std::vector<std::string>{"back.xml.gz"},
                                                   std::vector<std::string>{"gzipped.xml", "--gzip"}}) {
        std::vector<std::string> arguments{"to-xmltv", "jtv.zip", "--tz", "+03:00", "-q", "-o"};
        arguments.insert(arguments.end(), output.begin(), output.end());
        ASSERT_EQ(xmltv(dir, arguments).exit_status, 0) << output[0];
        EXPECT_EQ(dir.read(output[0]).substr(0, 2), "\x1f\x8b") << output[0];
        SKIP_WITHOUT("gzip");
        const ProcessResult gunzipped = run_command(dir.path(), {"gzip", "-dc", output[0]});
        EXPECT_EQ(gunzipped.exit_status, 0) << gunzipped.errors;
        EXPECT_EQ(gunzipped.output, kRoundTrip) << output[0];
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"back.xml", "back.xml.gz", "guide.xml", "gzipped.xml", "jtv.zip"}));
}

// Whatever goes to standard output, a write that fails there (a full disk)
// fails the run: the document as it comes, held to the end under --strict or
// gzipped, check's lines and JSON, the help and the version.
TEST(XmltvFrontEnd, StandardOutputThatCannotBeWrittenFailsTheRun) {
    if (runs_windows_program() || !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    const std::vector<std::string> runs[] = {
        {"to-xmltv", "jtv.zip", "-o", "-", "--tz", "UTC", "-q"},
        {"to-xmltv", "jtv.zip", "-o", "-", "--tz", "UTC", "-q", "--strict"},
        {"to-xmltv", "jtv.zip", "-o", "-", "--tz", "UTC", "-q", "--gzip"},
        {"check", "jtv.zip"},
        {"check", "jtv.zip", "--json"},
        {"--help"},
        {"--version"},
    };
    for (const std::vector<std::string>& arguments : runs) {
        SCOPED_TRACE(arguments.front() + " " + arguments.back());
        // sh -c 'exec "$@" >/dev/full' sh RUNNER... PROGRAM ARGUMENTS...
        std::vector<std::string> words{"sh", "-c", "exec \"$@\" >/dev/full", "sh"};
        const std::vector<std::string> program = xmltv_words(arguments);
        words.insert(words.end(), program.begin(), program.end());
        const ProcessResult run = run_command(dir.path(), words);
        EXPECT_EQ(run.errors, "skedmill-xmltv: cannot write to standard output\n");
        EXPECT_EQ(run.exit_status, 1);
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "jtv.zip"}));
}

TEST(XmltvToXmltv, DirectoryAndPairsByNameGiveTheSameDocument) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "--tz", "+03:00", "-q"}).exit_status, 0);
    const std::vector<std::vector<std::string>> inputs = {
        {"pairs"}, {"pairs/"}, {"pairs/Первый.ndx", "pairs/Sport"}, {"pairs/Sport.pdt", "pairs/Первый"}};
    for (const std::vector<std::string>& input : inputs) {
        std::vector<std::string> arguments{"to-xmltv"};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(), {"-o", "-", "--tz", "+03:00"});
        const ProcessResult run = xmltv(dir, arguments);
        EXPECT_EQ(run.output, kRoundTrip) << input[0];
        EXPECT_EQ(run.errors, kRoundTripSummary) << input[0];
        EXPECT_EQ(run.exit_status, 0) << input[0];
    }
}

// File names are bytes: a pair whose name is not UTF-8 (a jtv.zip's CP866
// names, unpacked where the system does not decode them) is named as its zip
// entry would be, and gives the same document as the pair named in UTF-8.
TEST(XmltvToXmltv, FileNamesInCp866NameTheirChannels) {
    if (runs_windows_program()) GTEST_SKIP() << "Windows names are UTF-16, never CP866 bytes";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "--tz", "+03:00", "-q"}).exit_status, 0);
    const std::string first_cp866 = "\x8F\xA5\xE0\xA2\xEB\xA9";  // Первый
    std::filesystem::create_directory(dir.file("cp866"));
    for (const std::string extension : {".ndx", ".pdt"}) {
        dir.write("cp866/Sport" + extension, dir.read("pairs/Sport" + extension));
        dir.write("cp866/" + first_cp866 + extension, dir.read("pairs/Первый" + extension));
    }
    for (const std::vector<std::string>& input :
         {std::vector<std::string>{"cp866"}, std::vector<std::string>{"cp866/Sport", "cp866/" + first_cp866 + ".ndx"}}) {
        std::vector<std::string> arguments{"to-xmltv"};
        arguments.insert(arguments.end(), input.begin(), input.end());
        arguments.insert(arguments.end(), {"-o", "-", "--tz", "+03:00"});
        const ProcessResult run = xmltv(dir, arguments);
        EXPECT_EQ(run.output, kRoundTrip) << input.size();
        EXPECT_EQ(run.errors, kRoundTripSummary) << input.size();
        EXPECT_EQ(run.exit_status, 0) << input.size();
    }
}

TEST(XmltvToXmltv, DocumentPassesTheXmltvTools) {
    if (!program_under_test().runner.empty()) GTEST_SKIP() << "host tools judge native runs only";
    SKIP_WITHOUT("xmllint");
    SKIP_WITHOUT("tv_validate_file");
    SKIP_WITHOUT("tv_sort");
    ScratchDirectory dir;
    // tv_validate_file wants channel ids of the form name.provider, in ASCII.
    dir.write("One.ndx", first_pair().first);
    dir.write("One.pdt", first_pair().second);
    dir.write("Two.ndx", sport_pair().first);
    dir.write("Two.pdt", sport_pair().second);
    ASSERT_EQ(xmltv(dir, {"to-xmltv", "One", "Two.ndx", "-o", "out.xml", "--id-suffix", ".example.org", "-q"}).exit_status,
              0);
    EXPECT_NE(dir.read("out.xml").find("<channel id=\"One.example.org\">"), std::string::npos);
    const std::string dtd = "/usr/share/xmltv/xmltv.dtd";
    // The DOCTYPE names xmltv.dtd beside the document.
    std::filesystem::copy_file(dtd, dir.file("xmltv.dtd"));
    const ProcessResult lint = run_command(dir.path(), {"xmllint", "--noout", "--dtdvalid", dtd, "out.xml"});
    EXPECT_EQ(lint.exit_status, 0) << lint.errors;
    EXPECT_EQ(lint.errors, "");
    const ProcessResult validate = run_command(dir.path(), {"tv_validate_file", "--dtd-file", dtd, "out.xml"});
    EXPECT_EQ(validate.exit_status, 0) << validate.output << validate.errors;
    EXPECT_EQ(validate.output, "Validated ok.\n") << validate.errors;
    const ProcessResult sorted = run_command(dir.path(), {"tv_sort", "--output", "sorted.xml", "out.xml"});
    EXPECT_EQ(sorted.exit_status, 0);
    EXPECT_EQ(sorted.errors, "");
}

std::string le32(std::uint32_t value) { return le16(static_cast<std::uint16_t>(value)) + le16(static_cast<std::uint16_t>(value >> 16)); }

const std::string kHeader = "JTV 3.x TV Program Data\n\n\n";

std::string title_record(const std::string& title) { return le16(static_cast<std::uint16_t>(title.size())) + title; }

// What check says of a guide with these starts, all else clean.
std::string clean_rest(const std::string& header, const std::string& titles) {
    return ", header " + header + ", titles " + titles;
}

const std::string kNoFaults =
    ", shared 0, out of order 0, repeated 0, invalid start 0, title past end 0, offset off the titles 0";

TEST(XmltvCheck, EveryFieldVariantHasItsLineAndExitStatus) {
    const std::uint64_t six = ticks(2026, 12, 12, 18, 0);
    const std::uint64_t seven = ticks(2026, 12, 12, 19, 0);
    const std::uint64_t eight = ticks(2026, 12, 12, 20, 0);
    const std::string big_a(30000, 'a'), big_b(30000, 'b'), big_c(30000, 'c'), big_d(30000, 'd');
    const std::string large(65000, 'x'), small(1000, 'y');
    const struct {
        const char* what;
        std::string index;
        std::string program_data;
        std::string line;        // after "C: "
        std::uint32_t kept;      // records read without a fault
        int exit_status;
    } cases[] = {
        {"clean", le16(2) + index_record(six, 26) + index_record(seven, 32),
         kHeader + title_record("News") + title_record("Weather"),
         "records 2 of 2, 2026-12-12 18:00 .. 2026-12-12 19:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             kNoFaults + ", wrapped offsets no, 32-bit index no",
         2, 0},
        {"0xA0 header, UTF-8 and CP1251 titles, out of order",
         le16(2) + index_record(seven, 26) + index_record(six, 42),
         "JTV 3.x TV Program Data\xa0\xa0\xa0" + title_record("Новости") + title_record(kNewsCp1251),
         "records 2 of 2, 2026-12-12 18:00 .. 2026-12-12 19:00" + clean_rest("0xA0", "mixed (UTF-8 1, other 1)") +
             ", shared 0, out of order 1, repeated 0, invalid start 0, title past end 0, offset off the titles 0, "
             "wrapped offsets no, 32-bit index no",
         2, 0},
        // After ASCII: UTF-8; a page's letters; a whole character then a
        // stray byte; a lead byte at the end.
        {"titles past ASCII",
         le16(4) + index_record(six, 26) + index_record(six, 45) + index_record(seven, 57) + index_record(seven, 62),
         kHeader + title_record("TV Новости") + title_record("TV " + kNewsCp1251) + title_record("\xD0\x9D\xFF") +
             title_record("ab\xD0"),
         "records 4 of 4, 2026-12-12 18:00 .. 2026-12-12 19:00" + clean_rest("standard", "mixed (UTF-8 1, other 3)") +
             ", shared 0, out of order 0, repeated 2, invalid start 0, title past end 0, offset off the titles 0, "
             "wrapped offsets no, 32-bit index no",
         4, 0},
        {"shared titles, repeated start", le16(3) + index_record(six, 26) + index_record(six, 26) + index_record(seven, 26),
         kHeader + title_record("News"),
         "records 3 of 3, 2026-12-12 18:00 .. 2026-12-12 19:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             ", shared 2, out of order 0, repeated 1, invalid start 0, title past end 0, offset off the titles 0, "
             "wrapped offsets no, 32-bit index no",
         3, 0},
        // The count says 3; two whole records and half of one follow.
        {"index cut short", le16(3) + index_record(six, 26) + index_record(seven, 26) + index_record(eight, 26).substr(0, 6),
         kHeader + title_record("News"),
         "records 2 of 3, 2026-12-12 18:00 .. 2026-12-12 19:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             ", shared 1" + kNoFaults.substr(10) + ", wrapped offsets no, 32-bit index no",
         2, 1},
        // The second title's length field lies past the file's end; a start of 2^63 ticks has no calendar time.
        {"title past the end, invalid start",
         le16(3) + index_record(six, 26) + index_record(seven, 32) + index_record(0x8000000000000000ull, 26),
         kHeader + title_record("News"),
         "records 3 of 3, 2026-12-12 18:00 .. 2026-12-12 18:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             ", shared 0, out of order 0, repeated 0, invalid start 1, title past end 1, offset off the titles 0, "
             "wrapped offsets no, 32-bit index no",
         1, 1},
        // The second offset lands inside the first title record, whose bytes
        // from there read as a whole title record of their own ("ab").
        {"offset off the titles", le16(2) + index_record(six, 26) + index_record(seven, 28),
         kHeader + title_record(std::string("\x02\x00" "ab", 4)),
         "records 2 of 2, 2026-12-12 18:00 .. 2026-12-12 18:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             ", shared 0, out of order 0, repeated 0, invalid start 0, title past end 0, offset off the titles 1, "
             "wrapped offsets no, 32-bit index no",
         1, 1},
        // Four titles of 30,002 bytes each: the fourth starts at 90,032, written as 90,032 - 65,536.
        {"wrapped offsets",
         le16(4) + index_record(six, 26) + index_record(seven, 30028) + index_record(eight, 60030) +
             index_record(eight + 36'000'000'000ull, static_cast<std::uint16_t>(90032 - 65536)),
         kHeader + title_record(big_a) + title_record(big_b) + title_record(big_c) + title_record(big_d),
         "records 4 of 4, 2026-12-12 18:00 .. 2026-12-12 21:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             kNoFaults + ", wrapped offsets yes, 32-bit index no",
         4, 1},
        // A 4-byte count, then 8-byte starts and 4-byte offsets; the third offset, 66,030, needs its high half.
        {"32-bit index",
         le32(3) + le64(six) + le32(26) + le64(seven) + le32(65028) + le64(eight) + le32(66030),
         kHeader + title_record(large) + title_record(small) + title_record("News"),
         "records 3 of 3, 2026-12-12 18:00 .. 2026-12-12 20:00" + clean_rest("standard", "ascii (UTF-8 0, other 0)") +
             kNoFaults + ", wrapped offsets no, 32-bit index yes",
         3, 1},
    };
    for (const auto& c : cases) {
        ScratchDirectory dir;
        dir.write("C.ndx", c.index);
        dir.write("C.pdt", c.program_data);
        const ProcessResult run = xmltv(dir, {"check", "C.ndx"});
        const bool readable = c.exit_status == 0;
        EXPECT_EQ(run.output, "C: " + c.line + "\nguides: 1, readable as written: " + (readable ? "1" : "0") +
                                  ", records: " + std::to_string(c.kept) + ", lone halves: 0\n")
            << c.what;
        EXPECT_EQ(run.errors, "") << c.what;
        EXPECT_EQ(run.exit_status, c.exit_status) << c.what;

        const ProcessResult json = xmltv(dir, {"check", "--json", "C"});
        EXPECT_EQ(json.exit_status, c.exit_status) << c.what;
        if (program_under_test().runner.empty() && on_path("python3")) {
            ProcessSettings settings;
            settings.standard_input = json.output;
            const ProcessResult parsed =
                run_command(dir.path(), {"python3", "-c", "import json,sys; json.load(sys.stdin)"}, settings);
            EXPECT_EQ(parsed.exit_status, 0) << c.what << ": " << parsed.errors << json.output;
        }
    }
}

TEST(XmltvCheck, LoneHalvesAreLinesOfTheirOwnAndFail) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "-q"}).exit_status, 0);
    std::filesystem::remove(dir.file("pairs/Sport.pdt"));
    const std::string first_line = "pairs/Первый: records 2 of 2, 2026-12-12 18:00 .. 2026-12-12 19:00" +
                                   clean_rest("standard", "single-byte (UTF-8 0, other 2)") + kNoFaults +
                                   ", wrapped offsets no, 32-bit index no\n";
    const ProcessResult run = xmltv(dir, {"check", "pairs"});
    EXPECT_EQ(run.output, first_line + "pairs/Sport.ndx: lone half, no program data file (.pdt) beside it\n"
                                       "guides: 1, readable as written: 1, records: 2, lone halves: 1\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, 1);

    const ProcessResult json = xmltv(dir, {"check", "--json", "pairs"});
    EXPECT_NE(json.output.find("\"lone_halves\": [\n  {\"name\": \"pairs/Sport.ndx\", \"missing\": \"pdt\"}\n]"),
              std::string::npos)
        << json.output;
    EXPECT_EQ(json.exit_status, 1);

    // to-xmltv writes the pairs it has, says what it lacks, and --strict refuses it.
    const ProcessResult converted = xmltv(dir, {"to-xmltv", "pairs", "-o", "out.xml", "--tz", "+03:00"});
    EXPECT_EQ(converted.errors, "skedmill-xmltv: pairs/Sport.ndx: lone half, no program data file (.pdt) beside it\n"
                                "skedmill-xmltv: channels: 1, programmes written: 2\n"
                                "skedmill-xmltv: unreadable records skipped: 0, lone halves: 1\n");
    EXPECT_EQ(converted.exit_status, 0);
    const ProcessResult strict = xmltv(dir, {"to-xmltv", "pairs", "-o", "strict.xml", "--strict", "-q"});
    EXPECT_EQ(strict.errors,
              "skedmill-xmltv: --strict: entries were dropped or a guide needed recovery; nothing written\n");
    EXPECT_EQ(strict.exit_status, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"guide.xml", "out.xml", "pairs"}));
}

// A guide whose files cannot be read gets a line that says so, not the line
// of an empty guide (its fields were never read), and fails the run.
TEST(XmltvCheck, AGuideThatCannotBeReadIsSaidSo) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "-q"}).exit_status, 0);
    // One byte over the largest guide file read (sparse: no disk taken).
    std::filesystem::resize_file(dir.file("pairs/Sport.ndx"), 64 * 1024 * 1024 + 1);
    const std::string read_line = "pairs/Первый: records 2 of 2, 2026-12-12 18:00 .. 2026-12-12 19:00" +
                                  clean_rest("standard", "single-byte (UTF-8 0, other 2)") + kNoFaults +
                                  ", wrapped offsets no, 32-bit index no\n";
    const ProcessResult run = xmltv(dir, {"check", "pairs"});
    EXPECT_EQ(run.output, "pairs/Sport: could not be read\n" + read_line +
                              "guides: 2, readable as written: 1, records: 2, lone halves: 0\n");
    EXPECT_EQ(run.errors, "skedmill-xmltv: pairs/Sport.ndx: over 64 MiB, which no guide file is\n");
    EXPECT_EQ(run.exit_status, 1);

    const ProcessResult json = xmltv(dir, {"check", "--json", "pairs"});
    EXPECT_NE(json.output.find("{\"name\": \"pairs/Sport\", \"read\": false, \"records\": 0,"), std::string::npos)
        << json.output;
    EXPECT_EQ(json.exit_status, 1);
}

// A name with two index files (or two program data files) is reported as a
// lone half is: by check on standard output, in its JSON and its totals; by
// to-xmltv on standard error. None of its files is read.
TEST(XmltvCheck, AmbiguousNamesAreLinesOfTheirOwnAndFail) {
    SKIP_WITHOUT("python3");
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.file("parts"));
    for (const char* name : {"a.ndx", "a.NDX", "b.ndx", "c.ndx"}) dir.write(std::string("parts/") + name, sport_pair().first);
    for (const char* name : {"a.pdt", "b.pdt", "c.pdt", "c.Pdt", "d.pdt"}) {
        dir.write(std::string("parts/") + name, sport_pair().second);
    }
    const ProcessResult zipped = run_command(
        dir.path(), {"python3", "-c",
                     "import os,sys,zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                     "    for n in sorted(os.listdir('parts')): z.write('parts/' + n, n)\n",
                     "amb.zip"});
    ASSERT_EQ(zipped.exit_status, 0) << zipped.errors;

    const ProcessResult run = xmltv(dir, {"check", "amb.zip"});
    EXPECT_EQ(run.output, "amb.zip:b: records 1 of 1, 2026-12-12 20:30 .. 2026-12-12 20:30" +
                              clean_rest("standard", "single-byte (UTF-8 0, other 1)") + kNoFaults +
                              ", wrapped offsets no, 32-bit index no\n"
                              "amb.zip:d.pdt: lone half, no index file (.ndx) beside it\n"
                              "amb.zip:a: more than one index or program data file of this name; none read\n"
                              "amb.zip:c: more than one index or program data file of this name; none read\n"
                              "guides: 1, readable as written: 1, records: 1, lone halves: 1, ambiguous names: 2\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.exit_status, 1);

    const ProcessResult json = xmltv(dir, {"check", "--json", "amb.zip"});
    const std::size_t lone = json.output.find("\"lone_halves\": [");
    ASSERT_NE(lone, std::string::npos) << json.output;
    EXPECT_EQ(json.output.substr(lone), "\"lone_halves\": [\n  {\"name\": \"amb.zip:d.pdt\", \"missing\": \"ndx\"}\n],\n"
                                        "\"ambiguous\": [\n  {\"name\": \"amb.zip:a\"},\n  {\"name\": \"amb.zip:c\"}\n],\n"
                                        "\"totals\": {\"guides\": 1, \"readable_as_written\": 1, \"records\": 1, "
                                        "\"lone_halves\": 1, \"ambiguous\": 2}}\n");
    EXPECT_EQ(json.errors, "");
    EXPECT_EQ(json.exit_status, 1);

    const ProcessResult converted = xmltv(dir, {"to-xmltv", "amb.zip", "-o", "out.xml", "--tz", "UTC"});
    EXPECT_EQ(converted.errors,
              "skedmill-xmltv: amb.zip:a: more than one index or program data file of this name; none read\n"
              "skedmill-xmltv: amb.zip:c: more than one index or program data file of this name; none read\n"
              "skedmill-xmltv: amb.zip:d.pdt: lone half, no index file (.ndx) beside it\n"
              "skedmill-xmltv: channels: 1, programmes written: 1\n"
              "skedmill-xmltv: unreadable records skipped: 0, lone halves: 1, ambiguous names: 2\n");
    EXPECT_EQ(converted.exit_status, 0);
}

// A pair named by one of its files, or by its base name, is found as a
// directory's pairs are: the half named as named, the other in any letter
// case of its extension; two of a half make the name ambiguous.
TEST(XmltvCheck, APairByNameTakesItsExtensionsInAnyLetterCase) {
    const std::string sport = ": records 1 of 1, 2026-12-12 20:30 .. 2026-12-12 20:30" +
                              clean_rest("standard", "single-byte (UTF-8 0, other 1)") + kNoFaults +
                              ", wrapped offsets no, 32-bit index no\n";
    const std::string one_guide = "guides: 1, readable as written: 1, records: 1, lone halves: 0\n";
    const std::string ambiguous = "amb/a: more than one index or program data file of this name; none read\n"
                                  "guides: 0, readable as written: 0, records: 0, lone halves: 0, ambiguous names: 1\n";
    const struct {
        std::string input;
        std::string output;
        int exit_status;
        bool two_spellings;  // needs a file system that tells letter case apart
    } cases[] = {
        {"mc/m.Ndx", "mc/m" + sport + one_guide, 0, false},
        {"mc/m.pdt", "mc/m" + sport + one_guide, 0, false},
        {"mc/m", "mc/m" + sport + one_guide, 0, false},
        {"mc/m.ndx", "mc/m" + sport + one_guide, 0, false},  // no such file: the index in any letter case
        {"mc/l.Pdt", "mc/l.Pdt: lone half, no index file (.ndx) beside it\n"
                     "guides: 0, readable as written: 0, records: 0, lone halves: 1\n", 1, false},
        {"amb/a.NDX", "amb/a" + sport + one_guide, 0, true},  // the index named is taken
        {"amb/a.pdt", ambiguous, 1, true},
        {"amb/a", ambiguous, 1, true},
    };
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.file("mc"));
    std::filesystem::create_directory(dir.file("amb"));
    for (const char* name : {"mc/m.Ndx", "amb/a.ndx", "amb/a.NDX"}) dir.write(name, sport_pair().first);
    for (const char* name : {"mc/m.pdt", "mc/l.Pdt", "amb/a.pdt"}) dir.write(name, sport_pair().second);
    for (const auto& c : cases) {
        if (c.two_spellings && runs_windows_program()) continue;
        const ProcessResult run = xmltv(dir, {"check", c.input});
        EXPECT_EQ(run.output, c.output) << c.input;
        EXPECT_EQ(run.errors, "") << c.input;
        EXPECT_EQ(run.exit_status, c.exit_status) << c.input;
    }
}

// Python reads check --json as UTF-8 and prints the names it holds, sorted.
const char* const kJsonNames =
    "import json,sys\n"
    "d = json.loads(sys.stdin.buffer.read().decode('utf-8'))\n"
    "names = sorted([g['name'] for g in d['guides']] + [h['name'] for h in d['lone_halves']])\n"
    "sys.stdout.buffer.write(''.join(n + '\\n' for n in names).encode('utf-8'))\n";

// File names are bytes: in check --json, each byte that begins no well-formed
// UTF-8 sequence is written as U+FFFD, and well-formed UTF-8 as it is, so the
// document is UTF-8 whatever the guides were called.
TEST(XmltvCheck, JsonIsUtf8WhateverBytesTheNamesHold) {
    SKIP_WITHOUT("python3");
    if (runs_windows_program()) GTEST_SKIP() << "names that are not UTF-8 are made by POSIX calls here";
    const std::string r = "\xef\xbf\xbd";  // U+FFFD
    const struct {
        std::string name;   // of a pair in the directory d\xff
        std::string shown;  // after "d" U+FFFD "/"
    } cases[] = {
        {"\xff\xfe", r + r},
        {"\xd0", r},                          // a sequence cut short
        {"\xc0\x80", r + r},                  // an overlong form
        {"\xed\xa0\x80", r + r + r},          // a surrogate
        {"a\x80" "b", "a" + r + "b"},         // a stray continuation byte
        {"\xd0\x9f\xff", "\xd0\x9f" + r},     // a whole character, then a stray byte
        {"Первый", "Первый"},
    };
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "z\xff.zip", "-q"}).exit_status, 0);
    std::filesystem::create_directory(dir.file("d\xff"));
    std::vector<std::string> expected = {"z" + r + ".zip:Sport", "z" + r + ".zip:Первый", "b" + r,
                                         "d" + r + "/" + r + ".pdt"};
    for (const auto& c : cases) {
        dir.write("d\xff/" + c.name + ".ndx", sport_pair().first);
        dir.write("d\xff/" + c.name + ".pdt", sport_pair().second);
        expected.push_back("d" + r + "/" + c.shown);
    }
    dir.write("d\xff/\xfe.pdt", sport_pair().second);  // a lone half
    dir.write("b\xfe.ndx", sport_pair().first);        // a pair named by its index file
    dir.write("b\xfe.pdt", sport_pair().second);
    std::sort(expected.begin(), expected.end());
    std::string names;
    for (const std::string& name : expected) names += name + "\n";

    const ProcessResult json = xmltv(dir, {"check", "--json", "d\xff", "z\xff.zip", "b\xfe.ndx"});
    EXPECT_EQ(json.exit_status, 1);  // the lone half
    ProcessSettings settings;
    settings.standard_input = json.output;
    const ProcessResult parsed = run_command(dir.path(), {"python3", "-c", kJsonNames}, settings);
    EXPECT_EQ(parsed.exit_status, 0) << parsed.errors << json.output;
    EXPECT_EQ(parsed.output, names);
}

// The document never takes the place of a guide it is made from: the input
// is read whole before the rename, so the run would succeed and the guide
// be gone. By its name, or through a link to it or to a pair's file (a name
// ending in .ndx or .pdt is refused as a usage error before this).
TEST(XmltvToXmltv, TheOutputIsNeverAnInput) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "-q"}).exit_status, 0);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "-q"}).exit_status, 0);
    const std::string zip = dir.read("jtv.zip");
    const std::string index = dir.read("pairs/Sport.ndx");
    std::vector<std::pair<std::string, std::vector<std::string>>> runs = {{"jtv.zip", {"jtv.zip"}}};
    if (!runs_windows_program()) {  // the links are made by the host
        std::filesystem::create_symlink("jtv.zip", dir.file("link.zip"));
        std::filesystem::create_symlink("pairs/Sport.ndx", dir.file("sport.xml"));
        runs.push_back({"jtv.zip", {"link.zip"}});
        runs.push_back({"sport.xml", {"pairs"}});
        runs.push_back({"sport.xml", {"pairs/Sport"}});
    }
    for (const auto& [output, inputs] : runs) {
        std::vector<std::string> arguments = {"to-xmltv"};
        arguments.insert(arguments.end(), inputs.begin(), inputs.end());
        arguments.insert(arguments.end(), {"-o", output, "--tz", "UTC", "-q"});
        const ProcessResult run = xmltv(dir, arguments);
        EXPECT_EQ(run.errors,
                  "skedmill-xmltv: " + output + " is one of the inputs, which the output never replaces; nothing written\n")
            << inputs[0];
        EXPECT_EQ(run.exit_status, 1) << inputs[0];
    }
    EXPECT_EQ(dir.read("jtv.zip"), zip);
    EXPECT_EQ(dir.read("pairs/Sport.ndx"), index);
    // Another name beside them is written.
    EXPECT_EQ(xmltv(dir, {"to-xmltv", "jtv.zip", "-o", "jtv.xml", "--tz", "UTC", "-q"}).exit_status, 0);
}

TEST(XmltvToXmltv, UnreadableInputsFailWithALine) {
    ScratchDirectory dir;
    dir.write("bad.zip", "PK but no archive");
    dir.write("text.txt", "neither");
    const struct {
        std::vector<std::string> arguments;
        std::string errors;
        int exit_status;
    } cases[] = {
        {{"to-xmltv", "bad.zip", "-o", "out.xml"}, "skedmill-xmltv: bad.zip: not a zip archive that can be read\n", 1},
        // A zip bomb's trick: a.ndx and a.pdt are one local header and one deflate stream.
        {{"to-xmltv", SKEDMILL_XMLTV_SHARED_BYTES_ZIP, "-o", "out.xml"},
         std::string("skedmill-xmltv: ") + SKEDMILL_XMLTV_SHARED_BYTES_ZIP +
             ": entry 'a.pdt' cannot be read (damaged, encrypted, or over 64 MiB)\n",
         1},
        {{"check", "missing"}, "skedmill-xmltv: cannot open missing\n", 1},
        {{"to-xmltv", "in", "-o", "out.xml", "--lang", "ru"},
         "skedmill-xmltv: option '--lang' does not go with this subcommand\n"
         "skedmill-xmltv: Try 'skedmill-xmltv --help'.\n",
         2},
        {{"to-xmltv", "in"},
         "skedmill-xmltv: no output given (-o OUTPUT: a .xml or .xml.gz file, or - for standard output)\n"
         "skedmill-xmltv: Try 'skedmill-xmltv --help'.\n",
         2},
        {{"to-xmltv", "in", "-o", "pairs/B.NDX"},
         "skedmill-xmltv: output 'pairs/B.NDX' is named like a guide file (.ndx, .pdt); give a .xml or .xml.gz file, "
         "or -\n"
         "skedmill-xmltv: Try 'skedmill-xmltv --help'.\n",
         2},
        {{"check", "--json"},
         "skedmill-xmltv: no INPUT given (a jtv.zip, a directory of guide pairs, or a pair)\n"
         "skedmill-xmltv: Try 'skedmill-xmltv --help'.\n",
         2},
        {{"check", "in", "--zip-names", "koi8-r"},
         "skedmill-xmltv: --zip-names takes cp866, utf-8 or cp1251, not 'koi8-r'\n"
         "skedmill-xmltv: Try 'skedmill-xmltv --help'.\n",
         2},
    };
    for (const auto& c : cases) {
        const ProcessResult run = xmltv(dir, c.arguments);
        EXPECT_EQ(run.errors, c.errors) << c.arguments[1];
        EXPECT_EQ(run.output, "") << c.arguments[1];
        EXPECT_EQ(run.exit_status, c.exit_status) << c.arguments[1];
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"bad.zip", "text.txt"}));
}


// Inputs that hold no guides say so; a pipe is refused before it is opened
// (a zip is read in place, and a second open of a pipe would wait for ever).
TEST(XmltvToXmltv, APipeOrAFileWithoutGuidesIsNamedAsSuch) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    dir.write("empty", "");
    struct Case {
        std::vector<std::string> arguments;
        std::string errors;
    };
    std::vector<Case> cases = {
        {{"check", "guide.xml"}, "skedmill-xmltv: guide.xml: no guide pair found\n"},
        {{"to-xmltv", "empty", "-o", "out.xml"}, "skedmill-xmltv: empty: no guide pair found\n"},
        {{"check", "missing"}, "skedmill-xmltv: cannot open missing\n"},
        {{"to-xmltv", "huge", "-o", "out.xml"}, "skedmill-xmltv: huge.ndx: over 64 MiB, which no guide file is\n"},
    };
    // A pair whose index is one byte over the largest guide file read (sparse: no disk taken).
    dir.write("huge.pdt", "JTV 3.x TV Program Data\n\n\n");
    dir.write("huge.ndx", "");
    std::filesystem::resize_file(dir.file("huge.ndx"), 64 * 1024 * 1024 + 1);
    if (!runs_windows_program()) {  // the pipes are made by the host
        for (const char* pipe : {"pipe", "pipe.zip"}) ASSERT_EQ(mkfifo(dir.file(pipe).c_str(), 0600), 0);
        const std::string refused = ": a pipe or a device, not a file; a zip is read in place, so save it to a file first\n";
        cases.push_back({{"check", "pipe"}, "skedmill-xmltv: pipe" + refused});
        cases.push_back({{"to-xmltv", "pipe.zip", "-o", "out.xml"}, "skedmill-xmltv: pipe.zip" + refused});
    }
    for (const Case& c : cases) {
        const ProcessResult run = xmltv(dir, c.arguments);
        EXPECT_EQ(run.errors, c.errors) << c.arguments[1];
        EXPECT_EQ(run.output, "") << c.arguments[1];
        EXPECT_EQ(run.exit_status, 1) << c.arguments[1];
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.xml")));
}

TEST(XmltvToXmltv, WithoutZoneTheMachinesLocalZone) {
    if (runs_windows_program()) GTEST_SKIP() << "TZ rules are the C library's of Linux here";
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "--tz", "+03:00", "-q"}).exit_status, 0);
    ProcessSettings moscow;
    moscow.environment.emplace_back("TZ", "MSK-3");
    const ProcessResult run = xmltv(dir, {"to-xmltv", "jtv.zip", "-o", "-", "-q"}, moscow);
    EXPECT_EQ(run.output, kRoundTrip);
    EXPECT_EQ(run.exit_status, 0);
}

// A record skipped for its title (here past the end of the program data
// file) still ends the programme before it: the guide says something else
// starts then.
TEST(XmltvToXmltv, ARecordSkippedForItsTitleEndsTheProgrammeBeforeIt) {
    ScratchDirectory dir;
    dir.write("Gap.ndx", le16(3) + index_record(ticks(2026, 12, 12, 18, 0), 26) +
                             index_record(ticks(2026, 12, 12, 19, 0), 40) + index_record(ticks(2026, 12, 12, 20, 0), 26));
    dir.write("Gap.pdt", kHeader + title_record("News"));
    // The same with the skipped record's offset inside the first title ("Hi",
    // then a NUL), whose bytes from 30 on read as a title record of their own.
    dir.write("Off.ndx", le16(3) + index_record(ticks(2026, 12, 12, 18, 0), 26) +
                             index_record(ticks(2026, 12, 12, 19, 0), 30) + index_record(ticks(2026, 12, 12, 20, 0), 34));
    dir.write("Off.pdt", kHeader + title_record(std::string("Hi\x02\x00" "ab", 6)) + title_record("News"));
    const ProcessResult off = xmltv(dir, {"to-xmltv", "Off", "-o", "-", "--tz", "UTC", "-q"});
    EXPECT_NE(off.output.find("<programme start=\"20261212180000 +0000\" stop=\"20261212190000 +0000\""),
              std::string::npos)
        << off.output;
    EXPECT_EQ(off.exit_status, 0);
    const ProcessResult run = xmltv(dir, {"to-xmltv", "Gap", "-o", "-", "--tz", "UTC"});
    EXPECT_NE(run.output.find("<programme start=\"20261212180000 +0000\" stop=\"20261212190000 +0000\""),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("<programme start=\"20261212200000 +0000\" channel"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "skedmill-xmltv: channel Gap: 1 records skipped: 0 with an invalid start time, 1 with a "
                          "title past the end, 0 with an offset off the title records\n"
                          "skedmill-xmltv: channels: 1, programmes written: 2\n"
                          "skedmill-xmltv: unreadable records skipped: 1, lone halves: 0\n");
    EXPECT_EQ(run.exit_status, 0);
}

TEST(XmltvToXmltv, RecoveredGuidesAreReportedAndStrictWritesNothing) {
    ScratchDirectory dir;
    // Two whole records of the three the count gives; the second has no
    // calendar time and its title lies past the end: one record skipped, for two reasons.
    dir.write("Cut.ndx", le16(3) + index_record(ticks(2026, 12, 12, 18, 0), 26) +
                             index_record(0x8000000000000000ull, 40) + "\x01\x02");
    dir.write("Cut.pdt", kHeader + title_record("News"));
    const std::string expected_document = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<tv generator-info-name="skedmill-xmltv 1.0.0">
  <channel id="Cut">
    <display-name>Cut</display-name>
  </channel>
  <programme start="20261212180000 +0000" channel="Cut">
    <title>News</title>
  </programme>
</tv>
)";
    const ProcessResult run = xmltv(dir, {"to-xmltv", "Cut", "-o", "-", "--tz", "UTC"});
    EXPECT_EQ(run.output, expected_document);
    EXPECT_EQ(run.errors, "skedmill-xmltv: channel Cut: index cut short, 2 of 3 records read\n"
                          "skedmill-xmltv: channel Cut: 1 records skipped: 1 with an invalid start time, 1 with a "
                          "title past the end, 0 with an offset off the title records\n"
                          "skedmill-xmltv: channels: 1, programmes written: 1\n"
                          "skedmill-xmltv: unreadable records skipped: 1, lone halves: 0\n");
    EXPECT_EQ(run.exit_status, 0);
    for (const std::string output : {"-", "out.xml"}) {
        const ProcessResult strict = xmltv(dir, {"to-xmltv", "Cut", "-o", output, "--tz", "UTC", "--strict", "-q"});
        EXPECT_EQ(strict.output, "") << output;
        EXPECT_EQ(strict.errors,
                  "skedmill-xmltv: --strict: entries were dropped or a guide needed recovery; nothing written\n")
            << output;
        EXPECT_EQ(strict.exit_status, 1) << output;
    }
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"Cut.ndx", "Cut.pdt"}));
}


// A title that changes on its way into XML says so in the summary, and
// --strict refuses it: a control character XML cannot carry (dropped) and a
// byte cp1251 has no character for (U+FFFD).
TEST(XmltvToXmltv, TitlesThatLoseOrChangeCharactersAreCounted) {
    ScratchDirectory dir;
    dir.write("C.ndx", le16(2) + index_record(ticks(2026, 12, 12, 18, 0), 26) +
                           index_record(ticks(2026, 12, 12, 19, 0), 26 + 2 + 12));
    dir.write("C.pdt", kHeader + title_record("News\x01 at six") + title_record("Caf\x98"));
    const ProcessResult run = xmltv(dir, {"to-xmltv", "C", "-o", "-", "--tz", "UTC"});
    EXPECT_NE(run.output.find("<title>News at six</title>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<title>Caf\xEF\xBF\xBD</title>"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "skedmill-xmltv: channels: 1, programmes written: 2\n"
                          "skedmill-xmltv: characters dropped or replaced: 2 (that XML cannot carry, or bytes a "
                          "title's code page has no character for)\n");
    EXPECT_EQ(run.exit_status, 0);
    const ProcessResult strict = xmltv(dir, {"to-xmltv", "C", "-o", "out.xml", "--tz", "UTC", "--strict", "-q"});
    EXPECT_EQ(strict.errors, "skedmill-xmltv: --strict: entries were dropped or a guide needed recovery; nothing written\n");
    EXPECT_EQ(strict.exit_status, 1);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"C.ndx", "C.pdt"}));
}

// Names that differ only in what an id cannot carry (control characters)
// would give two channels one id: the second is reported and not read, as a
// second guide of the same name is.
TEST(XmltvToXmltv, NamesThatGiveOneIdAreOneChannel) {
    if (runs_windows_program()) GTEST_SKIP() << "control characters in file names";
    ScratchDirectory dir;
    std::filesystem::create_directory(dir.file("pairs"));
    for (const char* name : {"\x01" "a", "a\x01", "a\x02\x03"}) {
        dir.write(std::string("pairs/") + name + ".ndx", le16(1) + index_record(ticks(2026, 12, 12, 18, 0), 26));
        dir.write(std::string("pairs/") + name + ".pdt", kHeader + title_record(name));
    }
    const ProcessResult run = xmltv(dir, {"to-xmltv", "pairs", "-o", "-", "--tz", "UTC"});
    EXPECT_EQ(run.errors,
              "skedmill-xmltv: pairs/a\x01: channel a\x01 was found before; this one is not read\n"
              "skedmill-xmltv: pairs/a\x02\x03: channel a\x02\x03 was found before; this one is not read\n"
              "skedmill-xmltv: channels: 1, programmes written: 1\n"
              "skedmill-xmltv: characters dropped or replaced: 3 (that XML cannot carry, or bytes a "
              "title's code page has no character for)\n");
    EXPECT_EQ(run.exit_status, 0);
    const std::size_t first = run.output.find("<channel id=\"a\">");
    EXPECT_NE(first, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("<channel id=", first + 1), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("<programme "), run.output.rfind("<programme ")) << run.output;
}

TEST(XmltvToXmltv, AChannelFoundTwiceIsReadOnce) {
    ScratchDirectory dir;
    dir.write("guide.xml", kGuide);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "jtv.zip", "--tz", "+03:00", "-q"}).exit_status, 0);
    ASSERT_EQ(xmltv(dir, {"to-jtv", "guide.xml", "-o", "pairs/", "--tz", "+03:00", "-q"}).exit_status, 0);
    const ProcessResult run = xmltv(dir, {"to-xmltv", "jtv.zip", "pairs/Sport", "-o", "-", "--tz", "+03:00"});
    EXPECT_EQ(run.output, kRoundTrip);
    EXPECT_EQ(run.errors, "skedmill-xmltv: pairs/Sport: channel Sport was found before; this one is not read\n" +
                              kRoundTripSummary);
    EXPECT_EQ(run.exit_status, 0);
    const ProcessResult strict = xmltv(dir, {"to-xmltv", "jtv.zip", "pairs", "-o", "-", "--tz", "+03:00", "--strict", "-q"});
    EXPECT_EQ(strict.output, "");
    EXPECT_EQ(strict.exit_status, 1);
}

}  // namespace
}  // namespace skedmill::e2e
