#include "platform/arguments.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/command_line.hpp"
#include "platform/windows_names.hpp"

// Keeps the C runtime from expanding wildcards itself: the program splits and
// expands its own command line, the same way under every runtime.
int _dowildcard = 0;
#endif

namespace skedmill::platform {

#ifdef _WIN32
namespace {

// Through the wide API, so that no name passes through the ANSI code page
// (which would put a best-fit look-alike or a ? for what it cannot hold).
std::vector<std::string> list_directory(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(windows_name(directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.push_back(name_from_windows(found.cFileName));
    while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

std::vector<std::string> program_arguments(int, char**) {
    return expand_arguments(split_command_line(name_from_windows(GetCommandLineW())), list_directory);
}
#else
std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
#endif

}  // namespace skedmill::platform
