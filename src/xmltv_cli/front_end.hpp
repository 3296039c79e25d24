// skedmill-xmltv's front end: the command line, the run of a subcommand over
// real files, every line on standard error, the exit status.
#pragma once

#include <string>
#include <vector>

namespace skedmill {

// Exit statuses: 0 done, 1 the run failed (the output is left as it was), 2
// the command line is wrong (nothing read, nothing written).
inline constexpr int kXmltvExitFailure = 1;
inline constexpr int kXmltvExitUsage = 2;

// Runs the program over `arguments` (the program name first, as in argv) and
// returns the exit status. --help and --version write to standard output;
// everything else goes to standard error.
int run_xmltv_front_end(const std::vector<std::string>& arguments);

}  // namespace skedmill
