#include "cli/front_end.hpp"

#include "cli/messages.hpp"
#include "convert/modes.hpp"
#include "platform/ascii.hpp"
#include "platform/files.hpp"

namespace skedmill {
namespace {

// A line that cannot be written has nowhere to be reported: the exit status
// tells the conversion's outcome either way.
void print_line(Message message, std::uint32_t number = 0) {
    platform::write_standard_output(message_text(message, number) + "\r\n");
}

}  // namespace

int run_front_end(const std::vector<std::string>& arguments) {
    print_line(Message::banner);
    if (arguments.size() < 2) {
        print_line(Message::usage);
        return 1;
    }
    const FileNameSet names = file_names_for(arguments[1]);
    ModeOutcome outcome;
    Message success;
    if (arguments.size() == 2) {
        outcome = generate_guide(names);
        success = Message::generated;
    } else if (platform::equals_ignoring_ascii_case(arguments[2], "/extract")) {
        outcome = extract_guide(names);
        success = Message::extracted;
    } else {
        print_line(Message::incorrect_option);
        return 1;
    }
    print_line(message_for(outcome, success), outcome.number);
    return outcome.succeeded() ? 0 : 1;
}

}  // namespace skedmill
