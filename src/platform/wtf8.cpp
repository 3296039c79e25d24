/*
 * Converts names between UTF-16 code units and WTF-8, both ways, and measures one character.
 * decode_at reads one sequence and returns length 0 for any byte that starts no well-formed
 * sequence. utf16_from_wtf8 and wtf8_character_length both rely on it, so they agree on which byte
 * becomes a U+FFFD. append_code_point encodes any value below U+110000 and does not reject
 * surrogates, which lets a lone surrogate unit survive as three bytes.
 */
#include "platform/wtf8.hpp"

#include <cstdint>

namespace skedmill::platform {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

bool is_high_surrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

struct Decoded {
    char32_t code_point;
    std::size_t length;  // 0 when no well-formed sequence starts here
};

// One sequence of the generalised UTF-8 that WTF-8 is built on:
//
//   code points          bytes
//   U+0000..U+007F       00..7F
//   U+0080..U+07FF       C2..DF 80..BF
//   U+0800..U+FFFF       E0 A0..BF 80..BF | E1..EF 80..BF 80..BF
//   U+10000..U+10FFFF    F0 90..BF 80..BF 80..BF | F1..F3 80..BF x3 | F4 80..8F 80..BF 80..BF
//
// Unlike UTF-8, ED A0..BF (the surrogates) is allowed. The narrower second
// byte after E0, F0 and F4 rules out overlong forms and code points past U+10FFFF.
Decoded decode_at(std::string_view bytes, std::size_t at) {
    const auto lead = static_cast<std::uint8_t>(bytes[at]);
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    char32_t code_point;
    std::uint8_t second_low = 0x80, second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code_point = lead & 0x0F;
        // After E0 a second byte below A0 would be an overlong form of a code point under U+0800.
        if (lead == 0xE0) second_low = 0xA0;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) second_low = 0x90;
        if (lead == 0xF4) second_high = 0x8F;
    } else {
        return {0, 0};
    }
    // A sequence cut short by the end of the input counts as not well-formed. The subtraction
    // relies on at < size.
    if (bytes.size() - at < length) return {0, 0};
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<std::uint8_t>(bytes[at + i]);
        const std::uint8_t low = i == 1 ? second_low : 0x80;
        const std::uint8_t high = i == 1 ? second_high : 0xBF;
        if (next < low || next > high) return {0, 0};
        // Each continuation byte adds six bits. For E2 82 AC: 0x2, then 0x82, then 0x20AC.
        code_point = (code_point << 6) | (next & 0x3F);
    }
    return {code_point, length};
}

void append_code_point(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

}  // namespace

std::string wtf8_from_utf16(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        // Only a high unit directly followed by a low one is joined. For D83D DE00: 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. Any other surrogate goes out alone.
        if (is_high_surrogate(unit) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
            append_code_point(out, 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else {
            append_code_point(out, unit);
        }
    }
    return out;
}

std::u16string utf16_from_wtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        const Decoded decoded = decode_at(bytes, at);
        // Moving on by a single byte means a well-formed character right after a bad byte is still
        // decoded.
        if (decoded.length == 0) {
            out.push_back(kReplacementCharacter);
            ++at;
            continue;
        }
        // Splits back into a pair. For 0x1F600, offset 0xF600 gives D800+0x3D = D83D and
        // DC00+0x200 = DE00.
        if (decoded.code_point >= 0x10000) {
            const char32_t offset = decoded.code_point - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (offset >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (offset & 0x3FF)));
        } else {
            // A surrogate written alone (ED A0..BF ..) arrives here unchanged. A high one followed
            // by a low one thus becomes the pair again.
            out.push_back(static_cast<char16_t>(decoded.code_point));
        }
        at += decoded.length;
    }
    return out;
}

std::size_t wtf8_character_length(std::string_view bytes, std::size_t at) {
    const std::size_t length = decode_at(bytes, at).length;
    // Answering 1 for a byte that begins no sequence matches the one byte that utf16_from_wtf8
    // replaces.
    return length == 0 ? 1 : length;
}

}  // namespace skedmill::platform
