// The front end end to end: banner, argument rules, file names, every message.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.hpp"

namespace skedmill::e2e {
namespace {

// The one-entry fixtures are bound once as references, and the tests below compare whole files
// against them byte for byte.
const std::string& kOneEntryListing = one_entry_listing();
const std::string& kOneEntryIndex = one_entry_index();
const std::string& kOneEntryProgramData = one_entry_program_data();

// With no arguments the program prints the usage line, exits with status 1 and creates nothing in
// the scratch directory.
TEST(FrontEnd, NoArgumentsPrintsUsage) {
    ScratchDirectory dir;
    const RunResult result = dir.run({});
    EXPECT_EQ(output_with("Usage: skedmill.exe filename_without_extension [/extract]"), result.output);
    EXPECT_EQ(1, result.exit_status);
    EXPECT_TRUE(dir.names().empty());
}

TEST(FrontEnd, ExtractOptionInAnyLetterCase) {
    // Each spelling runs in a fresh ScratchDirectory. Extract mode reads tv.ndx and tv.pdt and
    // must rebuild tv.txt to match the one-entry listing exactly.
    for (const char* option : {"/extract", "/EXTRACT", "/Extract", "/eXtRaCt"}) {
        SCOPED_TRACE(option);
        ScratchDirectory dir;
        dir.write("tv.ndx", kOneEntryIndex);
        dir.write("tv.pdt", kOneEntryProgramData);
        const RunResult result = dir.run({"tv", option});
        EXPECT_EQ(output_with(".txt file created success."), result.output);
        EXPECT_EQ(0, result.exit_status);
        EXPECT_EQ(kOneEntryListing, dir.read("tv.txt"));
    }
}

TEST(FrontEnd, AnyOtherOptionIsRefusedBeforeAnyFileIsTouched) {
    // Each option differs from /extract only slightly: a different prefix, no slash, a trailing
    // space, an extra letter, an empty string or full-width letters. tv.txt is seeded so the test
    // can show it is left unchanged and that no other file appears.
    for (const char* option : {"-extract", "extract", "/x", "/extract ", "/extracts", "", "/ＥＸＴＲＡＣＴ"}) {
        SCOPED_TRACE(option);
        // Windows hands the program its command line in the ANSI code page,
        // where the full-width letters are mapped to their ASCII look-alikes.
        if (runs_windows_program() && option[1] == '\xEF') continue;
        ScratchDirectory dir;
        dir.write("tv.txt", kOneEntryListing);
        const RunResult result = dir.run({"tv", option});
        EXPECT_EQ(output_with("Incorrect option!"), result.output);
        EXPECT_EQ(1, result.exit_status);
        EXPECT_EQ((std::vector<std::string>{"tv.txt"}), dir.names());
        EXPECT_EQ(kOneEntryListing, dir.read("tv.txt"));
    }
}

TEST(FrontEnd, ArgumentsAfterTheOptionAreIgnored) {
    ScratchDirectory dir;
    dir.write("tv.ndx", kOneEntryIndex);
    dir.write("tv.pdt", kOneEntryProgramData);
    // Arguments after the second are not looked at, even "/x", which would be refused if it stood
    // in the option's place.
    const RunResult result = dir.run({"tv", "/extract", "anything", "/x"});
    EXPECT_EQ(output_with(".txt file created success."), result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ(kOneEntryListing, dir.read("tv.txt"));
}

// "tv.txt" is not treated as having an extension. The listing read is tv.txt.txt, and .ndx and
// .pdt are added after the whole name.
TEST(FrontEnd, BaseNameIsUsedVerbatim) {
    ScratchDirectory dir;
    dir.write("tv.txt.txt", kOneEntryListing);
    const RunResult result = dir.run({"tv.txt"});
    EXPECT_EQ(output_with(".ndx and .pdt files created success."), result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ((std::vector<std::string>{"tv.txt.ndx", "tv.txt.pdt", "tv.txt.txt"}), dir.names());
    EXPECT_EQ(kOneEntryIndex, dir.read("tv.txt.ndx"));
}

// An empty base name still runs generate mode, reading ".txt" and writing ".ndx" and ".pdt".
TEST(FrontEnd, EmptyBaseNameGivesBareExtensions) {
    ScratchDirectory dir;
    dir.write(".txt", kOneEntryListing);
    const RunResult result = dir.run({""});
    EXPECT_EQ(output_with(".ndx and .pdt files created success."), result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ(kOneEntryIndex, dir.read(".ndx"));
    EXPECT_EQ(kOneEntryProgramData, dir.read(".pdt"));
}

// A base name of 200 letters under a subdirectory still works: the directory part and the length
// are passed through as given.
TEST(FrontEnd, BaseNameWithDirectoryPartAndNoLengthLimit) {
    ScratchDirectory dir;
    const std::string long_name(200, 'n');
    std::filesystem::create_directory(dir.file("guides"));
    dir.write("guides/" + long_name + ".txt", kOneEntryListing);
    const RunResult result = dir.run({"guides/" + long_name});
    EXPECT_EQ(output_with(".ndx and .pdt files created success."), result.output);
    EXPECT_EQ(0, result.exit_status);
    EXPECT_EQ(kOneEntryIndex, dir.read("guides/" + long_name + ".ndx"));
}

// The message names only the extension, never the base name.
TEST(FrontEnd, MissingListing) {
    ScratchDirectory dir;
    const RunResult result = dir.run({"tv"});
    EXPECT_EQ(output_with("Can't open file .txt!"), result.output);
    EXPECT_EQ(1, result.exit_status);
    EXPECT_TRUE(dir.names().empty()) << "neither output file is touched";
}

// A directory standing where an input should be gives the open-failure message for that mode. In
// extract mode the message names both inputs, and tv.txt reads back empty.
TEST(FrontEnd, DirectoryWhereAFileIsExpected) {
    {
        ScratchDirectory dir;
        std::filesystem::create_directory(dir.file("tv.txt"));
        const RunResult result = dir.run({"tv"});
        EXPECT_EQ(output_with("Can't open file .txt!"), result.output);
        EXPECT_EQ(1, result.exit_status);
        EXPECT_EQ((std::vector<std::string>{"tv.txt"}), dir.names());
    }
    {
        ScratchDirectory dir;
        std::filesystem::create_directory(dir.file("tv.ndx"));
        dir.write("tv.pdt", kOneEntryProgramData);
        const RunResult result = dir.run({"tv", "/extract"});
        EXPECT_EQ(output_with("Can't open file .ndx or .pdt!"), result.output);
        EXPECT_EQ(1, result.exit_status);
        EXPECT_EQ("", dir.read("tv.txt"));
    }
}

// "plain" is a regular file, so no path under it can be opened. Both modes report .txt, and only
// "plain" remains in the directory.
TEST(FrontEnd, PathThroughARegularFile) {
    ScratchDirectory dir;
    dir.write("plain", one_entry_listing());
    RunResult result = dir.run({"plain/tv"});
    EXPECT_EQ(output_with("Can't open file .txt!"), result.output);
    EXPECT_EQ(1, result.exit_status);
    result = dir.run({"plain/tv", "/extract"});
    EXPECT_EQ(output_with("Can't open file .txt!"), result.output);
    EXPECT_EQ(1, result.exit_status);
    EXPECT_EQ((std::vector<std::string>{"plain"}), dir.names());
}

}  // namespace
}  // namespace skedmill::e2e
