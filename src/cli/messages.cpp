/*
 * Maps a mode's outcome to the line that reports it, and builds a line's words from the kMessages
 * table. A compile-time check makes sure that table can be indexed directly by a Message value.
 */
#include "cli/messages.hpp"

#include <cstddef>

namespace skedmill {
namespace {

// Each row must hold the Message equal to its own index, and the table must end at extracted.
// message_text relies on this to index kMessages by the enum value with no search.
constexpr bool table_is_in_message_order() {
    for (std::size_t i = 0; i < std::size(kMessages); ++i) {
        if (static_cast<std::size_t>(kMessages[i].message) != i) return false;
    }
    return std::size(kMessages) == static_cast<std::size_t>(Message::extracted) + 1;
}
static_assert(table_is_in_message_order(), "kMessages has one row per Message, in the order of Message");

}  // namespace

// Failure::none gives the mode's own success line. Each failure code gives the line of the same
// name.
Message message_for(const ModeOutcome& outcome, Message success) {
    switch (outcome.failure) {
        case Failure::none: return success;
        case Failure::listing_unopenable: return Message::listing_unopenable;
        case Failure::pair_unopenable: return Message::pair_unopenable;
        case Failure::write_error: return Message::write_error;
        case Failure::read_error: return Message::read_error;
        case Failure::invalid_date_or_time: return Message::invalid_date_or_time;
        case Failure::title_too_long: return Message::title_too_long;
        case Failure::guide_too_large: return Message::guide_too_large;
        case Failure::index_cut_short: return Message::index_cut_short;
        case Failure::invalid_start_time: return Message::invalid_start_time;
        case Failure::program_data_cut_short: return Message::program_data_cut_short;
    }
    return Message::write_error;  // not reached: every code has its message above
}

// The number is put in only for rows with words after it; for other rows it is ignored. For
// example, title_too_long with 7 gives "Title too long in entry 7!".
std::string message_text(Message message, std::uint32_t number) {
    const MessageText& words = kMessages[static_cast<std::size_t>(message)];
    std::string text(words.text);
    if (!words.after_number.empty()) text.append(std::to_string(number)).append(words.after_number);
    return text;
}

}  // namespace skedmill
