#include "bridge/to_xmltv.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "xmltv/xmltv_writer.hpp"

namespace skedmill {
namespace {

std::string channel_id(const ToXmltvOptions& options, std::string_view name) {
    std::string id = options.id_prefix;
    id += name;
    id += options.id_suffix;
    return id;
}

enum class EntryKind : std::uint8_t { programme, gap, untitled, title_unread };

// An entry placed on the time line. Its title, escaped for XML, is
// titles.substr(title_at, title_size) of the channel's titles.
struct Entry {
    FILETIME utc;
    char start[kXmltvTimeSize];  // as written
    std::size_t title_at;
    std::size_t title_size;
    EntryKind kind;
};

// Writes the start: its zone's clock, or UTC when that offset cannot be
// written. False when neither can.
bool write_start(const ZonedInstant& instant, XmltvTimeCache& recent, char* text) {
    return write_xmltv_time(XmltvStamp{instant.wall_clock, instant.offset_seconds}, recent, text) ||
           write_xmltv_time(XmltvStamp{instant.utc, 0}, recent, text);
}

// A channel's titles, escaped, one after another: the first `size` bytes of
// `bytes`, which holds `capacity`, made without zeroing and grown by
// make_room, so that a title of a single-byte page is written in place
// (write_xml_escaped_from needs kMaxEscapedFromSize bytes a byte of room).
// Records may share a title record, so the escaped titles of a channel are
// not bounded by its program data file: every size is checked, and a
// channel that would not fit is refused rather than written past its room.
struct ChannelTitles {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
    std::size_t size = 0;

    // Room for `count` more bytes; false when it cannot be had.
    bool make_room(std::size_t count) {
        if (capacity - size >= count) return true;
        if (count > SIZE_MAX - size) return false;
        const std::size_t needed = size + count;
        const std::size_t grown = capacity > SIZE_MAX / 2 ? SIZE_MAX : 2 * capacity;
        const std::size_t new_capacity = grown > needed ? grown : needed;
        std::unique_ptr<char[]> more(new (std::nothrow) char[new_capacity]);
        if (more == nullptr) return false;
        if (size != 0) std::memcpy(more.get(), bytes.get(), size);
        bytes = std::move(more);
        capacity = new_capacity;
        return true;
    }
    char* end() { return bytes.get() + size; }
    std::string_view text(std::size_t at, std::size_t count) const { return {bytes.get() + at, count}; }
};

// The room first made for a channel's titles, in bytes of the records'
// titles (kMaxEscapedFromSize bytes each): enough for any guide that does
// not share long titles among many records, which then grows it.
constexpr std::size_t kFirstTitleRoom = 1u << 16;

// A title as written: where its text is in the channel's titles, and what
// it counts for each record that has it.
struct WrittenTitle {
    std::size_t at;  // its text: titles.text(at, written_size)
    std::size_t written_size;
    std::uint64_t dropped;  // characters XML cannot carry, and bytes the page has no character for
    EntryKind kind;
    bool utf8;  // taken as UTF-8
};

struct TitleScratch {
    std::string decoded;
    std::string escaped;
};

// Writes `title` (a record's bytes) at the end of `titles`: decoded and
// escaped, or nothing when it is the gap title or blank once written. False
// when `titles` cannot grow to hold it.
bool write_title(const ToXmltvOptions& options, std::string_view title, ChannelTitles& titles,
                 TitleScratch& scratch, WrittenTitle& written) {
    written = WrittenTitle{titles.size, 0, 0, EntryKind::programme, false};
    written.utf8 = is_multibyte_utf8(title);
    // A title in a single-byte page is decoded and escaped in one step,
    // unless it is to be compared with the gap title.
    const bool in_page = !written.utf8 && !options.gap_title && options.charset != CodePage::utf_8;
    if (!written.utf8 && !in_page) {
        scratch.decoded.clear();
        if (options.charset == CodePage::utf_8) {
            // A byte of no well-formed sequence has no character in UTF-8 either.
            written.dropped += append_utf8_or_replacement(title, scratch.decoded);
        } else {
            append_decoded(title, options.charset, scratch.decoded);
            written.dropped += bytes_without_character(title, options.charset);  // as the one step counts them
        }
        title = scratch.decoded;
    }
    if (options.gap_title && title == *options.gap_title) {
        written.kind = EntryKind::gap;
        return true;
    }
    if (in_page) {
        if (title.size() > SIZE_MAX / kMaxEscapedFromSize || !titles.make_room(kMaxEscapedFromSize * title.size())) {
            return false;
        }
        titles.size = static_cast<std::size_t>(
            write_xml_escaped_from(title, options.charset, titles.end(), written.dropped) - titles.bytes.get());
    } else {
        scratch.escaped.clear();
        append_xml_escaped(title, scratch.escaped, written.dropped);
        if (!titles.make_room(scratch.escaped.size())) return false;
        if (!scratch.escaped.empty()) std::memcpy(titles.end(), scratch.escaped.data(), scratch.escaped.size());
        titles.size += scratch.escaped.size();
    }
    written.written_size = titles.size - written.at;
    if (is_white_space_only(titles.text(written.at, written.written_size))) {
        written.kind = EntryKind::untitled;
        titles.size = written.at;
        written.written_size = 0;
    }
    return true;
}

// Drops every entry at the same instant as the one before it (sorted),
// keeping the first; a programme takes the place of an entry that only ends
// one, and any entry that of a record without its title. Returns how many
// were dropped, those without their titles aside (their reader counted them).
std::uint32_t drop_same_instants(std::vector<Entry>& entries) {
    std::uint32_t dropped = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (kept != 0 && entries[kept - 1].utc == entries[i].utc) {
            Entry& before = entries[kept - 1];
            const bool replaces = (before.kind != EntryKind::programme && entries[i].kind == EntryKind::programme) ||
                                  (before.kind == EntryKind::title_unread && entries[i].kind != EntryKind::title_unread);
            const Entry& dropped_entry = replaces ? before : entries[i];
            dropped += dropped_entry.kind == EntryKind::title_unread ? 0 : 1;
            if (replaces) before = entries[i];
            continue;
        }
        if (kept != i) entries[kept] = entries[i];
        ++kept;
    }
    entries.resize(kept);
    return dropped;
}

}  // namespace

void append_written_channel_id(const ToXmltvOptions& options, std::string_view name, std::string& out) {
    std::uint64_t dropped = 0;  // counted with the channel's <channel>
    // Escaped whole: a character may begin in the prefix and end in the name.
    const bool bare = options.id_prefix.empty() && options.id_suffix.empty();
    append_xml_escaped(bare ? name : std::string_view(channel_id(options, name)), out, dropped);
}

void append_xmltv_start(const ToXmltvOptions& options, std::string& out, ToXmltvSummary& summary) {
    append_xmltv_header(options.generator_version, out, summary.dropped_characters);
}

void append_channel_of(const ToXmltvOptions& options, std::string_view name, std::string& out,
                       ToXmltvSummary& summary) {
    append_xmltv_channel(channel_id(options, name), name, out, summary.dropped_characters);
    ++summary.channels;
}

namespace {

bool write_programmes_of(const ToXmltvOptions& options, std::string_view name,
                         const std::vector<GuideRecord>& records, XmltvText& out, ToXmltvSummary& summary) {
    std::vector<Entry> entries;
    entries.reserve(records.size());
    std::uint64_t title_bytes = 0;
    for (const GuideRecord& record : records) title_bytes += record.title.size();
    ChannelTitles titles;
    if (!titles.make_room(kMaxEscapedFromSize * (title_bytes < kFirstTitleRoom ? title_bytes : kFirstTitleRoom))) {
        return false;
    }
    TitleScratch scratch;
    XmltvTimeCache recent;  // the records mostly come in order, many to a day
    // Counted here and added to the summary at the end (the writes into the
    // titles might alias it otherwise).
    ToXmltvSummary counts;
    for (const GuideRecord& record : records) {
        ZonedInstant instant{};
        Entry& entry = entries.emplace_back();
        if (!wall_clock_to_instant(options.zone, record.start - record.start % kTicksPerSecond, instant) ||
            !write_start(instant, recent, entry.start)) {
            entries.pop_back();
            counts.bad_start += record.title_unread ? 0 : 1;  // the caller counted those
            continue;
        }
        entry.utc = instant.utc;
        // Counted for every entry: the time of one without its title may be a stop.
        counts.repeated_times += instant.repeated ? 1 : 0;
        counts.skipped_times += instant.skipped ? 1 : 0;
        if (record.title_unread) {
            entry.kind = EntryKind::title_unread;
            entry.title_at = 0;
            entry.title_size = 0;
            continue;
        }

        WrittenTitle title;
        if (!write_title(options, record.title, titles, scratch, title)) return false;
        counts.utf8_titles += title.utf8 ? 1 : 0;
        entry.kind = title.kind;
        entry.title_at = title.at;
        entry.title_size = title.written_size;
        counts.dropped_characters += title.kind == EntryKind::programme ? title.dropped : 0;
    }
    summary.bad_start += counts.bad_start;
    summary.repeated_times += counts.repeated_times;
    summary.skipped_times += counts.skipped_times;
    summary.utf8_titles += counts.utf8_titles;
    summary.dropped_characters += counts.dropped_characters;
    // The records mostly come in order already.
    const auto earlier = [](const Entry& a, const Entry& b) { return a.utc < b.utc; };
    if (!std::is_sorted(entries.begin(), entries.end(), earlier)) std::stable_sort(entries.begin(), entries.end(), earlier);
    summary.same_start += drop_same_instants(entries);

    std::string id;
    append_written_channel_id(options, name, id);
    const std::string channel_text = programme_channel_text(id);
    // Every programme written into room made at once, for every entry as a
    // programme with a stop (each entry's title is its own in `titles`).
    const std::uint64_t room =
        std::uint64_t{entries.size()} * programme_size(channel_text.size(), true, 0) + titles.size;
    if (room > SIZE_MAX - out.size) return false;
    char* const first = out.room(static_cast<std::size_t>(room));
    char* next = first;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        if (entry.kind == EntryKind::gap) ++summary.gap_entries;
        if (entry.kind == EntryKind::untitled) ++summary.untitled;
        if (entry.kind != EntryKind::programme) continue;
        const char* const stop = i + 1 < entries.size() ? entries[i + 1].start : nullptr;
        next = write_programme(next, channel_text, entry.start, stop, titles.text(entry.title_at, entry.title_size));
        ++summary.programmes;
    }
    out.size += static_cast<std::size_t>(next - first);
    return true;
}

}  // namespace

bool append_programmes_of(const ToXmltvOptions& options, std::string_view name,
                          const std::vector<GuideRecord>& records, XmltvText& out, ToXmltvSummary& summary) {
    // Nothing of the channel is kept when it does not fit (the summary's
    // counts are added only at its end).
    const std::size_t size = out.size;
    ToXmltvSummary counts = summary;
    bool written = false;
    try {
        written = write_programmes_of(options, name, records, out, counts);
    } catch (const std::bad_alloc&) {
    } catch (const std::length_error&) {
    }
    if (!written) {
        out.size = size;
        return false;
    }
    summary = counts;
    return true;
}

bool append_programmes_of(const ToXmltvOptions& options, std::string_view name,
                          const std::vector<GuideRecord>& records, std::string& out, ToXmltvSummary& summary) {
    XmltvText text;
    if (!append_programmes_of(options, name, records, text, summary)) return false;
    out += text.text();
    return true;
}

void append_xmltv_end(std::string& out) { append_xmltv_footer(out); }

}  // namespace skedmill
