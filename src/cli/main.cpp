/*
 * Runs the front end over the process's arguments and returns its exit status.
 */
#include "cli/front_end.hpp"
#include "platform/arguments.hpp"

int main(int argc, char** argv) { return skedmill::run_front_end(skedmill::platform::program_arguments(argc, argv)); }
