#include "xmltv_cli/front_end.hpp"

#include <cstdio>

#include "bridge/to_jtv.hpp"
#include "codepages/code_pages.hpp"
#include "platform/ascii.hpp"
#include "platform/files.hpp"
#include "platform/zones.hpp"
#include "xmltv/xmltv_reader.hpp"
#include "xmltv_cli/command_line.hpp"
#include "xmltv_cli/messages.hpp"
#include "xmltv_cli/output.hpp"
#include "zip/zip_writer.hpp"

namespace skedmill {
namespace {

constexpr std::size_t kInputBlock = 256 * 1024;
constexpr std::uint64_t kMebibyte = 1024 * 1024;
// Below this much input a run is too short for a progress line to help.
constexpr std::uint64_t kProgressFrom = 4 * kMebibyte;
// Seconds from 1601-01-01 (start times) to 1970-01-01 (Unix time).
constexpr std::int64_t kUnixEpochSeconds = 11'644'473'600;

void print_error(XmltvMessage message, std::initializer_list<std::string_view> values = {}) {
    platform::write_standard_error(xmltv_error_line(message, values));
}

std::string number(std::uint64_t value) { return std::to_string(value); }

// "2026-03-29 02:30", the wall clock of a start time.
std::string date_and_time(FILETIME start) {
    SYSTEMTIME time{};
    if (!file_time_to_system_time(start, time)) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u", unsigned{time.year}, unsigned{time.month},
                  unsigned{time.day}, unsigned{time.hour}, unsigned{time.minute});
    return text;
}

std::int32_t system_offset_at(const void*, FILETIME utc) {
    return platform::system_zone_offset(static_cast<std::int64_t>(utc / kTicksPerSecond) - kUnixEpochSeconds);
}

// --tz: a fixed offset on every platform, else a zone of the system. False
// after printing why.
bool select_zone(const std::string& name, TargetZone& zone) {
    zone.keep_written_wall_clock = false;
    if (parse_fixed_offset(name, zone.fixed_offset_seconds)) return true;
    switch (platform::select_system_zone(name)) {
        case platform::ZoneSelection::selected: zone.offset_at = system_offset_at; return true;
        case platform::ZoneSelection::unknown: print_error(XmltvMessage::unknown_zone, {name}); return false;
        case platform::ZoneSelection::not_available:
            print_error(XmltvMessage::zone_forms_not_available, {name});
            return false;
    }
    return false;
}

ZipTimestamp zip_timestamp_of(const SYSTEMTIME& time) {
    return {time.year, time.month, time.day, time.hour, time.minute, time.second};
}

// SOURCE_DATE_EPOCH, when set, as the UTC time every zip entry carries, so
// that the same input gives the same bytes. False after printing why when it
// is not a number of seconds within the years a zip can hold.
bool read_source_date_epoch(std::optional<ZipTimestamp>& out) {
    std::string epoch;
    if (!platform::environment_variable("SOURCE_DATE_EPOCH", epoch)) return true;
    std::uint64_t seconds = 0;
    bool digits = !epoch.empty() && epoch.size() <= 12;
    for (char c : epoch) {
        digits = digits && c >= '0' && c <= '9';
        if (digits) seconds = seconds * 10 + static_cast<std::uint64_t>(c - '0');
    }
    SYSTEMTIME time{};
    if (!digits || !file_time_to_system_time((seconds + kUnixEpochSeconds) * kTicksPerSecond, time) ||
        time.year < 1980 || time.year > 2107) {
        print_error(XmltvMessage::bad_source_date_epoch, {epoch});
        return false;
    }
    out = zip_timestamp_of(time);
    return true;
}

// Without SOURCE_DATE_EPOCH: the wall clock of the first programme written,
// else the earliest time a zip can hold.
ZipTimestamp timestamp_of_guide(std::optional<FILETIME> first_start) {
    SYSTEMTIME time{};
    if (!first_start || !file_time_to_system_time(*first_start, time) || time.year < 1980) {
        return {1980, 1, 1, 0, 0, 0};
    }
    if (time.year > 2107) return {2107, 12, 31, 23, 59, 58};
    return zip_timestamp_of(time);
}

bool ends_with_zip(const std::string& name) {
    return name.size() >= 4 && platform::equals_ignoring_ascii_case(std::string_view(name).substr(name.size() - 4), ".zip");
}

enum class OutputKind : std::uint8_t { zip, directory, neither };

OutputKind output_kind_of(const std::string& output) {
    if (output.back() == '/' || output.back() == '\\') return OutputKind::directory;
    if (platform::path_kind(output) == platform::PathKind::directory) return OutputKind::directory;
    return ends_with_zip(output) ? OutputKind::zip : OutputKind::neither;
}

// Reads the whole input into the reader, with a progress line on a terminal.
// False after printing why.
bool read_input(const ToJtvRequest& request, const std::string& shown_name, XmltvReader& reader) {
    platform::File input = request.input == "-" ? platform::standard_input() : platform::open_for_reading(request.input);
    if (!input.is_open()) {
        print_error(XmltvMessage::input_unopenable, {shown_name});
        return false;
    }
    const bool show_progress = !request.quiet && platform::standard_error_is_terminal();
    bool progress_shown = false;
    std::vector<std::uint8_t> block(kInputBlock);
    std::uint64_t total = 0;
    bool read_failed = false;
    bool fed = true;
    while (fed) {
        const std::int64_t got = platform::read_some(input, block.data(), block.size());
        if (got < 0) read_failed = true;
        if (got <= 0) break;
        fed = reader.feed(block.data(), static_cast<std::size_t>(got));
        const std::uint64_t before = total;
        total += static_cast<std::uint64_t>(got);
        if (show_progress && total >= kProgressFrom && total / kMebibyte != before / kMebibyte) {
            platform::write_standard_error(xmltv_message(XmltvMessage::progress, {number(total / kMebibyte)}));
            progress_shown = true;
        }
    }
    if (progress_shown) platform::write_standard_error("\n");
    if (read_failed) {
        print_error(XmltvMessage::input_read_error, {shown_name});
        return false;
    }
    if (fed && reader.finish()) return true;
    const XmltvStatus& status = reader.status();
    switch (status.error) {
        case XmltvError::malformed_xml:
            print_error(XmltvMessage::malformed_xml, {shown_name, number(status.line), number(status.column), status.detail});
            break;
        case XmltvError::unknown_encoding: print_error(XmltvMessage::unknown_encoding, {shown_name, status.detail}); break;
        case XmltvError::gzip_corrupt: print_error(XmltvMessage::gzip_corrupt, {shown_name, status.detail}); break;
        case XmltvError::gzip_cut_short: print_error(XmltvMessage::gzip_cut_short, {shown_name}); break;
        case XmltvError::not_xmltv: print_error(XmltvMessage::not_xmltv, {shown_name, number(status.line)}); break;
        case XmltvError::none: print_error(XmltvMessage::malformed_xml, {shown_name, "0", "0", status.detail}); break;
    }
    return false;
}

void print_summary(const ToJtvSummary& summary, CodePage charset) {
    for (const ChannelReport& channel : summary.channels) {
        if (channel.renamed) print_error(XmltvMessage::channel_renamed, {channel.name, channel.id});
        if (!channel.declared) print_error(XmltvMessage::channel_undeclared, {channel.name, channel.id});
        if (channel.same_start) print_error(XmltvMessage::channel_same_start, {channel.name, number(channel.same_start)});
        if (channel.no_room) {
            const std::string first = channel.first_dropped_start ? date_and_time(*channel.first_dropped_start) : "?";
            print_error(XmltvMessage::channel_no_room, {channel.name, number(channel.no_room), first});
        }
        if (channel.titles_cut) print_error(XmltvMessage::channel_titles_cut, {channel.name, number(channel.titles_cut)});
        if (channel.replaced_characters) {
            print_error(XmltvMessage::channel_replaced,
                        {channel.name, number(channel.replaced_characters), code_page_name(charset)});
        }
        if (channel.gaps) print_error(XmltvMessage::channel_gaps, {channel.name, number(channel.gaps)});
        if (channel.shared_titles) {
            print_error(XmltvMessage::channel_shared_titles, {channel.name, number(channel.shared_titles)});
        }
    }
    std::uint64_t same_start = 0, no_room = 0, titles_cut = 0, replaced = 0;
    for (const ChannelReport& channel : summary.channels) {
        same_start += channel.same_start;
        no_room += channel.no_room;
        titles_cut += channel.titles_cut;
        replaced += channel.replaced_characters;
    }
    print_error(XmltvMessage::total_written,
                {number(summary.channels.size()), number(summary.written), number(summary.programmes)});
    const std::uint64_t dropped = std::uint64_t{summary.no_title} + summary.bad_start + summary.no_channel +
                                  summary.outside_window + same_start + no_room;
    if (dropped != 0) {
        std::string line = xmltv_message(XmltvMessage::total_dropped);
        const std::pair<XmltvMessage, std::uint64_t> reasons[] = {
            {XmltvMessage::dropped_no_title, summary.no_title},
            {XmltvMessage::dropped_bad_start, summary.bad_start},
            {XmltvMessage::dropped_no_channel, summary.no_channel},
            {XmltvMessage::dropped_outside_window, summary.outside_window},
            {XmltvMessage::dropped_same_start, same_start},
            {XmltvMessage::dropped_no_room, no_room},
        };
        bool first = true;
        for (const auto& [reason, count] : reasons) {
            if (count == 0) continue;
            if (!first) line += ",";
            line += xmltv_message(reason, {number(count)});
            first = false;
        }
        platform::write_standard_error("skedmill-xmltv: " + line + "\n");
    }
    if (titles_cut != 0 || replaced != 0) print_error(XmltvMessage::total_changed, {number(titles_cut), number(replaced)});
    if (summary.repeated_channels != 0) {
        print_error(XmltvMessage::total_repeated_channels, {number(summary.repeated_channels)});
    }
}

bool keep_pair(void* context, const ChannelPair& pair) {
    static_cast<std::vector<ChannelPair>*>(context)->push_back(pair);
    return true;
}

// A zip being made as the builder hands over its pairs, so that memory holds
// one channel's pair beside the compressed archive, never every pair.
struct ZipSink {
    ZipWriter zip;
    bool names_utf8;
    ZipTimestamp timestamp;
};

// Adds NAME.ndx and NAME.pdt of a pair; the pairs come in name order.
bool add_pair_to_zip(void* context, const ChannelPair& pair) {
    auto& sink = *static_cast<ZipSink*>(context);
    for (const GuideFile& file : files_of(pair)) {
        // The builder made every name fit the page: nothing is replaced.
        std::string name;
        std::uint32_t replaced = 0;
        append_encoded(file.name, sink.names_utf8 ? CodePage::utf_8 : CodePage::cp866, name, replaced);
        if (!sink.zip.add(name, sink.names_utf8, *file.bytes, sink.timestamp)) return false;
    }
    return true;
}

int run_to_jtv(const ToJtvRequest& request) {
    const OutputKind kind = output_kind_of(request.output);
    if (kind == OutputKind::neither) {
        print_error(XmltvMessage::bad_output_kind, {request.output});
        print_error(XmltvMessage::usage_hint);
        return kXmltvExitUsage;
    }
    ToJtvOptions options;
    const std::optional<CodePage> charset = code_page_named(request.charset);
    if (!charset) {
        print_error(XmltvMessage::unknown_charset, {request.charset});
        return kXmltvExitFailure;
    }
    options.charset = *charset;
    options.languages = request.languages;
    options.name_by_id = request.name_by_id;
    options.with_subtitle = request.with_subtitle;
    options.name_page = kind == OutputKind::zip && !request.zip_names_utf8 ? CodePage::cp866 : CodePage::utf_8;
    if (request.zone && !select_zone(*request.zone, options.zone)) return kXmltvExitFailure;
    if (request.from) {
        options.window_start = *request.from;
        if (request.days != 0) options.window_end = *request.from + request.days * kTicksPerDay;
    }
    options.gap_title = request.gap_title;
    std::optional<ZipTimestamp> fixed_timestamp;
    if (kind == OutputKind::zip && !read_source_date_epoch(fixed_timestamp)) return kXmltvExitFailure;

    const std::string shown_input =
        request.input == "-" ? xmltv_message(XmltvMessage::standard_input_name) : request.input;
    JtvBuilder builder(options);
    XmltvReader reader(builder.handlers());
    if (!read_input(request, shown_input, reader)) return kXmltvExitFailure;

    // A zip is made while the pairs are built; a directory's pairs are kept
    // until the summary has been printed and --strict has had its say.
    std::vector<ChannelPair> pairs;
    ZipSink zip{{}, request.zip_names_utf8, fixed_timestamp.value_or(timestamp_of_guide(builder.earliest_start()))};
    ToJtvSummary summary;
    const bool built = kind == OutputKind::zip ? builder.finish(add_pair_to_zip, &zip, summary)
                                               : builder.finish(keep_pair, &pairs, summary);
    if (!built) {
        print_error(kind == OutputKind::zip ? XmltvMessage::zip_failed : XmltvMessage::conversion_failed);
        return kXmltvExitFailure;
    }
    if (!request.quiet) print_summary(summary, options.charset);
    if (request.strict && summary.anything_dropped_or_changed()) {
        print_error(XmltvMessage::strict_refused);
        return kXmltvExitFailure;
    }

    OutputResult result;
    std::string left_at;
    if (kind == OutputKind::zip) {
        std::string archive;
        if (!zip.zip.finish(archive)) {
            print_error(XmltvMessage::zip_failed);
            return kXmltvExitFailure;
        }
        result = write_file_whole(request.output, archive);
    } else {
        result = write_directory_whole(request.output, pairs, left_at);
    }
    switch (result) {
        case OutputResult::written: return 0;
        case OutputResult::old_left: print_error(XmltvMessage::old_output_left, {left_at}); return 0;
        case OutputResult::directory_not_ours:
            print_error(XmltvMessage::output_directory_not_ours, {request.output});
            return kXmltvExitFailure;
        case OutputResult::unwritable: break;
    }
    print_error(XmltvMessage::output_unwritable, {request.output});
    return kXmltvExitFailure;
}

}  // namespace

int run_xmltv_front_end(const std::vector<std::string>& arguments) {
    const ParsedCommand parsed = parse_command_line(arguments);
    switch (parsed.kind) {
        case CommandKind::help: platform::write_standard_output(xmltv_message(XmltvMessage::help)); return 0;
        case CommandKind::version: platform::write_standard_output(xmltv_message(XmltvMessage::version)); return 0;
        case CommandKind::to_jtv: return run_to_jtv(parsed.request);
        case CommandKind::usage_error: break;
    }
    print_error(parsed.error, {parsed.subject});
    print_error(XmltvMessage::usage_hint);
    return kXmltvExitUsage;
}

}  // namespace skedmill
