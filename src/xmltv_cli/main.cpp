#include "platform/arguments.hpp"
#include "xmltv_cli/front_end.hpp"

int main(int argc, char** argv) {
    return skedmill::run_xmltv_front_end(skedmill::platform::program_arguments(argc, argv));
}
