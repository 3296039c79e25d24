// Every line the program prints, worded in one table: the banner, the usage
// line and the messages, in the order the manual page gives them. Nothing
// else in the program holds a word of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "convert/outcome.hpp"

namespace skedmill {

enum class Message : std::uint8_t {
    banner,
    usage,
    incorrect_option,
    listing_unopenable,
    pair_unopenable,
    write_error,
    read_error,
    invalid_date_or_time,
    title_too_long,
    guide_too_large,
    index_cut_short,
    invalid_start_time,
    program_data_cut_short,
    generated,
    extracted,
};

struct MessageText {
    Message message;
    std::string_view text;          // the whole line, or the words before the number
    std::string_view after_number;  // for the lines that name an entry or record
};

inline constexpr MessageText kMessages[] = {
    {Message::banner, "JTV 3.0 Quenmark generator v3 by Skedmill contributors <skedmill@example.org>", {}},
    {Message::usage, "Usage: skedmill.exe filename_without_extension [/extract]", {}},
    {Message::incorrect_option, "Incorrect option!", {}},
    {Message::listing_unopenable, "Can't open file .txt!", {}},
    {Message::pair_unopenable, "Can't open file .ndx or .pdt!", {}},
    {Message::write_error, "Write error!", {}},
    {Message::read_error, "Read error!", {}},
    {Message::invalid_date_or_time, "Invalid date or time in entry ", "!"},
    {Message::title_too_long, "Title too long in entry ", "!"},
    {Message::guide_too_large, "Guide too large at entry ", "!"},
    {Message::index_cut_short, "Unexpected end of .ndx file at record ", "!"},
    {Message::invalid_start_time, "Invalid start time at record ", "!"},
    {Message::program_data_cut_short, "Unexpected end of .pdt file at record ", "!"},
    {Message::generated, ".ndx and .pdt files created success.", {}},
    {Message::extracted, ".txt file created success.", {}},
};

// The line that reports how a mode ended; `success` is the mode's own success line.
Message message_for(const ModeOutcome& outcome, Message success);

// The line's words, with `number` put in for the lines that name an entry or
// record, without the line break.
std::string message_text(Message message, std::uint32_t number = 0);

}  // namespace skedmill
