// What the fuzz targets share: a check that stays on in every build, release
// included, and the listing reader's buffer size.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                        \
        }                                                                                        \
    } while (0)

namespace skedmill::fuzz {

// A small reader buffer: cheap to set up for every input, and it puts
// refills (and CR LF pairs split across them) everywhere.
inline constexpr std::size_t kReaderBuffer = 1024;

}  // namespace skedmill::fuzz
