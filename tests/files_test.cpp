// The File that closes itself: after a move, only the File moved to holds
// the file, and the one moved from closes nothing when it goes. And the swap
// of two directories' names in one step.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>

#include "platform/files.hpp"

namespace skedmill::platform {
namespace {

// Whether standard input is open: a moved-from File that still held a
// descriptor, 0 say, would close it when destroyed.
bool standard_input_open() {
#ifdef _WIN32
    return true;  // the descriptor check below is POSIX; is_open() tells the rest
#else
    return fcntl(0, F_GETFD) != -1;
#endif
}

TEST(Files, MovedFromFileHoldsNothingAndClosesNothing) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("skedmill-files-test-" + std::to_string(std::random_device{}()));
    const bool input_open = standard_input_open();
    {
        File first = create_or_truncate(path.string(), false);
        ASSERT_TRUE(first.is_open());
        File second(std::move(first));
        EXPECT_FALSE(first.is_open()) << "moved from by construction";
        EXPECT_TRUE(second.is_open());

        File third;
        third = std::move(second);
        EXPECT_FALSE(second.is_open()) << "moved from by assignment";
        EXPECT_TRUE(first.close()) << "closing an empty File does nothing and reports no error";
        { File gone(std::move(first)); }
        { File gone(std::move(second)); }
        EXPECT_EQ(input_open, standard_input_open()) << "a moved-from File closed standard input";
        // The file is still open in `third`: the moved-from ones closed nothing of it.
        EXPECT_TRUE(write_all(third, "kept", 4));
        EXPECT_TRUE(third.close());
    }
    EXPECT_EQ(input_open, standard_input_open());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ("kept", std::string(std::istreambuf_iterator<char>(in), {}));
    in.close();
    std::filesystem::remove(path);
}

// On Linux two directories swap their names in one step; where the system
// cannot, the call says so and changes nothing. A name that does not exist
// takes part in no swap.
TEST(Files, ExchangeNamesSwapsTwoDirectories) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("skedmill-exchange-test-" + std::to_string(std::random_device{}()));
    const std::filesystem::path first = base / "first";
    const std::filesystem::path second = base / "second";
    std::filesystem::create_directories(first);
    std::filesystem::create_directories(second);
    std::ofstream(first / "made-in-first").put('1');
    std::ofstream(second / "made-in-second").put('2');

    const bool swapped = exchange_names(first.string(), second.string());
#ifdef __linux__
    // Some file systems cannot (NFS, some FUSE ones): the system says so.
    if (!swapped && (errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS)) {
        EXPECT_TRUE(std::filesystem::exists(first / "made-in-first"));
        std::filesystem::remove_all(base);
        GTEST_SKIP() << "the file system of " << base << " cannot exchange two names";
    }
    EXPECT_TRUE(swapped);
#else
    EXPECT_FALSE(swapped);
#endif
    EXPECT_EQ(std::filesystem::exists(first / "made-in-second"), swapped);
    EXPECT_EQ(std::filesystem::exists(second / "made-in-first"), swapped);
    EXPECT_EQ(std::filesystem::exists(first / "made-in-first"), !swapped);

    EXPECT_FALSE(exchange_names(first.string(), (base / "missing").string()));
    EXPECT_FALSE(std::filesystem::exists(base / "missing"));
    EXPECT_EQ(std::filesystem::exists(first / "made-in-second"), swapped);
    std::filesystem::remove_all(base);
}

}  // namespace
}  // namespace skedmill::platform
