#include "bridge/to_xmltv.hpp"

#include <algorithm>

#include "xmltv/xmltv_writer.hpp"

namespace skedmill {
namespace {

std::string channel_id(const ToXmltvOptions& options, std::string_view name) {
    std::string id = options.id_prefix;
    id += name;
    id += options.id_suffix;
    return id;
}

enum class EntryKind : std::uint8_t { programme, gap, untitled };

// An entry placed on the time line. Its title, escaped for XML, is
// titles.substr(title_at, title_size) of the channel's titles.
struct Entry {
    FILETIME utc;
    char start[kXmltvTimeSize];  // as written
    std::size_t title_at;
    std::size_t title_size;
    EntryKind kind;
};

bool is_blank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Writes the start: its zone's clock, or UTC when that offset cannot be
// written. False when neither can.
bool write_start(const ZonedInstant& instant, RecentDay& recent, char* text) {
    return write_xmltv_time(XmltvStamp{instant.wall_clock, instant.offset_seconds}, recent, text) ||
           write_xmltv_time(XmltvStamp{instant.utc, 0}, recent, text);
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
                entries[kept - 1] = entries[i];
            }
            continue;
        }
        if (kept != i) entries[kept] = entries[i];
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
    std::string titles;  // every entry's title, escaped, one after another
    std::string decoded;
    RecentDay recent;  // the records mostly come in order, many to a day
    for (const GuideRecord& record : records) {
        ZonedInstant instant{};
        Entry entry{0, {}, 0, 0, EntryKind::programme};
        if (!wall_clock_to_instant(options.zone, record.start - record.start % kTicksPerSecond, instant) ||
            !write_start(instant, recent, entry.start)) {
            ++summary.bad_start;
            continue;
        }
        entry.utc = instant.utc;
        summary.repeated_times += instant.repeated ? 1 : 0;
        summary.skipped_times += instant.skipped ? 1 : 0;

        std::string_view title = record.title;
        const bool utf8 = is_multibyte_utf8(title);
        summary.utf8_titles += utf8 ? 1 : 0;
        // A title in the code page is decoded and escaped in one step, unless
        // it is to be compared with the gap title.
        const bool in_page = !utf8 && !options.gap_title;
        if (!utf8 && !in_page) {
            decoded.clear();
            append_decoded(title, options.charset, decoded);
            title = decoded;
        }
        if (options.gap_title && title == *options.gap_title) {
            entry.kind = EntryKind::gap;
        } else {
            std::uint32_t dropped = 0;
            entry.title_at = titles.size();
            if (in_page) {
                append_xml_escaped_from(title, options.charset, titles, dropped);
            } else {
                append_xml_escaped(title, titles, dropped);
            }
            entry.title_size = titles.size() - entry.title_at;
            if (is_blank(std::string_view(titles).substr(entry.title_at))) {
                entry.kind = EntryKind::untitled;
                titles.resize(entry.title_at);
                entry.title_size = 0;
            } else {
                summary.dropped_characters += dropped;
            }
        }
        entries.push_back(entry);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.utc < b.utc; });
    summary.same_start += drop_same_instants(entries);

    // The characters the id cannot carry were counted with its <channel>.
    std::string id;
    std::uint32_t counted_in_the_channel = 0;
    append_xml_escaped(channel_id(options, name), id, counted_in_the_channel);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.kind != EntryKind::programme) {
            ++(entry.kind == EntryKind::gap ? summary.gap_entries : summary.untitled);
            continue;
        }
        const std::string_view stop =
            i + 1 < entries.size() ? std::string_view(entries[i + 1].start, kXmltvTimeSize) : std::string_view();
        append_written_programme(id, {entry.start, kXmltvTimeSize}, stop,
                                 std::string_view(titles).substr(entry.title_at, entry.title_size), out);
        ++summary.programmes;
    }
}

void append_xmltv_end(std::string& out) { append_xmltv_footer(out); }

}  // namespace skedmill
