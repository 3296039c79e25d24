#include "xmltv/xmltv_writer.hpp"

#include <array>
#include <cstring>

#include "codepages/code_pages.hpp"

namespace skedmill {
namespace {

// "00" to "99", two characters each: a time's fields are written a pair at a time.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

char* put_pair(std::uint32_t value, char* out) {
    std::memcpy(out, kDigitPairs + 2 * value, 2);
    return out + 2;
}

bool is_dropped(std::uint32_t code_point) {
    return code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || code_point == 0xFFFE ||
           code_point == 0xFFFF;
}

// What a byte of the text asks for: copied as it is (with the bytes around
// it), dropped (a control character), written as an entity when escaping,
// or the lead of a character of more bytes (or a stray byte).
enum class ByteClass : std::uint8_t { copied, control, markup, high };

constexpr std::array<ByteClass, 256> make_byte_classes() {
    std::array<ByteClass, 256> classes{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        classes[byte] = byte < 0x20 || byte == 0x7F ? ByteClass::control
                        : byte >= 0x80              ? ByteClass::high
                        : byte == '&' || byte == '<' || byte == '>' || byte == '"' ? ByteClass::markup
                                                                                   : ByteClass::copied;
    }
    return classes;
}
constexpr std::array<ByteClass, 256> kByteClasses = make_byte_classes();

// The length of the well-formed UTF-8 character that XML can carry at the
// start of `text` (whose first byte is 0x80 or above), or 0 when the bytes
// there are dropped; `skipped` is then how many. Two-byte sequences (Cyrillic,
// Latin-1) are told apart here; the rest is decode_utf8's.
std::size_t carried_length(std::string_view text, std::size_t& skipped) {
    const auto lead = static_cast<std::uint8_t>(text[0]);
    if (lead >= 0xC2 && lead <= 0xDF && text.size() >= 2 && (static_cast<std::uint8_t>(text[1]) & 0xC0) == 0x80) {
        // C2 80..C2 9F are U+0080..U+009F, the C1 controls.
        if (lead == 0xC2 && static_cast<std::uint8_t>(text[1]) < 0xA0) {
            skipped = 2;
            return 0;
        }
        return 2;
    }
    std::uint32_t code_point = 0;
    const std::size_t length = decode_utf8(text, code_point);
    if (length != 0 && !is_dropped(code_point)) return length;
    skipped = length == 0 ? 1 : length;
    return 0;
}

// Appends the characters of `text` that XML can carry, escaping & < > " when
// `escape`. Runs of bytes written as they are (ASCII, and well-formed
// characters of more bytes that XML can carry) are appended whole; only a
// dropped character or an entity ends a run.
void append_carried(std::string_view text, bool escape, std::string& out, std::uint32_t& dropped) {
    std::size_t run = 0;  // where the bytes not yet appended start
    std::size_t at = 0;
    while (at < text.size()) {
        const ByteClass kind = kByteClasses[static_cast<std::uint8_t>(text[at])];
        if (kind == ByteClass::copied || (kind == ByteClass::markup && !escape)) {
            ++at;
            continue;
        }
        std::size_t skipped = 1;
        if (kind == ByteClass::high) {
            const std::size_t length = carried_length(text.substr(at), skipped);
            if (length != 0) {
                at += length;
                continue;
            }
        }
        out.append(text.data() + run, at - run);
        if (kind == ByteClass::markup) {
            switch (text[at]) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default: out += "&quot;"; break;
            }
        } else {
            ++dropped;
        }
        at += skipped;
        run = at;
    }
    out.append(text.data() + run, text.size() - run);
}

// What one byte of a single-byte code page is written as: its character in
// UTF-8 or its entity (`size` bytes of `text`), or nothing when XML cannot
// carry it (`dropped`).
struct ByteText {
    char text[6];
    std::uint8_t size;
    bool dropped;
};
using PageTexts = std::array<ByteText, 256>;

// Each byte of `page` as append_decoded and append_xml_escaped together write it.
PageTexts make_page_texts(CodePage page) {
    PageTexts texts{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const char one = static_cast<char>(byte);
        std::string decoded;
        append_decoded(std::string_view(&one, 1), page, decoded);
        std::string written;
        std::uint32_t dropped = 0;
        append_carried(decoded, true, written, dropped);
        std::memcpy(texts[byte].text, written.data(), written.size());
        texts[byte].size = static_cast<std::uint8_t>(written.size());
        texts[byte].dropped = dropped != 0;
    }
    return texts;
}

const PageTexts& page_texts(CodePage page) {
    static const std::array<PageTexts, 6> texts = {
        make_page_texts(CodePage::cp1251), make_page_texts(CodePage::cp866),     make_page_texts(CodePage::koi8_r),
        make_page_texts(CodePage::koi8_u), make_page_texts(CodePage::iso_8859_5), make_page_texts(CodePage::cp1252)};
    return texts[static_cast<std::size_t>(page)];
}

}  // namespace

bool write_xmltv_time(const XmltvStamp& time, RecentDay& recent, char* text) {
    const std::int32_t offset = time.offset_seconds;
    if (offset % 60 != 0 || offset < -14 * 3600 || offset > 14 * 3600) return false;
    SYSTEMTIME clock{};
    if (!file_time_to_system_time(time.wall_clock, clock, recent) || clock.year > 9999) return false;
    char* next = put_pair(clock.year / 100u, text);
    next = put_pair(clock.year % 100u, next);
    for (const std::uint16_t field : {clock.month, clock.day, clock.hour, clock.minute, clock.second}) {
        next = put_pair(field, next);
    }
    *next++ = ' ';
    *next++ = offset < 0 ? '-' : '+';
    const auto minutes = static_cast<std::uint32_t>(offset < 0 ? -offset : offset) / 60;
    next = put_pair(minutes / 60, next);
    put_pair(minutes % 60, next);
    return true;
}

bool append_xmltv_time(const XmltvStamp& time, std::string& out) {
    RecentDay recent;
    char text[kXmltvTimeSize];
    if (!write_xmltv_time(time, recent, text)) return false;
    out.append(text, kXmltvTimeSize);
    return true;
}

void append_xml_escaped(std::string_view text, std::string& out, std::uint32_t& dropped) {
    append_carried(text, true, out, dropped);
}

void append_xml_escaped_from(std::string_view bytes, CodePage page, std::string& out, std::uint32_t& dropped) {
    if (page == CodePage::utf_8) {
        append_carried(bytes, true, out, dropped);
        return;
    }
    const PageTexts& texts = page_texts(page);
    // Written in place, each byte's text copied whole (6 bytes, of which
    // `size` are kept): room for 6 bytes a byte.
    const std::size_t begin = out.size();
    out.resize(begin + sizeof(ByteText::text) * bytes.size());
    char* const first = out.data() + begin;
    char* next = first;
    for (const char c : bytes) {
        const ByteText& text = texts[static_cast<std::uint8_t>(c)];
        std::memcpy(next, text.text, sizeof text.text);
        next += text.size;
        dropped += text.dropped ? 1 : 0;
    }
    out.resize(begin + static_cast<std::size_t>(next - first));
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
    RecentDay recent;
    char start_text[kXmltvTimeSize];
    char stop_text[kXmltvTimeSize];
    if (!write_xmltv_time(start, recent, start_text) || (stop != nullptr && !write_xmltv_time(*stop, recent, stop_text))) {
        return false;
    }
    std::string escaped_id;
    std::string escaped_title;
    append_xml_escaped(channel_id, escaped_id, dropped);
    append_xml_escaped(title, escaped_title, dropped);
    append_written_programme(escaped_id, {start_text, kXmltvTimeSize},
                             stop == nullptr ? std::string_view() : std::string_view(stop_text, kXmltvTimeSize),
                             escaped_title, out);
    return true;
}

void append_written_programme(std::string_view channel_id, std::string_view start, std::string_view stop,
                              std::string_view title, std::string& out) {
    static constexpr char kStart[] = "  <programme start=\"";
    static constexpr char kStop[] = "\" stop=\"";
    static constexpr char kChannel[] = "\" channel=\"";
    static constexpr char kTitle[] = "\">\n    <title>";
    static constexpr char kEnd[] = "</title>\n  </programme>\n";
    // The fixed pieces are copied by their sizes known here (no call), the
    // terminating NULs left out.
    const auto put_fixed = [](char* at, const auto& piece) {
        std::memcpy(at, piece, sizeof piece - 1);
        return at + sizeof piece - 1;
    };
    const auto put = [](char* at, std::string_view piece) {
        if (!piece.empty()) std::memcpy(at, piece.data(), piece.size());
        return at + piece.size();
    };
    const std::size_t begin = out.size();
    const std::size_t size = sizeof kStart + start.size() + (stop.empty() ? 0 : sizeof kStop + stop.size()) +
                             sizeof kChannel + channel_id.size() + sizeof kTitle + title.size() + sizeof kEnd -
                             (stop.empty() ? 4 : 5);
    out.resize(begin + size);
    char* next = put(put_fixed(out.data() + begin, kStart), start);
    if (!stop.empty()) next = put(put_fixed(next, kStop), stop);
    next = put(put_fixed(next, kChannel), channel_id);
    next = put(put_fixed(next, kTitle), title);
    put_fixed(next, kEnd);
}

void append_xmltv_footer(std::string& out) { out += "</tv>\n"; }

}  // namespace skedmill
