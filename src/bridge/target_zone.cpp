#include "bridge/target_zone.hpp"

namespace skedmill {
namespace {

bool same_letters_ignoring_case(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

bool two_digits(std::string_view text, std::size_t at, std::int32_t& value) {
    if (text.size() < at + 2) return false;
    const char tens = text[at];
    const char ones = text[at + 1];
    if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return false;
    value = (tens - '0') * 10 + (ones - '0');
    return true;
}

}  // namespace

bool parse_fixed_offset(std::string_view text, std::int32_t& offset_seconds) {
    for (const std::string_view utc : {"UTC", "GMT", "Z"}) {
        if (same_letters_ignoring_case(text, utc)) {
            offset_seconds = 0;
            return true;
        }
    }
    // A sign, two digits of hours, then nothing, two digits of minutes, or a
    // colon and two digits of minutes: "+03", "+0300", "+03:00".
    if (text.empty() || (text[0] != '+' && text[0] != '-')) return false;
    std::int32_t hours = 0;
    std::int32_t minutes = 0;
    if (!two_digits(text, 1, hours)) return false;
    const std::size_t minutes_at = text.size() == 6 && text[3] == ':' ? 4 : 3;
    if (text.size() != 3 && (text.size() != minutes_at + 2 || !two_digits(text, minutes_at, minutes))) return false;
    if (minutes > 59 || hours * 60 + minutes > 14 * 60) return false;
    offset_seconds = (hours * 3600 + minutes * 60) * (text[0] == '-' ? -1 : 1);
    return true;
}

}  // namespace skedmill
