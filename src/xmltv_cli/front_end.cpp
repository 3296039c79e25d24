#include "xmltv_cli/front_end.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "bridge/to_jtv.hpp"
#include "bridge/to_xmltv.hpp"
#include "formats/field_pair.hpp"
#include "codepages/code_pages.hpp"
#include "platform/ascii.hpp"
#include "platform/files.hpp"
#include "platform/zones.hpp"
#include "xmltv/gzip_writer.hpp"
#include "xmltv/xmltv_reader.hpp"
#include "xmltv_cli/command_line.hpp"
#include "xmltv_cli/guide_inputs.hpp"
#include "xmltv_cli/messages.hpp"
#include "xmltv_cli/output.hpp"
#include "zip/zip_writer.hpp"

namespace skedmill {
namespace {

constexpr std::size_t kInputBlock = 64 * 1024;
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
    // Each field in decimal, zero-padded to its width (a year past 9999 takes five digits).
    std::string text;
    const auto put = [&text](unsigned value, std::size_t width, char after) {
        char digits[10];
        const auto count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
        if (count < width) text.append(width - count, '0');
        text.append(digits, count);
        if (after != '\0') text += after;
    };
    put(time.year, 4, '-');
    put(time.month, 2, '-');
    put(time.day, 2, ' ');
    put(time.hour, 2, ':');
    put(time.minute, 2, '\0');
    return text;
}

std::int32_t system_offset_at(const void*, FILETIME utc) {
    return platform::system_zone_offset(static_cast<std::int64_t>(utc / kTicksPerSecond) - kUnixEpochSeconds);
}

std::int32_t local_offset_at(const void*, FILETIME utc) {
    return platform::local_zone_offset(static_cast<std::int64_t>(utc / kTicksPerSecond) - kUnixEpochSeconds);
}

// An output that no file may take the place of: a device or a pipe, or the
// file that one of this run's standard streams is (/dev/stdout while
// standard output goes to a file: the rename would replace the link and
// leave that file empty). True after printing why.
bool output_refused(const std::string& output) {
    if (is_special_file(output)) {
        print_error(XmltvMessage::output_not_a_file, {output});
        return true;
    }
    if (platform::is_standard_stream(output)) {
        print_error(XmltvMessage::output_is_a_standard_stream, {output});
        return true;
    }
    return false;
}

// Says that `output` could not be written, with the system's reason when it gave one.
void print_unwritable(const std::string& output, const std::string& reason) {
    if (reason.empty()) {
        print_error(XmltvMessage::output_unwritable, {output});
    } else {
        print_error(XmltvMessage::output_unwritable_because, {output, reason});
    }
}

// The exit status of a run that put its output in place (or found it could
// not), after printing what went wrong.
int exit_status_of(OutputResult result, const std::string& output, const std::string& left_at,
                   const std::string& reason) {
    switch (result) {
        case OutputResult::written: return 0;
        case OutputResult::old_left: print_error(XmltvMessage::old_output_left, {left_at}); return 0;
        case OutputResult::directory_not_ours:
            print_error(XmltvMessage::output_directory_not_ours, {output});
            return kXmltvExitFailure;
        case OutputResult::directory_is_link:
            print_error(XmltvMessage::output_directory_link, {output});
            return kXmltvExitFailure;
        case OutputResult::unwritable: break;
    }
    print_unwritable(output, reason);
    return kXmltvExitFailure;
}

// --tz: a fixed offset on every platform, else a zone of the system. False
// after printing why.
bool select_zone(const std::string& name, TargetZone& zone) {
    zone.keep_written_wall_clock = false;
    if (parse_fixed_offset(name, zone.fixed_offset_seconds)) return true;
    switch (platform::select_system_zone(name)) {
        case platform::ZoneSelection::selected: zone.offset_at = system_offset_at; return true;
        case platform::ZoneSelection::unknown: print_error(XmltvMessage::unknown_zone, {name}); return false;
        case platform::ZoneSelection::leap_seconds: print_error(XmltvMessage::leap_second_zone, {name}); return false;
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

// The progress line, ended with a line feed when it was shown: at the end of
// the reading, or when an exception (memory run out) leaves it, so that the
// line said then starts a line of its own.
struct ProgressLine {
    bool shown = false;
    void end() {
        if (shown) platform::write_standard_error("\n");
        shown = false;
    }
    ~ProgressLine() { end(); }
};

// Reads the whole input into the reader, with a progress line on a terminal.
// False after printing why.
bool read_input(const ToJtvRequest& request, const std::string& shown_name, XmltvReader& reader) {
    platform::File input = request.input == "-" ? platform::standard_input() : platform::open_for_reading(request.input);
    if (!input.is_open()) {
        print_error(XmltvMessage::input_unopenable, {shown_name});
        return false;
    }
    const bool show_progress = !request.quiet && platform::standard_error_is_terminal();
    ProgressLine progress;
    std::uint64_t total = 0;
    bool read_failed = false;
    bool fed = true;
    while (fed) {
        // Read straight into the parser's buffer (or the inflater's input).
        std::uint8_t* block = reader.buffer_for_input(kInputBlock);
        if (block == nullptr) {
            fed = false;
            break;
        }
        const std::int64_t got = platform::read_some(input, block, kInputBlock);
        if (got < 0) read_failed = true;
        if (got <= 0) break;
        fed = reader.feed_buffer(static_cast<std::size_t>(got));
        const std::uint64_t before = total;
        total += static_cast<std::uint64_t>(got);
        if (show_progress && total >= kProgressFrom && total / kMebibyte != before / kMebibyte) {
            platform::write_standard_error(xmltv_message(XmltvMessage::progress, {number(total / kMebibyte)}));
            progress.shown = true;
        }
    }
    progress.end();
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
        if (channel.gaps_no_room) {
            print_error(XmltvMessage::channel_gaps_no_room, {channel.name, number(channel.gaps_no_room)});
        }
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
        platform::write_standard_error(xmltv_error_line(line));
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
    bool full = false;  // a pair was refused: the archive holds no more entries
};

// Adds NAME.ndx and NAME.pdt of a pair; the pairs come in name order.
bool add_pair_to_zip(void* context, const ChannelPair& pair) {
    auto& sink = *static_cast<ZipSink*>(context);
    const auto files = files_of(pair);
    // Both halves or neither.
    if (kMaxZipEntries - sink.zip.entry_count() < std::size(files)) {
        sink.full = true;
        return false;
    }
    for (const GuideFile& file : files) {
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
    // Said before the input is read.
    if (output_refused(request.output)) return kXmltvExitFailure;
    const OutputResult in_the_way = check_output_target(request.output, kind == OutputKind::directory);
    if (in_the_way != OutputResult::written) return exit_status_of(in_the_way, request.output, {}, {});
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
        print_error(kind == OutputKind::directory ? XmltvMessage::conversion_failed
                    : zip.full                    ? XmltvMessage::zip_full
                                                  : XmltvMessage::zip_failed);
        return kXmltvExitFailure;
    }
    if (!request.quiet) print_summary(summary, options.charset);
    if (request.strict && summary.anything_dropped_or_changed()) {
        print_error(XmltvMessage::strict_refused);
        return kXmltvExitFailure;
    }

    OutputResult result;
    std::string left_at;
    std::string reason;
    if (kind == OutputKind::zip) {
        std::vector<std::string> archive;
        if (!zip.zip.finish(archive)) {
            print_error(XmltvMessage::zip_failed);
            return kXmltvExitFailure;
        }
        result = write_file_whole(request.output, archive, reason);
    } else {
        result = write_directory_whole(request.output, pairs, left_at, reason);
    }
    return exit_status_of(result, request.output, left_at, reason);
}

// XMLTV text is handed on in blocks of about this size.
constexpr std::size_t kOutputBlock = 256 * 1024;

bool ends_with_gz(const std::string& name) {
    return name.size() >= 3 && platform::equals_ignoring_ascii_case(std::string_view(name).substr(name.size() - 3), ".gz");
}

// Where to-xmltv's document goes: a file put in place whole, or standard
// output (in blocks, or held to the end under --strict, where nothing may
// come out of a refused run), gzipped on the way when asked.
struct XmltvSink {
    bool to_standard_output = false;
    bool hold = false;
    bool gzip = false;
    PendingFile file;
    GzipWriter compressor;
    std::string bytes;  // compressed or held bytes not yet written
    bool standard_output_failed = false;
    bool compression_failed = false;  // zlib refused (no memory); else a failure is the write's

    // Takes `text` (emptied) and writes what is due; false on a failure.
    bool take(XmltvText& text, bool last) {
        if (!last && text.size < kOutputBlock) return true;
        const bool written = take_text(text.text(), last);
        text.size = 0;
        return written;
    }

    // Writes `text`, or compresses or holds it, as the sink does.
    bool take_text(std::string_view text, bool last) {
        if (!gzip && !hold) {  // plain text written as it comes: no copy
            if (!to_standard_output) return file.write(text);
            return write_out(text);
        }
        if (gzip) {
            compression_failed = !compressor.append(text, bytes) || (last && !compressor.finish(bytes));
            if (compression_failed) return false;
        } else {
            bytes += text;
        }
        if (hold && !last) return true;
        if (to_standard_output) {
            if (!hold && !write_out(bytes)) return false;
        } else if (!file.write(bytes)) {
            return false;
        }
        if (!hold) bytes.clear();
        return true;
    }

    bool write_out(std::string_view text) {
        standard_output_failed = !platform::write_standard_output(text);
        return !standard_output_failed;
    }
};

// Counts of what to-xmltv left out or had to recover, over all guides.
struct GuideTotals {
    std::uint64_t unreadable_records = 0;
    std::uint64_t recovered_guides = 0;  // index cut short, wrapped offsets, 32-bit index
};

// Records read whole but skipped (a record may have more than one fault).
std::uint64_t skipped_records(const FieldPair& pair) { return pair.records_read - pair.records.size(); }

void report_guide(const FieldPair& pair, const std::string& channel) {
    if (pair.index_cut_short) {
        print_error(XmltvMessage::guide_cut_short, {channel, number(pair.records_read), number(pair.declared_count)});
    }
    if (!pair.faults.empty()) {
        print_error(XmltvMessage::guide_faults,
                    {channel, number(skipped_records(pair)), number(pair.invalid_start_times),
                     number(pair.titles_past_end), number(pair.offsets_off_the_titles)});
    }
    if (pair.wrapped_offsets) print_error(XmltvMessage::guide_wrapped, {channel});
    if (pair.index_32bit) print_error(XmltvMessage::guide_32bit, {channel});
}

std::string half_missing(GuideHalf half) {
    return xmltv_message(half == GuideHalf::index ? XmltvMessage::half_program_data : XmltvMessage::half_index);
}

// Opens every input; false after printing why. With `print_ambiguous`, the
// names that have more than one index or program data file are said on
// standard error as each input is opened (check lists them in its report).
bool find_guides(const ToJtvRequest& request, GuideInputs& inputs, bool print_ambiguous) {
    std::optional<CodePage> forced;
    if (request.zip_names) forced = code_page_named(*request.zip_names);
    for (const std::string& input : request.inputs) {
        const std::size_t ambiguous_before = inputs.ambiguous().size();
        if (!inputs.add(input, forced)) return false;
        if (!print_ambiguous) continue;
        for (std::size_t i = ambiguous_before; i < inputs.ambiguous().size(); ++i) {
            print_error(XmltvMessage::ambiguous_name, {inputs.ambiguous()[i]});
        }
    }
    return true;
}

int run_to_xmltv(const ToJtvRequest& request) {
    // A document named like a guide file would be taken for one of a pair,
    // or replace one (a lone half of the input is read by nobody).
    if (has_guide_extension(request.output)) {
        print_error(XmltvMessage::xmltv_output_like_a_guide_file, {request.output});
        print_error(XmltvMessage::usage_hint);
        return kXmltvExitUsage;
    }
    ToXmltvOptions options;
    const std::optional<CodePage> charset = code_page_named(request.charset);
    if (!charset) {
        print_error(XmltvMessage::unknown_charset, {request.charset});
        return kXmltvExitFailure;
    }
    options.charset = *charset;
    if (request.zone) {
        if (!select_zone(*request.zone, options.zone)) return kXmltvExitFailure;
    } else {
        options.zone.keep_written_wall_clock = false;
        options.zone.offset_at = local_offset_at;
    }
    options.gap_title = request.gap_title;
    options.id_prefix = request.id_prefix;
    options.id_suffix = request.id_suffix;
    const std::string version = xmltv_message(XmltvMessage::version);
    options.generator_version = version.substr(version.find(' ') + 1, version.size() - version.find(' ') - 2);

    GuideInputs inputs;
    if (!find_guides(request, inputs, true)) return kXmltvExitFailure;
    // One channel per id: a second guide of the same name, or of a name
    // that differs only in what an id cannot carry, would repeat one. Of
    // the guides of one id, the first in name order is read.
    const std::vector<GuideSource>& found = inputs.guides();
    std::string id_bytes;  // every guide's id, one after another
    struct IdOf {
        std::size_t at, size, guide;
    };
    std::vector<IdOf> ids;
    ids.reserve(found.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const std::size_t at = id_bytes.size();
        append_written_channel_id(options, found[i].channel, id_bytes);
        ids.push_back({at, id_bytes.size() - at, i});
    }
    const auto id = [&](const IdOf& of) { return std::string_view(id_bytes).substr(of.at, of.size); };
    std::stable_sort(ids.begin(), ids.end(), [&](const IdOf& a, const IdOf& b) { return id(a) < id(b); });
    std::vector<bool> repeated(found.size(), false);
    for (std::size_t k = 1; k < ids.size(); ++k) repeated[ids[k].guide] = id(ids[k]) == id(ids[k - 1]);
    std::vector<const GuideSource*> guides;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const GuideSource& guide = found[i];
        if (repeated[i]) {
            if (!request.quiet) print_error(XmltvMessage::channel_repeated, {guide.shown, guide.channel});
            continue;
        }
        guides.push_back(&guide);
    }

    XmltvSink sink;
    sink.to_standard_output = request.output == "-";
    sink.hold = sink.to_standard_output && request.strict;
    sink.gzip = request.gzip || (!sink.to_standard_output && ends_with_gz(request.output));
    if (!sink.to_standard_output && output_refused(request.output)) return kXmltvExitFailure;
    // The document would take the place of a guide it is made from (read
    // whole before the rename, so the run would succeed and the guide be gone).
    if (!sink.to_standard_output) {
        bool an_input = false;
        for (const std::string& input : request.inputs) {
            an_input = an_input || platform::same_file(request.output, input);
        }
        for (const GuideSource& guide : inputs.guides()) {
            an_input = an_input || (!guide.in_zip && (platform::same_file(request.output, guide.index_path) ||
                                                      platform::same_file(request.output, guide.data_path)));
        }
        if (an_input) {
            print_error(XmltvMessage::output_is_an_input, {request.output});
            return kXmltvExitFailure;
        }
    }
    if (!sink.to_standard_output && !sink.file.open(request.output)) {
        print_unwritable(request.output, sink.file.failure_reason());
        return kXmltvExitFailure;
    }
    ToXmltvSummary summary;
    GuideTotals totals;
    std::string head;
    append_xmltv_start(options, head, summary);
    for (const GuideSource* guide : guides) append_channel_of(options, guide->channel, head, summary);
    XmltvText text;
    text.append(head);
    std::string index_file, program_data_file;
    FieldPair pair;
    std::vector<GuideRecord> records;
    bool written = sink.take(text, false);
    for (std::size_t i = 0; i < guides.size() && written; ++i) {
        if (!inputs.read(*guides[i], index_file, program_data_file)) return kXmltvExitFailure;
        read_field_pair(reinterpret_cast<const std::uint8_t*>(index_file.data()), index_file.size(),
                        reinterpret_cast<const std::uint8_t*>(program_data_file.data()), program_data_file.size(),
                        pair);
        if (!request.quiet) report_guide(pair, guides[i]->channel);
        totals.unreadable_records += skipped_records(pair);
        totals.recovered_guides += pair.index_cut_short || pair.wrapped_offsets || pair.index_32bit;
        records.clear();
        for (const FieldRecord& record : pair.records) records.push_back({record.start, record.title});
        // A record skipped for its title still ends the programme before it.
        for (const RecordFault& fault : pair.faults) {
            if (fault.kind != RecordFaultKind::invalid_start_time && fault.start < kFirstUnrepresentableStartTime) {
                records.push_back({fault.start, {}, true});
            }
        }
        if (!append_programmes_of(options, guides[i]->channel, records, text, summary)) {
            print_error(XmltvMessage::channel_too_large, {guides[i]->channel});
            return kXmltvExitFailure;
        }
        written = sink.take(text, false);
    }
    std::string end;
    append_xmltv_end(end);
    text.append(end);
    written = written && sink.take(text, true);
    if (!written) {
        if (sink.standard_output_failed || sink.compression_failed) {
            print_error(sink.standard_output_failed ? XmltvMessage::standard_output_unwritable : XmltvMessage::gzip_failed,
                        {request.output});
        } else {
            print_unwritable(request.output, sink.file.failure_reason());
        }
        return kXmltvExitFailure;
    }

    const std::uint64_t lone = inputs.lone_halves().size();
    const std::uint64_t ambiguous = inputs.ambiguous().size();
    if (!request.quiet) {
        for (const LoneHalfFound& half : inputs.lone_halves()) {
            print_error(XmltvMessage::lone_half, {half.shown, half_missing(half.half)});
        }
        print_error(XmltvMessage::xmltv_total, {number(summary.channels), number(summary.programmes)});
        if (summary.gap_entries + summary.untitled + summary.same_start + summary.bad_start != 0) {
            print_error(XmltvMessage::xmltv_not_written, {number(summary.gap_entries), number(summary.untitled),
                                                          number(summary.same_start), number(summary.bad_start)});
        }
        if (summary.repeated_times + summary.skipped_times != 0) {
            print_error(XmltvMessage::xmltv_times, {number(summary.repeated_times), number(summary.skipped_times)});
        }
        if (summary.utf8_titles != 0) print_error(XmltvMessage::xmltv_utf8_titles, {number(summary.utf8_titles)});
        if (summary.dropped_characters != 0) {
            print_error(XmltvMessage::xmltv_dropped_characters, {number(summary.dropped_characters)});
        }
        if (totals.unreadable_records + lone + ambiguous != 0) {
            std::string line = xmltv_message(XmltvMessage::xmltv_unreadable, {number(totals.unreadable_records), number(lone)});
            if (ambiguous != 0) line += xmltv_message(XmltvMessage::total_ambiguous_names, {number(ambiguous)});
            platform::write_standard_error(xmltv_error_line(line));
        }
    }
    // Gap entries are left out as asked; anything else left out, moved or
    // recovered is what --strict refuses.
    const bool anything = totals.unreadable_records + totals.recovered_guides + lone + ambiguous + summary.untitled +
                              summary.same_start + summary.bad_start + summary.repeated_times + summary.skipped_times +
                              summary.dropped_characters + (guides.size() != inputs.guides().size()) !=
                          0;
    if (request.strict && anything) {
        print_error(XmltvMessage::strict_refused_reading);
        return kXmltvExitFailure;
    }
    if (sink.to_standard_output) {
        if (!sink.hold || sink.write_out(sink.bytes)) return 0;
        print_error(XmltvMessage::standard_output_unwritable);
        return kXmltvExitFailure;
    }
    if (sink.file.commit()) return 0;
    print_unwritable(request.output, sink.file.failure_reason());
    return kXmltvExitFailure;
}

// What check says of one guide.
struct GuideCheck {
    std::string name;
    FieldPair pair;
    std::uint32_t utf8_titles = 0;
    std::uint32_t other_titles = 0;  // bytes past ASCII, not UTF-8
    bool read = false;               // false: its files could not be read
    bool any_record = false;         // pair.records is emptied once the line is made
};

XmltvMessage titles_guess(const GuideCheck& check) {
    if (check.utf8_titles != 0 && check.other_titles != 0) return XmltvMessage::titles_mixed;
    if (check.utf8_titles != 0) return XmltvMessage::titles_utf8;
    if (check.other_titles != 0) return XmltvMessage::titles_single_byte;
    return XmltvMessage::titles_ascii;
}

XmltvMessage header_word(HeaderVariant header) {
    switch (header) {
        case HeaderVariant::standard: return XmltvMessage::header_standard;
        case HeaderVariant::field_a0: return XmltvMessage::header_a0;
        case HeaderVariant::other: break;
    }
    return XmltvMessage::header_other;
}

std::string yes_no(bool value) { return xmltv_message(value ? XmltvMessage::word_yes : XmltvMessage::word_no); }

std::string start_or_none(bool any_record, FILETIME start) {
    return !any_record ? xmltv_message(XmltvMessage::no_start) : date_and_time(start);
}

// A JSON string, always well-formed UTF-8: quotes, backslash and control
// characters escaped; well-formed UTF-8 as it is; each other byte as U+FFFD
// (names of files and directories are bytes as the system gives them).
std::string json_string(std::string_view text) {
    std::string utf8;
    append_utf8_or_replacement(text, utf8);
    std::string out = "\"";
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned{byte});
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_start(bool any_record, FILETIME start) {
    return !any_record ? "null" : json_string(date_and_time(start));
}

std::string check_json(const std::vector<GuideCheck>& checks, const GuideInputs& inputs, std::uint64_t readable,
                       std::uint64_t records) {
    std::string out = "{\"guides\": [";
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const GuideCheck& c = checks[i];
        const FieldPair& p = c.pair;
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + json_string(c.name) + ", \"read\": " + (c.read ? "true" : "false") +
               ", \"records\": " + number(p.records_read) + ", \"declared\": " + number(p.declared_count) +
               ", \"first_start\": " + json_start(c.any_record, p.earliest_start) + ", \"last_start\": " +
               json_start(c.any_record, p.latest_start) + ", \"header\": " + json_string(xmltv_message(header_word(p.header))) +
               ", \"titles\": " + json_string(xmltv_message(titles_guess(c))) + ", \"utf8_titles\": " +
               number(c.utf8_titles) + ", \"other_titles\": " + number(c.other_titles) + ", \"shared_titles\": " +
               number(p.shared_titles) + ", \"out_of_order\": " + number(p.out_of_order) + ", \"repeated\": " +
               number(p.repeated) + ", \"invalid_start_times\": " + number(p.invalid_start_times) +
               ", \"titles_past_end\": " + number(p.titles_past_end) +
               ", \"offsets_off_the_titles\": " + number(p.offsets_off_the_titles) + ", \"index_cut_short\": " +
               (p.index_cut_short ? "true" : "false") + ", \"wrapped_offsets\": " +
               (p.wrapped_offsets ? "true" : "false") + ", \"index_32bit\": " + (p.index_32bit ? "true" : "false") +
               ", \"readable_as_written\": " + (c.read && is_readable_as_written(p) ? "true" : "false") + "}";
    }
    out += checks.empty() ? "],\n\"lone_halves\": [" : "\n],\n\"lone_halves\": [";
    const auto& lone = inputs.lone_halves();
    for (std::size_t i = 0; i < lone.size(); ++i) {
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + json_string(lone[i].shown) + ", \"missing\": " +
               json_string(lone[i].half == GuideHalf::index ? "pdt" : "ndx") + "}";
    }
    out += lone.empty() ? "],\n\"ambiguous\": [" : "\n],\n\"ambiguous\": [";
    const auto& ambiguous = inputs.ambiguous();
    for (std::size_t i = 0; i < ambiguous.size(); ++i) {
        out += i ? ",\n  " : "\n  ";
        out += "{\"name\": " + json_string(ambiguous[i]) + "}";
    }
    out += ambiguous.empty() ? "],\n" : "\n],\n";
    out += "\"totals\": {\"guides\": " + number(checks.size()) + ", \"readable_as_written\": " + number(readable) +
           ", \"records\": " + number(records) + ", \"lone_halves\": " + number(lone.size()) +
           ", \"ambiguous\": " + number(ambiguous.size()) + "}}\n";
    return out;
}

int run_check(const ToJtvRequest& request) {
    GuideInputs inputs;
    if (!find_guides(request, inputs, false)) return kXmltvExitFailure;
    std::vector<GuideCheck> checks;
    std::string index_file, program_data_file;
    std::uint64_t readable = 0, records = 0;
    std::string lines;
    for (const GuideSource& guide : inputs.guides()) {
        GuideCheck check;
        check.name = guide.shown;
        check.read = inputs.read(guide, index_file, program_data_file);
        if (check.read) {
            read_field_pair(reinterpret_cast<const std::uint8_t*>(index_file.data()), index_file.size(),
                            reinterpret_cast<const std::uint8_t*>(program_data_file.data()), program_data_file.size(),
                            check.pair);
        }
        FieldPair& p = check.pair;
        // A title of ASCII only is neither; else it is UTF-8 when it is from
        // its first byte past ASCII on (the ASCII before is well-formed). That
        // byte must lead a sequence, so without a continuation byte (10xxxxxx)
        // after it the title is not UTF-8: most titles in a page end there.
        for (const FieldRecord& record : p.records) {
            const std::string_view title = record.title;
            const std::size_t high = static_cast<std::size_t>(
                std::find_if(title.begin(), title.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }) -
                title.begin());
            if (high == title.size()) continue;
            const bool continued = high + 1 < title.size() && (static_cast<unsigned char>(title[high + 1]) & 0xC0) == 0x80;
            ++(continued && is_multibyte_utf8(title.substr(high)) ? check.utf8_titles : check.other_titles);
        }
        check.any_record = !p.records.empty();
        readable += check.read && is_readable_as_written(p);
        records += p.records.size();
        if (!check.read) {
            // Its fields are zeros that were never read, not an empty guide.
            lines += xmltv_message(XmltvMessage::check_unread, {check.name}) + "\n";
        } else {
            lines += xmltv_message(XmltvMessage::check_channel,
                                   {check.name, number(p.records_read), number(p.declared_count),
                                    start_or_none(check.any_record, p.earliest_start),
                                    start_or_none(check.any_record, p.latest_start), xmltv_message(header_word(p.header)),
                                    xmltv_message(titles_guess(check)), number(check.utf8_titles),
                                    number(check.other_titles), number(p.shared_titles), number(p.out_of_order),
                                    number(p.repeated), number(p.invalid_start_times), number(p.titles_past_end),
                                    number(p.offsets_off_the_titles), yes_no(p.wrapped_offsets),
                                    yes_no(p.index_32bit)}) +
                     "\n";
        }
        // Only what the JSON needs is kept: the records' titles point into the files.
        p.records.clear();
        p.records.shrink_to_fit();
        checks.push_back(std::move(check));
    }
    for (const LoneHalfFound& half : inputs.lone_halves()) {
        lines += xmltv_message(XmltvMessage::lone_half, {half.shown, half_missing(half.half)}) + "\n";
    }
    for (const std::string& name : inputs.ambiguous()) {
        lines += xmltv_message(XmltvMessage::ambiguous_name, {name}) + "\n";
    }
    lines += xmltv_message(XmltvMessage::check_total, {number(checks.size()), number(readable), number(records),
                                                       number(inputs.lone_halves().size())});
    // Counted only when there are any: the totals of other runs stay as they were.
    if (!inputs.ambiguous().empty()) {
        lines += xmltv_message(XmltvMessage::total_ambiguous_names, {number(inputs.ambiguous().size())});
    }
    lines += "\n";
    if (!platform::write_standard_output(request.json ? check_json(checks, inputs, readable, records) : lines)) {
        print_error(XmltvMessage::standard_output_unwritable);
        return kXmltvExitFailure;
    }
    const bool all_readable = readable == checks.size() && inputs.lone_halves().empty() && inputs.ambiguous().empty();
    return all_readable ? 0 : kXmltvExitFailure;
}

// The subcommand asked for, run.
int run_command(const std::vector<std::string>& arguments) {
    const ParsedCommand parsed = parse_command_line(arguments);
    switch (parsed.kind) {
        case CommandKind::help:
        case CommandKind::version:
            if (platform::write_standard_output(
                    xmltv_message(parsed.kind == CommandKind::help ? XmltvMessage::help : XmltvMessage::version))) {
                return 0;
            }
            print_error(XmltvMessage::standard_output_unwritable);
            return kXmltvExitFailure;
        case CommandKind::to_jtv: return run_to_jtv(parsed.request);
        case CommandKind::to_xmltv: return run_to_xmltv(parsed.request);
        case CommandKind::check: return run_check(parsed.request);
        case CommandKind::usage_error: break;
    }
    print_error(parsed.error, {parsed.subject});
    print_error(XmltvMessage::usage_hint);
    return kXmltvExitUsage;
}

}  // namespace

int run_xmltv_front_end(const std::vector<std::string>& arguments) {
    // Memory runs out in a conversion of a large guide (to-jtv holds every
    // channel's entries until the end): a line and exit status 1, not an
    // abort, and the unwinding removes a temporary output file.
    try {
        return run_command(arguments);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    print_error(XmltvMessage::out_of_memory);
    return kXmltvExitFailure;
}

}  // namespace skedmill
