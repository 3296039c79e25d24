#include "xmltv/xmltv_writer.hpp"

#include "codepages/code_pages.hpp"

namespace skedmill {
namespace {

void append_digits(std::uint32_t value, int digits, std::string& out) {
    char text[10];
    for (int i = digits - 1; i >= 0; --i) {
        text[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(text, static_cast<std::size_t>(digits));
}

bool is_dropped(std::uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0xFFFE ||
           code_point == 0xFFFF;
}

// Appends the characters of `text` that XML can carry, escaping & < > " when `escape`.
void append_carried(std::string_view text, bool escape, std::string& out, std::uint32_t& dropped) {
    while (!text.empty()) {
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(text, code_point);
        if (length == 0) {
            ++dropped;
            text.remove_prefix(1);
            continue;
        }
        if (is_dropped(code_point)) {
            ++dropped;
        } else if (escape && code_point == '&') {
            out += "&amp;";
        } else if (escape && code_point == '<') {
            out += "&lt;";
        } else if (escape && code_point == '>') {
            out += "&gt;";
        } else if (escape && code_point == '"') {
            out += "&quot;";
        } else {
            out.append(text.data(), length);
        }
        text.remove_prefix(length);
    }
}

}  // namespace

bool append_xmltv_time(const XmltvStamp& time, std::string& out) {
    const std::int32_t offset = time.offset_seconds;
    if (offset % 60 != 0 || offset < -14 * 3600 || offset > 14 * 3600) return false;
    SYSTEMTIME clock{};
    if (!file_time_to_system_time(time.wall_clock, clock) || clock.year > 9999) return false;
    append_digits(clock.year, 4, out);
    for (const std::uint16_t field : {clock.month, clock.day, clock.hour, clock.minute, clock.second}) {
        append_digits(field, 2, out);
    }
    out += offset < 0 ? " -" : " +";
    const auto minutes = static_cast<std::uint32_t>(offset < 0 ? -offset : offset) / 60;
    append_digits(minutes / 60, 2, out);
    append_digits(minutes % 60, 2, out);
    return true;
}

void append_xml_escaped(std::string_view text, std::string& out, std::uint32_t& dropped) {
    append_carried(text, true, out, dropped);
}

void append_xml_characters(std::string_view text, std::string& out, std::uint32_t& dropped) {
    append_carried(text, false, out, dropped);
}

void append_xmltv_header(std::string_view generator_version, std::string& out, std::uint32_t& dropped) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv generator-info-name=\"skedmill-xmltv ";
    append_xml_escaped(generator_version, out, dropped);
    out += "\">\n";
}

void append_xmltv_channel(std::string_view id, std::string_view display_name, std::string& out,
                          std::uint32_t& dropped) {
    out += "  <channel id=\"";
    append_xml_escaped(id, out, dropped);
    out += "\">\n    <display-name>";
    append_xml_escaped(display_name, out, dropped);
    out += "</display-name>\n  </channel>\n";
}

bool append_xmltv_programme(std::string_view channel_id, const XmltvStamp& start, const XmltvStamp* stop,
                            std::string_view title, std::string& out, std::uint32_t& dropped) {
    const std::size_t begin = out.size();
    out += "  <programme start=\"";
    bool written = append_xmltv_time(start, out);
    if (stop != nullptr) {
        out += "\" stop=\"";
        written = written && append_xmltv_time(*stop, out);
    }
    if (!written) {
        out.resize(begin);
        return false;
    }
    std::uint32_t dropped_here = 0;
    out += "\" channel=\"";
    append_xml_escaped(channel_id, out, dropped_here);
    out += "\">\n    <title>";
    append_xml_escaped(title, out, dropped_here);
    out += "</title>\n  </programme>\n";
    dropped += dropped_here;
    return true;
}

void append_xmltv_footer(std::string& out) { out += "</tv>\n"; }

}  // namespace skedmill
