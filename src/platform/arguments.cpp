#include "platform/arguments.hpp"

#ifdef _WIN32
#include <windows.h>

#include "platform/command_line.hpp"

// Keeps the C runtime from expanding wildcards itself: the program splits and
// expands its own command line, the same way under every runtime.
int _dowildcard = 0;
#endif

namespace skedmill::platform {

#ifdef _WIN32
namespace {

std::vector<std::string> list_directory(const std::string& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA((directory + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do names.emplace_back(found.cFileName);
    while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

}  // namespace

std::vector<std::string> program_arguments(int, char**) {
    return expand_arguments(split_command_line(GetCommandLineA()), list_directory);
}
#else
std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
#endif

}  // namespace skedmill::platform
