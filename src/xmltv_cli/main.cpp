/*
 * Sets up file-size-limit handling first, then exits with the front end's status for the program's
 * arguments.
 */
#include "platform/arguments.hpp"
#include "platform/files.hpp"
#include "xmltv_cli/front_end.hpp"

int main(int argc, char** argv) {
    skedmill::platform::fail_writes_past_the_file_size_limit();
    return skedmill::run_xmltv_front_end(skedmill::platform::program_arguments(argc, argv));
}
