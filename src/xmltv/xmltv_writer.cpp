#include "xmltv/xmltv_writer.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "codepages/code_pages.hpp"
#include "formats/decimal.hpp"

namespace skedmill {
namespace {

// 10000-01-01 00:00: 8,399 years after 1601-01-01, 2,036 of them leap years
// (2,099 divisible by 4, less 83 centuries, plus 20 divisible by 400).
constexpr FILETIME kFirstTickOfYear10000 = FILETIME{8'399 * 365 + 2'036} * kTicksPerDay;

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
void append_carried(std::string_view text, bool escape, std::string& out, std::uint64_t& dropped) {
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

// What one byte of a single-byte code page is written as, in one 8-byte
// value stored whole: its character in UTF-8 or its entity (at most 6
// bytes: "&quot;") in the first bytes, in memory order; 1 in the seventh
// byte when it is counted as changed: XML cannot carry it (dropped: no bytes
// written) or the page has no character for it (U+FFFD written); the number
// of bytes in the last. The bytes past the text are overwritten by what is
// written next.
using ByteText = std::uint64_t;
using PageTexts = std::array<ByteText, 256>;
constexpr std::size_t kByteTextSize = sizeof(ByteText);
constexpr std::size_t kDroppedAt = 6;
// The seventh and the last byte in memory, from the value as loaded: the
// last is the most significant one on a little-endian host, the least on a
// big-endian one.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
constexpr unsigned kTextSizeShift = kLittleEndian ? 56 : 0;
constexpr unsigned kDroppedShift = kLittleEndian ? 8 * kDroppedAt : 8 * (kByteTextSize - 1 - kDroppedAt);

static_assert(kByteTextSize == kMaxEscapedFromSize);

std::size_t text_size(ByteText text) { return static_cast<std::size_t>(text >> kTextSizeShift & 0xFF); }
std::uint32_t is_dropped_byte(ByteText text) { return static_cast<std::uint32_t>(text >> kDroppedShift & 1); }

// Each byte of `page` as append_decoded and append_xml_escaped together write it.
PageTexts make_page_texts(CodePage page) {
    PageTexts texts{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        const char one = static_cast<char>(byte);
        std::string decoded;
        append_decoded(std::string_view(&one, 1), page, decoded);
        std::string written;
        std::uint64_t dropped = 0;
        append_carried(decoded, true, written, dropped);
        char bytes[kByteTextSize] = {};
        std::memcpy(bytes, written.data(), written.size());
        dropped += bytes_without_character(std::string_view(&one, 1), page);
        bytes[kDroppedAt] = static_cast<char>(dropped != 0 ? 1 : 0);
        bytes[kByteTextSize - 1] = static_cast<char>(written.size());
        std::memcpy(&texts[byte], bytes, kByteTextSize);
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

bool prepare_xmltv_time(const XmltvStamp& time, XmltvTimeCache& cache) {
    const std::int32_t offset = time.offset_seconds;
    if (offset != cache.offset_seconds || !cache.has_zone) {
        if (offset % 60 != 0 || offset < -14 * 3600 || offset > 14 * 3600) return false;
        cache.zone[0] = ' ';
        cache.zone[1] = offset < 0 ? '-' : '+';
        const auto minutes = static_cast<std::uint32_t>(offset < 0 ? -offset : offset) / 60;
        put_two_digits(minutes % 60, put_two_digits(minutes / 60, cache.zone + 2));
        cache.offset_seconds = offset;
        cache.has_zone = true;
    }
    // Past 9999 (2^63 ticks and up included) no year of four digits.
    if (time.wall_clock >= kFirstTickOfYear10000) return false;
    const auto day = static_cast<std::uint32_t>(time.wall_clock / kTicksPerDay);
    if (day != cache.day) {
        SYSTEMTIME date{};
        start_time_parts::set_date(day, date);
        char* next = put_two_digits(date.year / 100u, cache.date);
        next = put_two_digits(date.year % 100u, next);
        put_two_digits(date.day, put_two_digits(date.month, next));
        cache.day = day;
    }
    return true;
}

bool append_xmltv_time(const XmltvStamp& time, std::string& out) {
    XmltvTimeCache recent;
    char text[kXmltvTimeSize];
    if (!write_xmltv_time(time, recent, text)) return false;
    out.append(text, kXmltvTimeSize);
    return true;
}

void append_xml_escaped(std::string_view text, std::string& out, std::uint64_t& dropped) {
    append_carried(text, true, out, dropped);
}

char* write_xml_escaped_from(std::string_view bytes, CodePage page, char* out, std::uint64_t& dropped) {
    const PageTexts& texts = page_texts(page);
    char* next = out;
    ByteText seen = 0;  // every byte's value or-ed: its dropped bit tells whether to count them
    const auto put = [&](char c) {
        const ByteText text = texts[static_cast<std::uint8_t>(c)];
        std::memcpy(next, &text, kByteTextSize);
        next += text_size(text);
        seen |= text;
    };
    const char* const data = bytes.data();
    std::size_t i = 0;
    for (; bytes.size() - i >= 4; i += 4) {
        put(data[i]);
        put(data[i + 1]);
        put(data[i + 2]);
        put(data[i + 3]);
    }
    for (; i < bytes.size(); ++i) put(data[i]);
    if (is_dropped_byte(seen) != 0) {
        for (const char c : bytes) dropped += is_dropped_byte(texts[static_cast<std::uint8_t>(c)]);
    }
    return next;
}

void append_xml_escaped_from(std::string_view bytes, CodePage page, std::string& out, std::uint64_t& dropped) {
    if (page == CodePage::utf_8) {
        append_carried(bytes, true, out, dropped);
        return;
    }
    // In pieces, so that the room asked for (eight bytes a byte) cannot
    // overflow a size_t whatever the input's size.
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
        const std::string_view piece = bytes.substr(at, kPiece);
        const std::size_t begin = out.size();
        out.resize(begin + kMaxEscapedFromSize * piece.size());
        char* const first = out.data() + begin;
        out.resize(begin + static_cast<std::size_t>(write_xml_escaped_from(piece, page, first, dropped) - first));
    }
}

void append_xml_characters(std::string_view text, std::string& out, std::uint64_t& dropped) {
    append_carried(text, false, out, dropped);
}

void append_xmltv_header(std::string_view generator_version, std::string& out, std::uint64_t& dropped) {
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n"
           "<tv generator-info-name=\"skedmill-xmltv ";
    append_xml_escaped(generator_version, out, dropped);
    out += "\">\n";
}

void append_xmltv_channel(std::string_view id, std::string_view display_name, std::string& out,
                          std::uint64_t& dropped) {
    out += "  <channel id=\"";
    append_xml_escaped(id, out, dropped);
    out += "\">\n    <display-name>";
    append_xml_escaped(display_name, out, dropped);
    out += "</display-name>\n  </channel>\n";
}

std::string programme_channel_text(std::string_view escaped_id) {
    std::string text = programme_parts::kChannel;
    text += escaped_id;
    text += programme_parts::kTitle;
    return text;
}

std::size_t programme_size(std::size_t channel_text_size, bool has_stop, std::size_t title_size) {
    using namespace programme_parts;
    return sizeof kStart - 1 + kXmltvTimeSize + (has_stop ? sizeof kStop - 1 + kXmltvTimeSize : 0) +
           channel_text_size + title_size + sizeof kEnd - 1;
}

bool append_xmltv_programme(std::string_view channel_id, const XmltvStamp& start, const XmltvStamp* stop,
                            std::string_view title, std::string& out, std::uint64_t& dropped) {
    XmltvTimeCache recent;
    char start_text[kXmltvTimeSize];
    char stop_text[kXmltvTimeSize];
    if (!write_xmltv_time(start, recent, start_text) || (stop != nullptr && !write_xmltv_time(*stop, recent, stop_text))) {
        return false;
    }
    std::string escaped_id;
    std::string escaped_title;
    append_xml_escaped(channel_id, escaped_id, dropped);
    append_xml_escaped(title, escaped_title, dropped);
    const std::string channel_text = programme_channel_text(escaped_id);
    const std::size_t begin = out.size();
    out.resize(begin + programme_size(channel_text.size(), stop != nullptr, escaped_title.size()));
    write_programme(out.data() + begin, channel_text, start_text, stop == nullptr ? nullptr : stop_text, escaped_title);
    return true;
}

void append_xmltv_footer(std::string& out) { out += "</tv>\n"; }

}  // namespace skedmill
