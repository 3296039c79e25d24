// Entry of the end-to-end suite:
//   SUITE --program PATH [--skedmill PATH] [--runner WORD]... [gtest flags]
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iostream>

#include "e2e_support.hpp"

int main(int argc, char** argv) {
    // InitGoogleTest first removes the gtest flags it knows from argc and argv, so the loop below
    // sees only the suite's own words, taken as name and value pairs.
    testing::InitGoogleTest(&argc, argv);
    auto& under_test = skedmill::e2e::program_under_test();
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--program") == 0) {
            // Made absolute because each run changes into its scratch directory before exec, where
            // a relative path would no longer resolve.
            under_test.program = std::filesystem::absolute(argv[i + 1]).string();
        } else if (std::strcmp(argv[i], "--skedmill") == 0) {
            under_test.skedmill = std::filesystem::absolute(argv[i + 1]).string();
        } else if (std::strcmp(argv[i], "--runner") == 0) {
            under_test.runner.push_back(argv[i + 1]);
        } else {
            std::cerr << "unknown argument " << argv[i] << "\n";
            return 2;
        }
    }
    // Only --program is required; a missing one ends the suite with 2, as an unknown word does.
    if (under_test.program.empty()) {
        std::cerr << "usage: " << argv[0] << " --program PATH [--skedmill PATH] [--runner WORD]...\n";
        return 2;
    }
    return RUN_ALL_TESTS();
}
