// Writing XMLTV: the text of a document appended to a std::string piece by
// piece (the caller writes it out in blocks). Pure: no file, no system call.
//
// The document: the XML declaration (UTF-8), <!DOCTYPE tv SYSTEM
// "xmltv.dtd">, <tv generator-info-name="skedmill-xmltv VERSION">, the
// channels, the programmes, </tv>; one element to a line, nested ones
// indented by two blanks, every line ending in LF.
//
// Text and attribute values come in as UTF-8. What XML 1.0 cannot carry, or
// discourages, is dropped and counted, one for each character or stray byte:
// bytes that are not well-formed UTF-8, the control characters U+0000..U+001F
// (tab, LF and CR too: every value written is one line) and U+007F..U+009F,
// and U+FFFE and U+FFFF. &, <, > and " are written as entities.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "codepages/code_pages.hpp"
#include "formats/decimal.hpp"
#include "formats/start_time.hpp"

namespace skedmill {

// A time as XMLTV writes it: the wall clock and its offset from UTC.
struct XmltvStamp {
    FILETIME wall_clock;          // sub-second ticks are not written
    std::int32_t offset_seconds;  // east positive
};

// The length of "YYYYMMDDhhmmss +hhmm".
constexpr std::size_t kXmltvTimeSize = 20;

// Appends "YYYYMMDDhhmmss +hhmm". False, appending nothing, when the year is
// past 9999 or the wall clock at or past 2^63 ticks, or the offset is not a
// whole number of minutes within +-14:00.
bool append_xmltv_time(const XmltvStamp& time, std::string& out);

// The date and the zone of the times written last through it: a guide's
// starts come mostly in order, many to a day and all in one or two offsets,
// so the 8 digits of the date and the 6 characters of the offset are worked
// out when they change and copied otherwise.
struct XmltvTimeCache {
    std::uint32_t day = 0xFFFF'FFFF;  // days since 1601-01-01 of `date`; none yet
    char date[8] = {};                // "YYYYMMDD"
    bool has_zone = false;            // false: none yet
    std::int32_t offset_seconds = 0;  // of `zone`
    char zone[6] = {};                // " +hhmm"
};

// Makes `cache` hold the date and the offset of `time`. False when they
// cannot be written (append_xmltv_time); the cache stays valid either way.
bool prepare_xmltv_time(const XmltvStamp& time, XmltvTimeCache& cache);

// As append_xmltv_time, writing the kXmltvTimeSize characters to `text`
// (nothing when false), the date and the offset taken from `cache` when
// they are the ones written before. Gives the same text in any order.
// Inline: a time of the day and the offset written before takes no call.
inline bool write_xmltv_time(const XmltvStamp& time, XmltvTimeCache& cache, char* text) {
    // Below 2^25 whatever the ticks, so never the cache's "none yet".
    const FILETIME day = time.wall_clock / kTicksPerDay;
    if ((day != cache.day || time.offset_seconds != cache.offset_seconds || !cache.has_zone) &&
        !prepare_xmltv_time(time, cache)) {
        return false;
    }
    std::memcpy(text, cache.date, sizeof cache.date);
    const auto seconds_of_day = static_cast<std::uint32_t>((time.wall_clock - day * kTicksPerDay) / kTicksPerSecond);
    const start_time_parts::Sixties minutes_of_day = start_time_parts::divide_by_60(seconds_of_day);
    const start_time_parts::Sixties hours = start_time_parts::divide_by_60(minutes_of_day.quotient);
    put_two_digits(minutes_of_day.remainder,
                   put_two_digits(hours.remainder, put_two_digits(hours.quotient, text + sizeof cache.date)));
    std::memcpy(text + kXmltvTimeSize - sizeof cache.zone, cache.zone, sizeof cache.zone);
    return true;
}

// Appends `text` with the characters above dropped (adding their number to
// `dropped`) and & < > " escaped: fit for character data and for an
// attribute value in double quotes. Any bytes are safe to pass.
void append_xml_escaped(std::string_view text, std::string& out, std::uint64_t& dropped);

// Appends `bytes` of `page` as append_xml_escaped appends their UTF-8
// (append_decoded, codepages/code_pages.hpp): each byte's text is looked up
// whole, for titles in a single-byte page. A byte the page has no character
// for is written as U+FFFD and counted in `dropped` too: the title changed.
void append_xml_escaped_from(std::string_view bytes, CodePage page, std::string& out, std::uint64_t& dropped);

// The room write_xml_escaped_from needs for each byte of the title.
constexpr std::size_t kMaxEscapedFromSize = 8;

// As append_xml_escaped_from for a single-byte `page` (not UTF-8), writing
// to `out`, which must have room for kMaxEscapedFromSize bytes a byte of
// `bytes`: each byte's text is stored as 8 bytes at once, the ones past it
// overwritten by the next. Returns the end of what it wrote.
char* write_xml_escaped_from(std::string_view bytes, CodePage page, char* out, std::uint64_t& dropped);

// Appends `text` with the characters above dropped (adding their number to
// `dropped`) and nothing escaped: well-formed UTF-8 that XML can carry.
void append_xml_characters(std::string_view text, std::string& out, std::uint64_t& dropped);

// Text written in place: the first `size` bytes of `bytes`. The bytes past
// them are room, kept when the text is taken and emptied (size = 0), so that
// room used again is not zeroed again (growing it zeroes only the new part).
struct XmltvText {
    std::string bytes;
    std::size_t size = 0;

    // Room for `count` bytes after the text, where the caller writes them
    // and then adds what it wrote to `size`.
    char* room(std::size_t count) {
        if (bytes.size() - size < count) bytes.resize(size + count > 2 * bytes.size() ? size + count : 2 * bytes.size());
        return bytes.data() + size;
    }
    void append(std::string_view piece) {
        if (!piece.empty()) std::memcpy(room(piece.size()), piece.data(), piece.size());
        size += piece.size();
    }
    std::string_view text() const { return {bytes.data(), size}; }
};

// Appends the declaration, the DOCTYPE and the <tv> start tag naming
// "skedmill-xmltv " + `generator_version`.
void append_xmltv_header(std::string_view generator_version, std::string& out, std::uint64_t& dropped);

// Appends <channel id="ID"><display-name>NAME</display-name></channel>, on three lines.
void append_xmltv_channel(std::string_view id, std::string_view display_name, std::string& out,
                          std::uint64_t& dropped);

// Appends a <programme> with its start, its stop when `stop` is not null, its
// channel and its <title>. False, appending nothing, when a time cannot be
// written (append_xmltv_time).
bool append_xmltv_programme(std::string_view channel_id, const XmltvStamp& start, const XmltvStamp* stop,
                            std::string_view title, std::string& out, std::uint64_t& dropped);

// The part of a channel's <programme> start tag from its channel attribute
// on, with the <title> start tag after it: "\" channel=\"ID\">", a line end
// and "    <title>", with `escaped_id` as append_xml_escaped writes the id.
// Made once a channel and copied into each of its programmes.
std::string programme_channel_text(std::string_view escaped_id);

// The size of the <programme> write_programme writes.
std::size_t programme_size(std::size_t channel_text_size, bool has_stop, std::size_t title_size);

// The fixed pieces of a <programme>, and their copies by sizes known at
// compile time (a few stores each, no call).
namespace programme_parts {
inline constexpr char kStart[] = "  <programme start=\"";
inline constexpr char kStop[] = "\" stop=\"";
inline constexpr char kChannel[] = "\" channel=\"";
inline constexpr char kTitle[] = "\">\n    <title>";
inline constexpr char kEnd[] = "</title>\n  </programme>\n";

template <std::size_t N>
char* put_fixed(char* at, const char (&piece)[N]) {  // the NUL left out
    std::memcpy(at, piece, N - 1);
    return at + N - 1;
}

inline char* put(char* at, std::string_view piece) {
    if (!piece.empty()) std::memcpy(at, piece.data(), piece.size());
    return at + piece.size();
}
}  // namespace programme_parts

// Writes a <programme> at `at`, which has room for programme_size bytes:
// `start` and `stop` the kXmltvTimeSize characters write_xmltv_time writes
// (`stop` null: none), `channel_text` made by programme_channel_text and
// `title` as append_xml_escaped writes it. Returns the end of what it wrote.
// Inline: a channel's programmes are written in one loop.
inline char* write_programme(char* at, std::string_view channel_text, const char* start, const char* stop,
                             std::string_view title) {
    using namespace programme_parts;
    char* next = put_fixed(at, kStart);
    std::memcpy(next, start, kXmltvTimeSize);
    next += kXmltvTimeSize;
    if (stop != nullptr) {
        next = put_fixed(next, kStop);
        std::memcpy(next, stop, kXmltvTimeSize);
        next += kXmltvTimeSize;
    }
    next = put(next, channel_text);
    next = put(next, title);
    return put_fixed(next, kEnd);
}

// Appends </tv>.
void append_xmltv_footer(std::string& out);

}  // namespace skedmill
