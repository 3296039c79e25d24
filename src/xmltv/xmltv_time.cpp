#include "xmltv/xmltv_time.hpp"

#include <cstddef>

namespace skedmill {

namespace {

struct NamedZone {
    std::string_view name;  // upper case
    std::int32_t offset_hours;
};

// Only abbreviations with a single meaning: IST, AST and the like name
// different zones in different countries, so a guide's reader cannot know
// which one the provider meant and they are refused.
constexpr NamedZone kNamedZones[] = {
    {"UTC", 0},  {"GMT", 0},  {"Z", 0},    {"BST", 1},  {"WET", 0},  {"WEST", 1},
    {"CET", 1},  {"CEST", 2}, {"EET", 2},  {"EEST", 3}, {"MSK", 3},  {"EST", -5},
    {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7}, {"MDT", -6}, {"PST", -8},
    {"PDT", -7},
};

constexpr std::int32_t kLargestOffsetSeconds = 14 * 3600;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// The value of `count` decimal digits at `at` (the caller has checked them).
std::uint16_t digits_value(std::string_view text, std::size_t at, std::size_t count) {
    std::uint16_t value = 0;
    for (std::size_t i = at; i < at + count; ++i) value = static_cast<std::uint16_t>(value * 10 + (text[i] - '0'));
    return value;
}

// The zone after the date-time: "+hhmm", "+hh:mm" (or with '-'), or one of
// the names above in any letter case.
bool parse_zone(std::string_view zone, std::int32_t& seconds) {
    if (zone.front() == '+' || zone.front() == '-') {
        const bool colon = zone.size() == 6 && zone[3] == ':';
        if (zone.size() != (colon ? 6u : 5u)) return false;
        const std::size_t minutes_at = colon ? 4 : 3;
        if (!is_digit(zone[1]) || !is_digit(zone[2]) || !is_digit(zone[minutes_at]) || !is_digit(zone[minutes_at + 1])) {
            return false;
        }
        const std::uint16_t hours = digits_value(zone, 1, 2);
        const std::uint16_t minutes = digits_value(zone, minutes_at, 2);
        if (minutes > 59) return false;
        const std::int32_t magnitude = hours * 3600 + minutes * 60;
        if (magnitude > kLargestOffsetSeconds) return false;
        seconds = zone.front() == '-' ? -magnitude : magnitude;
        return true;
    }
    for (const NamedZone& named : kNamedZones) {
        if (named.name.size() != zone.size()) continue;
        std::size_t i = 0;
        while (i < zone.size() && upper(zone[i]) == named.name[i]) ++i;
        if (i == zone.size()) {
            seconds = named.offset_hours * 3600;
            return true;
        }
    }
    return false;
}

}  // namespace

bool parse_xmltv_time(std::string_view text, XmltvTime& out) {
    text = trimmed(text);
    std::size_t digits = 0;
    while (digits < text.size() && is_digit(text[digits])) ++digits;
    // The date-time and each prefix of it that ends with a whole field.
    if (digits < 4 || digits > 14 || digits % 2 != 0) return false;
    SYSTEMTIME time{};
    time.year = digits_value(text, 0, 4);
    time.month = digits >= 6 ? digits_value(text, 4, 2) : 1;
    time.day = digits >= 8 ? digits_value(text, 6, 2) : 1;
    time.hour = digits >= 10 ? digits_value(text, 8, 2) : 0;
    time.minute = digits >= 12 ? digits_value(text, 10, 2) : 0;
    time.second = digits >= 14 ? digits_value(text, 12, 2) : 0;
    FILETIME wall_clock = 0;
    if (!system_time_to_file_time(time, wall_clock)) return false;

    const std::string_view zone = trimmed(text.substr(digits));
    std::int32_t offset = 0;
    if (!zone.empty() && !parse_zone(zone, offset)) return false;
    out = XmltvTime{wall_clock, offset, !zone.empty()};
    return true;
}

}  // namespace skedmill
