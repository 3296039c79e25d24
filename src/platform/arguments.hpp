// The program's arguments, as `main` hands them on.
#pragma once

#include <string>
#include <vector>

namespace skedmill::platform {

// The arguments of this run, the program name first. On POSIX they are argv,
// already split and expanded by the shell. On Windows `argc` and `argv` are
// not used: the raw command line is taken in UTF-16 and turned into WTF-8
// (see wtf8.hpp), then split and its wildcards expanded here, as the classic
// console runtime does, so every Windows build behaves alike and any name
// Windows can hold arrives whole, whatever the system's code page.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace skedmill::platform
