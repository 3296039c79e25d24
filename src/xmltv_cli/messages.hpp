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

// Each value is the index of its row in kXmltvMessages. There are 108 values, from help at 0 to
// no_start at 107, so they fit the uint8_t. A new message goes before no_start, with its row at
// the same place in the table, or the static_assert in messages.cpp fails.
enum class XmltvMessage : std::uint8_t {
    // No slot, and the text ends in a line feed of its own, as version's does.
    help,
    version,
    // The command line (exit status 2).
    usage_hint,
    no_subcommand,
    // The slot takes the word given. The three subcommands are spelled out in this text, as in
    // no_subcommand and help.
    unknown_subcommand,
    unknown_option,
    missing_value,
    unexpected_value,
    // The words "one INPUT only" match to-jtv's single INPUT in help; to-xmltv and check take
    // several.
    extra_operand,
    missing_input,
    missing_output,
    bad_name_by,
    bad_language_list,
    // Lists cp866 and utf-8, the two that help gives to-jtv. bad_zip_names_read lists the three
    // that help gives to-xmltv.
    bad_zip_names,
    bad_from,
    // The range 1 to 3660 appears only as words here; nothing in this file enforces it.
    bad_days,
    bad_gap_title,
    days_without_from,
    bad_output_kind,
    option_not_for,
    // The read side's list (cp866, utf-8, cp1251), one more than bad_zip_names.
    bad_zip_names_read,
    missing_guide_input,
    missing_xmltv_output,
    // The run (exit status 1).
    unknown_charset,
    unknown_zone,
    leap_second_zone,
    zone_forms_not_available,
    // The slot takes the variable's value as given. The years 1980 to 2107 are words only.
    bad_source_date_epoch,
    // No slot. It reads as a name, fit for the slot of rows such as input_unopenable ("cannot open
    // {}").
    standard_input_name,
    input_unopenable,
    input_read_error,
    input_not_a_file,
    guide_file_too_large,
    // Four values in order: three joined by colons, then the text after "malformed XML: ".
    malformed_xml,
    unknown_encoding,
    gzip_corrupt,
    gzip_cut_short,
    // Two values joined by a colon before the words.
    not_xmltv,
    conversion_failed,
    zip_failed,
    // No slot; the 32,767 is fixed in the words.
    zip_full,
    channel_too_large,
    output_unwritable,
    // Two values, the path and then the reason. output_unwritable is the same line with no reason.
    output_unwritable_because,
    standard_output_unwritable,
    output_directory_not_ours,
    output_directory_link,
    output_not_a_file,
    output_is_a_standard_stream,
    out_of_memory,
    output_is_an_input,
    xmltv_output_like_a_guide_file,
    old_output_left,
    // Goes with to-jtv's --strict wording in help. strict_refused_reading is to-xmltv's.
    strict_refused,
    // Progress and summary.
    progress,
    // Two values: the channel, then its id inside the parentheses. channel_undeclared takes the
    // same two.
    channel_renamed,
    channel_undeclared,
    channel_same_start,
    // Three values: the channel, how many were dropped, then the start of the first one dropped.
    channel_no_room,
    // The 4,999-byte and 64 KiB limits are only words here.
    channel_titles_cut,
    // Three values; the last is the code page the characters are not in.
    channel_replaced,
    channel_gaps,
    channel_gaps_no_room,
    channel_shared_titles,
    // Three values: the channels, the programmes kept, then the programmes in all.
    total_written,
    // No slot and no trailing space. Each dropped_* row below begins with a space, so joined
    // behind this one the line reads "dropped: 3 without a title 2 for room".
    total_dropped,
    dropped_no_title,
    dropped_bad_start,
    dropped_no_channel,
    dropped_outside_window,
    dropped_same_start,
    dropped_no_room,
    // Two counts: titles cut, then characters replaced.
    total_changed,
    total_repeated_channels,
    // to-xmltv: reading the guides (exit status 1) and the summary.
    zip_unreadable,
    // Two values: the zip, then the name of the entry in quotes.
    zip_entry_unreadable,
    no_guides,
    gzip_failed,
    strict_refused_reading,
    channel_repeated,
    // One value, the name as shown, such as "jtv.zip:tv/1tv".
    ambiguous_name,
    // Two values: the half found, then a description of the half that is missing. The texts of
    // half_index and half_program_data read as such a description.
    lone_half,
    half_index,
    half_program_data,
    // Three values: the channel, the records read, then the records the index gives.
    guide_cut_short,
    // Five values: the channel, the total skipped, then the three counts by kind in the order the
    // text names them.
    guide_faults,
    guide_wrapped,
    guide_32bit,
    xmltv_total,
    // Four counts, in the order of the text.
    xmltv_not_written,
    xmltv_times,
    xmltv_utf8_titles,
    xmltv_dropped_characters,
    xmltv_unreadable,
    // check: its lines on standard output.
    check_channel,
    check_unread,
    // Four values and no line end. total_ambiguous_names begins with ", ", so it can be joined
    // behind it.
    check_total,
    total_ambiguous_names,
    // From here to no_start, each row is a bare word with no slot: the header kinds, the title
    // kinds, yes and no, and "-".
    header_standard,
    header_a0,
    header_other,
    titles_utf8,
    titles_single_byte,
    titles_mixed,
    titles_ascii,
    word_yes,
    word_no,
    // Must stay the last value, because messages.cpp checks the table's size as no_start + 1.
    no_start,
};

// One row of the table. Its message repeats the row's index, so the compile-time check can find a
// row out of place.
struct XmltvMessageText {
    XmltvMessage message;
    // Points into a string literal, which has static storage, so the table needs no owner for its
    // texts.
    std::string_view text;
};

// inline constexpr makes one table for the whole program, even though the header is included in
// several files. Rows follow the enum's order exactly, with one row per value.
inline constexpr XmltvMessageText kXmltvMessages[] = {
    {XmltvMessage::help,
     "Usage: skedmill-xmltv to-jtv INPUT -o OUTPUT [options]\n"
     "       skedmill-xmltv to-xmltv INPUT... -o OUTPUT [options]\n"
     "       skedmill-xmltv check [--json] INPUT...\n"
     "\n"
     "to-jtv converts an XMLTV guide (plain or gzipped; INPUT - is standard input) into\n"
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
     "to-xmltv converts JTV guides into one XMLTV document: INPUT is a jtv.zip, a\n"
     "directory of NAME.ndx and NAME.pdt pairs, or a pair by NAME or NAME.ndx.\n"
     "OUTPUT is a .xml file, a .xml.gz file (gzipped), or - for standard output.\n"
     "  --tz ZONE            the guides' wall clock (default: this machine's zone)\n"
     "  --charset PAGE       titles that are not UTF-8 (default cp1251)\n"
     "  --gap-title TEXT     leave out entries with this title; they end the one before\n"
     "  --id-prefix P, --id-suffix S   channel ids P NAME S (default: the name)\n"
     "  --zip-names PAGE     read zip entry names in cp866, utf-8 or cp1251\n"
     "  --gzip               gzip the output whatever its name\n"
     "  --strict             fail when an entry is dropped or a guide needed recovery\n"
     "  -q, --quiet          no summary\n"
     "\n"
     "check reads JTV guides as to-xmltv takes them and prints a line per guide,\n"
     "one per lone half or ambiguous name, and the totals; --json prints them as\n"
     "one JSON document.\n"
     "It exits with 1 when a guide cannot be read as written.\n"
     "\n"
     "Exit status: 0 done, 1 the run failed (nothing written), 2 bad command line.\n"},
    {XmltvMessage::version, "skedmill-xmltv 1.0.0\n"},
    {XmltvMessage::usage_hint, "Try 'skedmill-xmltv --help'."},
    {XmltvMessage::no_subcommand, "no subcommand given (to-jtv, to-xmltv or check)"},
    {XmltvMessage::unknown_subcommand, "unknown subcommand '{}' (to-jtv, to-xmltv or check)"},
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
    {XmltvMessage::bad_gap_title, "--gap-title takes a title that is more than white space, not '{}'"},
    {XmltvMessage::days_without_from, "--days needs --from (the first day to keep)"},
    {XmltvMessage::bad_output_kind,
     "output '{}' is neither a .zip file nor a directory (end it in .zip, or in / for a directory)"},
    {XmltvMessage::option_not_for, "option '{}' does not go with this subcommand"},
    {XmltvMessage::bad_zip_names_read, "--zip-names takes cp866, utf-8 or cp1251, not '{}'"},
    {XmltvMessage::missing_guide_input, "no INPUT given (a jtv.zip, a directory of guide pairs, or a pair)"},
    {XmltvMessage::missing_xmltv_output,
     "no output given (-o OUTPUT: a .xml or .xml.gz file, or - for standard output)"},
    {XmltvMessage::unknown_charset,
     "unknown code page '{}' (known: cp1251, cp866, koi8-r, koi8-u, iso-8859-5, cp1252, utf-8)"},
    {XmltvMessage::unknown_zone,
     "unknown zone '{}' (known: UTC, fixed offsets such as +03:00 or -0530, zone names of the system's "
     "database such as Europe/Moscow, POSIX TZ rules such as MSK-3 or CET-1CEST,M3.5.0,M10.5.0/3)"},
    {XmltvMessage::leap_second_zone,
     "zone '{}' counts leap seconds, which guide times do not: take the zone of the same name outside right/"},
    {XmltvMessage::zone_forms_not_available,
     "zone '{}' is not available here: this build takes UTC and fixed offsets such as +03:00 or -0530 only"},
    {XmltvMessage::bad_source_date_epoch,
     "SOURCE_DATE_EPOCH '{}' is not a number of seconds from 1980 to 2107"},
    {XmltvMessage::standard_input_name, "standard input"},
    {XmltvMessage::input_unopenable, "cannot open {}"},
    {XmltvMessage::input_read_error, "{}: read error"},
    {XmltvMessage::input_not_a_file,
     "{}: a pipe or a device, not a file; a zip is read in place, so save it to a file first"},
    {XmltvMessage::guide_file_too_large, "{}: over 64 MiB, which no guide file is"},
    {XmltvMessage::malformed_xml, "{}:{}:{}: malformed XML: {}"},
    {XmltvMessage::unknown_encoding, "{}: unknown encoding '{}'"},
    {XmltvMessage::gzip_corrupt, "{}: damaged gzip stream: {}"},
    {XmltvMessage::gzip_cut_short, "{}: gzip stream cut short"},
    {XmltvMessage::not_xmltv, "{}:{}: not XMLTV: the root element is not <tv>"},
    {XmltvMessage::conversion_failed, "the guides could not be built"},
    {XmltvMessage::zip_failed, "the zip archive could not be made"},
    {XmltvMessage::zip_full,
     "more than 32,767 channels: a zip archive holds no more guides; give a directory (-o DIR/); nothing written"},
    {XmltvMessage::channel_too_large, "channel {}: its programmes do not fit in memory; nothing written"},
    {XmltvMessage::output_unwritable, "cannot write {}; nothing written"},
    {XmltvMessage::output_unwritable_because, "cannot write {}: {}; nothing written"},
    {XmltvMessage::standard_output_unwritable, "cannot write to standard output"},
    {XmltvMessage::output_directory_not_ours,
     "output directory {} holds more than .ndx and .pdt files; give a new or empty directory"},
    {XmltvMessage::output_directory_link,
     "output directory {} is a symbolic link; give the directory it points to; nothing written"},
    {XmltvMessage::output_not_a_file,
     "{} is a device, a pipe or another special file, which an output never replaces; nothing written"},
    {XmltvMessage::output_is_a_standard_stream,
     "{} is the file this run's standard input, output or error goes to, which an output never replaces; nothing "
     "written"},
    {XmltvMessage::out_of_memory, "out of memory: the run stopped; no output file was replaced"},
    {XmltvMessage::output_is_an_input, "{} is one of the inputs, which the output never replaces; nothing written"},
    {XmltvMessage::xmltv_output_like_a_guide_file,
     "output '{}' is named like a guide file (.ndx, .pdt); give a .xml or .xml.gz file, or -"},
    {XmltvMessage::old_output_left, "the previous output is left in {}"},
    {XmltvMessage::strict_refused, "--strict: programmes were dropped or changed; nothing written"},
    {XmltvMessage::progress, "\rreading: {} MiB"},
    {XmltvMessage::channel_renamed, "channel {} (id {}): renamed, its name was another channel's"},
    {XmltvMessage::channel_undeclared, "channel {} (id {}): programmes only, no <channel> element"},
    {XmltvMessage::channel_same_start, "channel {}: {} dropped with the start time of an earlier programme"},
    {XmltvMessage::channel_no_room, "channel {}: {} dropped for room in the guide, the first starting {}"},
    {XmltvMessage::channel_titles_cut,
     "channel {}: {} titles cut to 4,999 bytes (or at 64 KiB of the document's text)"},
    {XmltvMessage::channel_replaced, "channel {}: {} characters written as '?', not in {}"},
    {XmltvMessage::channel_gaps, "channel {}: {} gaps filled"},
    {XmltvMessage::channel_gaps_no_room, "channel {}: {} gap entries dropped for room in the guide"},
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
    {XmltvMessage::zip_unreadable, "{}: not a zip archive that can be read"},
    {XmltvMessage::zip_entry_unreadable, "{}: entry '{}' cannot be read (damaged, encrypted, or over 64 MiB)"},
    {XmltvMessage::no_guides, "{}: no guide pair found"},
    {XmltvMessage::gzip_failed, "the output could not be compressed"},
    {XmltvMessage::strict_refused_reading, "--strict: entries were dropped or a guide needed recovery; nothing written"},
    {XmltvMessage::channel_repeated, "{}: channel {} was found before; this one is not read"},
    {XmltvMessage::ambiguous_name, "{}: more than one index or program data file of this name; none read"},
    {XmltvMessage::lone_half, "{}: lone half, no {} beside it"},
    {XmltvMessage::half_index, "index file (.ndx)"},
    {XmltvMessage::half_program_data, "program data file (.pdt)"},
    {XmltvMessage::guide_cut_short, "channel {}: index cut short, {} of {} records read"},
    {XmltvMessage::guide_faults,
     "channel {}: {} records skipped: {} with an invalid start time, {} with a title past the end, {} with an offset "
     "off the title records"},
    {XmltvMessage::guide_wrapped, "channel {}: 16-bit title offsets wrapped past 64 KiB, read unwrapped"},
    {XmltvMessage::guide_32bit, "channel {}: index with a 32-bit count and offsets, read as such"},
    {XmltvMessage::xmltv_total, "channels: {}, programmes written: {}"},
    {XmltvMessage::xmltv_not_written,
     "entries not written: {} gap entries, {} untitled, {} at another's time, {} with an impossible start"},
    {XmltvMessage::xmltv_times, "wall-clock times: {} read twice (the first taken), {} skipped (moved on by the gap)"},
    {XmltvMessage::xmltv_utf8_titles, "titles taken as UTF-8: {}"},
    {XmltvMessage::xmltv_dropped_characters,
     "characters dropped or replaced: {} (that XML cannot carry, or bytes a title's code page has no character for)"},
    {XmltvMessage::xmltv_unreadable, "unreadable records skipped: {}, lone halves: {}"},
    {XmltvMessage::check_channel,
     "{}: records {} of {}, {} .. {}, header {}, titles {} (UTF-8 {}, other {}), shared {}, out of order {}, "
     "repeated {}, invalid start {}, title past end {}, offset off the titles {}, wrapped offsets {}, 32-bit index {}"},
    {XmltvMessage::check_unread, "{}: could not be read"},
    {XmltvMessage::check_total, "guides: {}, readable as written: {}, records: {}, lone halves: {}"},
    {XmltvMessage::total_ambiguous_names, ", ambiguous names: {}"},
    {XmltvMessage::header_standard, "standard"},
    {XmltvMessage::header_a0, "0xA0"},
    {XmltvMessage::header_other, "other"},
    {XmltvMessage::titles_utf8, "utf-8"},
    {XmltvMessage::titles_single_byte, "single-byte"},
    {XmltvMessage::titles_mixed, "mixed"},
    {XmltvMessage::titles_ascii, "ascii"},
    {XmltvMessage::word_yes, "yes"},
    {XmltvMessage::word_no, "no"},
    {XmltvMessage::no_start, "-"},
};

// The row's text with `values` put in place of its "{}", in order.
std::string xmltv_message(XmltvMessage message, std::initializer_list<std::string_view> values = {});

// The line printed on standard error: "skedmill-xmltv: ", the text, a line feed.
std::string xmltv_error_line(XmltvMessage message, std::initializer_list<std::string_view> values = {});
// The same for a line put together from several messages.
std::string xmltv_error_line(std::string_view text);

}  // namespace skedmill
