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
#include <string>
#include <string_view>

#include "codepages/code_pages.hpp"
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

// As append_xmltv_time, writing the kXmltvTimeSize characters to `text`
// (nothing when false) and taking the date from `recent` when the day is
// the one converted before (formats/start_time.hpp).
bool write_xmltv_time(const XmltvStamp& time, RecentDay& recent, char* text);

// Appends `text` with the characters above dropped (adding their number to
// `dropped`) and & < > " escaped: fit for character data and for an
// attribute value in double quotes. Any bytes are safe to pass.
void append_xml_escaped(std::string_view text, std::string& out, std::uint32_t& dropped);

// Appends `bytes` of `page` as append_xml_escaped appends their UTF-8
// (append_decoded, codepages/code_pages.hpp): each byte's text is looked up
// whole, for titles in a single-byte page.
void append_xml_escaped_from(std::string_view bytes, CodePage page, std::string& out, std::uint32_t& dropped);

// Appends `text` with the characters above dropped (adding their number to
// `dropped`) and nothing escaped: well-formed UTF-8 that XML can carry.
void append_xml_characters(std::string_view text, std::string& out, std::uint32_t& dropped);

// Appends the declaration, the DOCTYPE and the <tv> start tag naming
// "skedmill-xmltv " + `generator_version`.
void append_xmltv_header(std::string_view generator_version, std::string& out, std::uint32_t& dropped);

// Appends <channel id="ID"><display-name>NAME</display-name></channel>, on three lines.
void append_xmltv_channel(std::string_view id, std::string_view display_name, std::string& out,
                          std::uint32_t& dropped);

// Appends a <programme> with its start, its stop when `stop` is not null, its
// channel and its <title>. False, appending nothing, when a time cannot be
// written (append_xmltv_time).
bool append_xmltv_programme(std::string_view channel_id, const XmltvStamp& start, const XmltvStamp* stop,
                            std::string_view title, std::string& out, std::uint32_t& dropped);

// The same <programme> from pieces already written: `start` and `stop` as
// write_xmltv_time writes them (`stop` empty: none), `channel_id` and
// `title` as append_xml_escaped writes them. Appended at once.
void append_written_programme(std::string_view channel_id, std::string_view start, std::string_view stop,
                              std::string_view title, std::string& out);

// Appends </tv>.
void append_xmltv_footer(std::string& out);

}  // namespace skedmill
