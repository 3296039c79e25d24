// Every word skedmill-xmltv prints, in one table: the help, the version, the
// messages on standard error and the lines of the summary, in the order the
// manual page gives them. A row's text holds "{}" where its values go, in
// order. Nothing else in the program holds a word of them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace skedmill {

enum class XmltvMessage : std::uint8_t {
    help,
    version,
    // The command line (exit status 2).
    usage_hint,
    no_subcommand,
    unknown_subcommand,
    unknown_option,
    missing_value,
    unexpected_value,
    extra_operand,
    missing_input,
    missing_output,
    bad_name_by,
    bad_language_list,
    bad_zip_names,
    bad_from,
    bad_days,
    days_without_from,
    bad_output_kind,
    // The run (exit status 1).
    unknown_charset,
    unknown_zone,
    zone_forms_not_available,
    bad_source_date_epoch,
    standard_input_name,
    input_unopenable,
    input_read_error,
    malformed_xml,
    unknown_encoding,
    gzip_corrupt,
    gzip_cut_short,
    not_xmltv,
    conversion_failed,
    zip_failed,
    output_unwritable,
    output_directory_not_ours,
    old_output_left,
    strict_refused,
    // Progress and summary.
    progress,
    channel_renamed,
    channel_undeclared,
    channel_same_start,
    channel_no_room,
    channel_titles_cut,
    channel_replaced,
    channel_gaps,
    channel_shared_titles,
    total_written,
    total_dropped,
    dropped_no_title,
    dropped_bad_start,
    dropped_no_channel,
    dropped_outside_window,
    dropped_same_start,
    dropped_no_room,
    total_changed,
    total_repeated_channels,
};

struct XmltvMessageText {
    XmltvMessage message;
    std::string_view text;
};

inline constexpr XmltvMessageText kXmltvMessages[] = {
    {XmltvMessage::help,
     "Usage: skedmill-xmltv to-jtv INPUT -o OUTPUT [options]\n"
     "Converts an XMLTV guide (plain or gzipped; INPUT - is standard input) into\n"
     "JTV guide pairs, one NAME.ndx and NAME.pdt per channel: a jtv.zip when\n"
     "OUTPUT ends in .zip, files in a directory when OUTPUT ends in / or is one.\n"
     "\n"
     "Options:\n"
     "  -o, --output OUTPUT  where the guides go (required)\n"
     "  --lang LIST          preferred languages of titles and names, comma-separated\n"
     "  --name-by name|id    name files after the display name (default) or the id\n"
     "  --with-subtitle      write \"title. sub-title\"\n"
     "  --tz ZONE            write start times on this wall clock: UTC, +03:00,\n"
     "                       Europe/Moscow, MSK-3 (default: the times as written)\n"
     "  --from YYYY-MM-DD    keep programmes starting on or after this day\n"
     "  --days N             with --from: keep N days\n"
     "  --gap-title TEXT     fill gaps between programmes with this title\n"
     "  --charset PAGE       titles in cp1251 (default), cp866, koi8-r, koi8-u,\n"
     "                       iso-8859-5, cp1252 or utf-8\n"
     "  --zip-names PAGE     zip entry names in cp866 (default) or utf-8\n"
     "  --strict             fail when anything is dropped or changed\n"
     "  -q, --quiet          no summary, no progress\n"
     "  -h, --help           this text\n"
     "  --version            the program's version\n"
     "\n"
     "Exit status: 0 done, 1 the run failed (nothing written), 2 bad command line.\n"},
    {XmltvMessage::version, "skedmill-xmltv 1.0.0\n"},
    {XmltvMessage::usage_hint, "Try 'skedmill-xmltv --help'."},
    {XmltvMessage::no_subcommand, "no subcommand given (the one there is: to-jtv)"},
    {XmltvMessage::unknown_subcommand, "unknown subcommand '{}' (the one there is: to-jtv)"},
    {XmltvMessage::unknown_option, "unknown option '{}'"},
    {XmltvMessage::missing_value, "option '{}' needs a value"},
    {XmltvMessage::unexpected_value, "option '{}' takes no value"},
    {XmltvMessage::extra_operand, "unexpected argument '{}' (one INPUT only)"},
    {XmltvMessage::missing_input, "no INPUT given (a file, or - for standard input)"},
    {XmltvMessage::missing_output, "no output given (-o OUTPUT: a .zip file or a directory)"},
    {XmltvMessage::bad_name_by, "--name-by takes name or id, not '{}'"},
    {XmltvMessage::bad_language_list, "--lang takes languages separated by commas, not '{}'"},
    {XmltvMessage::bad_zip_names, "--zip-names takes cp866 or utf-8, not '{}'"},
    {XmltvMessage::bad_from, "--from takes a date YYYY-MM-DD, not '{}'"},
    {XmltvMessage::bad_days, "--days takes a number of days from 1 to 3660, not '{}'"},
    {XmltvMessage::days_without_from, "--days needs --from (the first day to keep)"},
    {XmltvMessage::bad_output_kind,
     "output '{}' is neither a .zip file nor a directory (end it in .zip, or in / for a directory)"},
    {XmltvMessage::unknown_charset,
     "unknown code page '{}' (known: cp1251, cp866, koi8-r, koi8-u, iso-8859-5, cp1252, utf-8)"},
    {XmltvMessage::unknown_zone,
     "unknown zone '{}' (known: UTC, fixed offsets such as +03:00 or -0530, zone names of the system's "
     "database such as Europe/Moscow, POSIX TZ rules such as MSK-3 or CET-1CEST,M3.5.0,M10.5.0/3)"},
    {XmltvMessage::zone_forms_not_available,
     "zone '{}' is not available here: this build takes UTC and fixed offsets such as +03:00 or -0530 only"},
    {XmltvMessage::bad_source_date_epoch,
     "SOURCE_DATE_EPOCH '{}' is not a number of seconds from 1980 to 2107"},
    {XmltvMessage::standard_input_name, "standard input"},
    {XmltvMessage::input_unopenable, "cannot open {}"},
    {XmltvMessage::input_read_error, "{}: read error"},
    {XmltvMessage::malformed_xml, "{}:{}:{}: malformed XML: {}"},
    {XmltvMessage::unknown_encoding, "{}: unknown encoding '{}'"},
    {XmltvMessage::gzip_corrupt, "{}: damaged gzip stream: {}"},
    {XmltvMessage::gzip_cut_short, "{}: gzip stream cut short"},
    {XmltvMessage::not_xmltv, "{}:{}: not XMLTV: the root element is not <tv>"},
    {XmltvMessage::conversion_failed, "the guides could not be built"},
    {XmltvMessage::zip_failed, "the zip archive could not be made"},
    {XmltvMessage::output_unwritable, "cannot write {}; nothing written"},
    {XmltvMessage::output_directory_not_ours,
     "output directory {} holds more than .ndx and .pdt files; give a new or empty directory"},
    {XmltvMessage::old_output_left, "the previous output is left in {}"},
    {XmltvMessage::strict_refused, "--strict: programmes were dropped or changed; nothing written"},
    {XmltvMessage::progress, "\rreading: {} MiB"},
    {XmltvMessage::channel_renamed, "channel {} (id {}): renamed, its name was another channel's"},
    {XmltvMessage::channel_undeclared, "channel {} (id {}): programmes only, no <channel> element"},
    {XmltvMessage::channel_same_start, "channel {}: {} dropped with the start time of an earlier programme"},
    {XmltvMessage::channel_no_room, "channel {}: {} dropped for room in the guide, the first starting {}"},
    {XmltvMessage::channel_titles_cut, "channel {}: {} titles cut to 4,999 bytes"},
    {XmltvMessage::channel_replaced, "channel {}: {} characters written as '?', not in {}"},
    {XmltvMessage::channel_gaps, "channel {}: {} gaps filled"},
    {XmltvMessage::channel_shared_titles, "channel {}: {} entries share an earlier title record, to fit"},
    {XmltvMessage::total_written, "channels: {}, programmes kept: {} of {}"},
    {XmltvMessage::total_dropped, "dropped:"},
    {XmltvMessage::dropped_no_title, " {} without a title"},
    {XmltvMessage::dropped_bad_start, " {} with a missing or impossible start"},
    {XmltvMessage::dropped_no_channel, " {} without a channel"},
    {XmltvMessage::dropped_outside_window, " {} outside --from/--days"},
    {XmltvMessage::dropped_same_start, " {} with an earlier programme's start"},
    {XmltvMessage::dropped_no_room, " {} for room"},
    {XmltvMessage::total_changed, "{} titles cut, {} characters written as '?'"},
    {XmltvMessage::total_repeated_channels, "{} <channel> elements ignored: their id was declared before"},
};

// The row's text with `values` put in place of its "{}", in order.
std::string xmltv_message(XmltvMessage message, std::initializer_list<std::string_view> values = {});

// The line printed on standard error: "skedmill-xmltv: ", the text, a line feed.
std::string xmltv_error_line(XmltvMessage message, std::initializer_list<std::string_view> values = {});

}  // namespace skedmill
