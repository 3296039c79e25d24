#include "bridge/to_xmltv.hpp"

#include <algorithm>

#include "xmltv/xmltv_writer.hpp"

namespace skedmill {
namespace {

// True when `text` is well-formed UTF-8 holding at least one multi-byte
// sequence. (The same test is to be shared from codepages/code_pages.hpp as
// is_multibyte_utf8; this stays private until then.)
bool reads_as_utf8(std::string_view text) {
    bool multibyte = false;
    while (!text.empty()) {
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(text, code_point);
        if (length == 0) return false;
        multibyte = multibyte || length > 1;
        text.remove_prefix(length);
    }
    return multibyte;
}

std::string channel_id(const ToXmltvOptions& options, std::string_view name) {
    std::string id = options.id_prefix;
    id += name;
    id += options.id_suffix;
    return id;
}

enum class EntryKind : std::uint8_t { programme, gap, untitled };

// An entry placed on the time line.
struct Entry {
    FILETIME utc;
    XmltvStamp stamp;
    std::string title;  // UTF-8 that XML can carry
    EntryKind kind;
};

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// The stamp a start is written with: its zone's clock, or UTC when that
// offset cannot be written. False when neither can.
bool stamp_of(const ZonedInstant& instant, XmltvStamp& stamp) {
    std::string probe;
    stamp = XmltvStamp{instant.wall_clock, instant.offset_seconds};
    if (append_xmltv_time(stamp, probe)) return true;
    stamp = XmltvStamp{instant.utc, 0};
    return append_xmltv_time(stamp, probe);
}

// Drops every entry at the same instant as the one before it (sorted),
// keeping the first; a programme takes the place of an entry that only ends
// one. Returns how many were dropped.
std::uint32_t drop_same_instants(std::vector<Entry>& entries) {
    std::uint32_t dropped = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept != 0 && entries[kept - 1].utc == entries[i].utc) {
            ++dropped;
            if (entries[kept - 1].kind != EntryKind::programme && entries[i].kind == EntryKind::programme) {
                entries[kept - 1] = std::move(entries[i]);
            }
            continue;
        }
        if (kept != i) entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
    return dropped;
}

}  // namespace

void append_xmltv_start(const ToXmltvOptions& options, std::string& out, ToXmltvSummary& summary) {
    append_xmltv_header(options.generator_version, out, summary.dropped_characters);
}

void append_channel_of(const ToXmltvOptions& options, std::string_view name, std::string& out,
                       ToXmltvSummary& summary) {
    append_xmltv_channel(channel_id(options, name), name, out, summary.dropped_characters);
    ++summary.channels;
}

void append_programmes_of(const ToXmltvOptions& options, std::string_view name,
                          const std::vector<GuideRecord>& records, std::string& out, ToXmltvSummary& summary) {
    std::vector<Entry> entries;
    entries.reserve(records.size());
    std::string decoded;
    for (const GuideRecord& record : records) {
        ZonedInstant instant{};
        Entry entry{0, {}, {}, EntryKind::programme};
        if (!wall_clock_to_instant(options.zone, record.start - record.start % kTicksPerSecond, instant) ||
            !stamp_of(instant, entry.stamp)) {
            ++summary.bad_start;
            continue;
        }
        entry.utc = instant.utc;
        summary.repeated_times += instant.repeated ? 1 : 0;
        summary.skipped_times += instant.skipped ? 1 : 0;

        decoded.clear();
        if (reads_as_utf8(record.title)) {
            ++summary.utf8_titles;
            decoded = record.title;
        } else {
            append_decoded(record.title, options.charset, decoded);
        }
        if (options.gap_title && decoded == *options.gap_title) {
            entry.kind = EntryKind::gap;
        } else {
            std::uint32_t dropped = 0;
            append_xml_characters(decoded, entry.title, dropped);
            if (is_blank(entry.title)) {
                entry.kind = EntryKind::untitled;
            } else {
                summary.dropped_characters += dropped;
            }
        }
        entries.push_back(std::move(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.utc < b.utc; });
    summary.same_start += drop_same_instants(entries);

    std::string id;
    std::uint32_t counted_in_the_channel = 0;
    append_xml_characters(channel_id(options, name), id, counted_in_the_channel);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.kind != EntryKind::programme) {
            ++(entry.kind == EntryKind::gap ? summary.gap_entries : summary.untitled);
            continue;
        }
        const XmltvStamp* stop = i + 1 < entries.size() ? &entries[i + 1].stamp : nullptr;
        append_xmltv_programme(id, entry.stamp, stop, entry.title, out, summary.dropped_characters);
        ++summary.programmes;
    }
}

void append_xmltv_end(std::string& out) { append_xmltv_footer(out); }

}  // namespace skedmill
