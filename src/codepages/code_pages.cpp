/*
 * Converts text between the single-byte code pages and UTF-8. Page bytes are decoded to UTF-8
 * through the generated tables, and UTF-8 is encoded back to page bytes through reverse tables
 * built once from those same tables. decode_utf8 is the strict reader that the text-walking
 * functions share; each treats its zero return as an ill-formed byte. Decoding writes U+FFFD for a
 * byte without a character, and encoding writes '?' for a character the page lacks. Encoding
 * counts its replacements itself, while the count for decoding comes separately from
 * bytes_without_character. Pages can also be looked up by name, ignoring ASCII case.
 */
#include "codepages/code_pages.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace skedmill {

namespace {

// One spelling a page is known by. Several rows may name the same page, and lookups take the first
// row that matches.
struct NamedPage {
    std::string_view name;
    CodePage page;
};

// The first name of each page is the one --charset shows.
constexpr NamedPage kNames[] = {
    {"cp1251", CodePage::cp1251},        {"windows-1251", CodePage::cp1251}, {"x-cp1251", CodePage::cp1251},
    {"cp866", CodePage::cp866},          {"ibm866", CodePage::cp866},        {"866", CodePage::cp866},
    {"koi8-r", CodePage::koi8_r},        {"koi8r", CodePage::koi8_r},        {"koi8-u", CodePage::koi8_u},
    {"koi8u", CodePage::koi8_u},         {"iso-8859-5", CodePage::iso_8859_5}, {"iso_8859-5", CodePage::iso_8859_5},
    {"iso8859-5", CodePage::iso_8859_5}, {"cyrillic", CodePage::iso_8859_5}, {"cp1252", CodePage::cp1252},
    {"windows-1252", CodePage::cp1252},  {"utf-8", CodePage::utf_8},         {"utf8", CodePage::utf_8},
};

// Lowers ASCII letters only, without the C locale, so names compare the same everywhere.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Sizes are compared first, so std::equal never reads past the end of b. "UTF-8" thus matches
// "utf-8", but "utf-8 " matches nothing.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// Bytes 0x80..0xFF of a page, sorted by code point, for encoding. Below
// 0x80 every page here is ASCII.
struct Reverse {
    // Pairs of code point and byte. Only the first `size` are filled, and sorting by the pair puts
    // each code point's rows together, in byte order.
    std::array<std::pair<std::uint32_t, std::uint8_t>, 128> entries;
    std::size_t size = 0;
    // The byte of each code point below U+0800, the two-byte UTF-8
    // sequences (Cyrillic and Latin-1 among them), 0 where the page has none:
    // titles are mostly made of these, and a lookup is far cheaper than the
    // search of `entries`.
    std::array<std::uint8_t, 0x800> two_byte_sequences;
};

// Bytes the page gives no character are skipped. Since only bytes 0x80..0xFF are stored, 0 can
// never be a real byte in two_byte_sequences and marks "none". Reverse{} zeroes that lookup before
// it is filled.
Reverse make_reverse(const CodePoints& points) {
    Reverse reverse{};
    for (std::uint32_t byte = 0x80; byte <= 0xFF; ++byte) {
        if (points[byte] == kNoCharacter) continue;
        reverse.entries[reverse.size++] = {points[byte], static_cast<std::uint8_t>(byte)};
        if (points[byte] < 0x800) reverse.two_byte_sequences[points[byte]] = static_cast<std::uint8_t>(byte);
    }
    // Only the filled prefix is sorted, so the search in append_encoded sees just the real rows.
    std::sort(reverse.entries.begin(), reverse.entries.begin() + static_cast<std::ptrdiff_t>(reverse.size));
    return reverse;
}

// Built once, on first use, as a function-local static. It is indexed by the CodePage value, so
// this order has to follow the enum's. utf_8 has no row here: append_encoded checks for it before
// calling.
const Reverse& reverse_of(CodePage page) {
    static const std::array<Reverse, 6> reverses = {
        make_reverse(code_page_tables::cp1251), make_reverse(code_page_tables::cp866),
        make_reverse(code_page_tables::koi8_r), make_reverse(code_page_tables::koi8_u),
        make_reverse(code_page_tables::iso_8859_5), make_reverse(code_page_tables::cp1252)};
    return reverses[static_cast<std::size_t>(page)];
}

// Writes the UTF-8 form of a code point (at most U+10FFFF, no surrogate) at
// `out`; returns the end of what it wrote (1 to 4 bytes).
char* put_utf8(std::uint32_t code_point, char* out) {
    // The length steps up at 0x80, 0x800 and 0x10000. For example, U+0410 gives 0xC0|0x10 = 0xD0,
    // then 0x80|0x10 = 0x90.
    if (code_point < 0x80) {
        *out++ = static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        *out++ = static_cast<char>(0xC0 | code_point >> 6);
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else if (code_point < 0x10000) {
        *out++ = static_cast<char>(0xE0 | code_point >> 12);
        *out++ = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        *out++ = static_cast<char>(0xF0 | code_point >> 18);
        *out++ = static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        *out++ = static_cast<char>(0x80 | (code_point & 0x3F));
    }
    return out;
}

}  // namespace

// Compares ignoring ASCII case. Returns the first matching row's page, or nothing for an unknown
// name.
std::optional<CodePage> code_page_named(std::string_view name) {
    for (const NamedPage& named : kNames) {
        if (same_ignoring_case(name, named.name)) return named.page;
    }
    return std::nullopt;
}

// A linear scan that returns the first name listed for the page, or an empty view when no row has
// it.
std::string_view code_page_name(CodePage page) {
    for (const NamedPage& named : kNames) {
        if (named.page == page) return named.name;
    }
    return {};
}

// utf_8 has no table. A null result tells callers to take the bytes as they are, as append_decoded
// and bytes_without_character do.
const CodePoints* code_points_of(CodePage page) {
    switch (page) {
        case CodePage::cp1251: return &code_page_tables::cp1251;
        case CodePage::cp866: return &code_page_tables::cp866;
        case CodePage::koi8_r: return &code_page_tables::koi8_r;
        case CodePage::koi8_u: return &code_page_tables::koi8_u;
        case CodePage::iso_8859_5: return &code_page_tables::iso_8859_5;
        case CodePage::cp1252: return &code_page_tables::cp1252;
        case CodePage::utf_8: return nullptr;
    }
    return nullptr;
}

// Reads one well-formed sequence at the start of `text` and returns its length. It returns 0 for
// empty text, a byte that cannot lead, a sequence cut short, a bad continuation byte, an overlong
// form, a surrogate, or a value past U+10FFFF. code_point is set only on success.
std::size_t decode_utf8(std::string_view text, std::uint32_t& code_point) {
    if (text.empty()) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        code_point = lead;
        return 1;
    }
    std::size_t length;
    std::uint32_t value;
    std::uint32_t smallest;  // below it, the form is overlong
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, so they are refused here.
    // Longer overlong forms are caught by `smallest`: E0 80 80 gives 0, which is below 0x800.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        return 0;
    }
    // Checked before the loop, so every continuation byte read below exists.
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        value = value << 6 | (byte(i) & 0x3Fu);
    }
    if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    code_point = value;
    return length;
}

// True when every character is white space. Empty text is true, and any ill-formed byte makes it
// false.
bool is_white_space_decoded(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t c = 0;
        const std::size_t length = decode_utf8(text.substr(at), c);
        // These are the code points with Unicode's White_Space property.
        const bool white = c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                           c == 0x3000;
        if (length == 0 || !white) return false;
        at += length;
    }
    return true;
}

// Writes into a stack buffer first, because put_utf8 needs raw room for up to 4 bytes.
void append_utf8(std::uint32_t code_point, std::string& out) {
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(put_utf8(code_point, bytes) - bytes));
}

// Copies each well-formed sequence unchanged and writes U+FFFD for each byte that begins none,
// returning that count. For example, the bytes 41 FF 42 become 41, EF BF BD, 42, and 1 is
// returned.
std::size_t append_utf8_or_replacement(std::string_view bytes, std::string& out) {
    std::size_t replaced = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(bytes.substr(at), code_point);
        if (length == 0) {
            append_utf8(0xFFFD, out);
            ++replaced;
            ++at;
        } else {
            out.append(bytes, at, length);
            at += length;
        }
    }
    return replaced;
}

// For a single-byte page, writes '?' and adds to `replaced` for each character the page lacks and
// each ill-formed byte. For utf_8, well-formed sequences are copied as they are and only
// ill-formed bytes become '?'.
void append_encoded(std::string_view text, CodePage page, std::string& out, std::uint32_t& replaced) {
    const Reverse* reverse = page == CodePage::utf_8 ? nullptr : &reverse_of(page);
    // Every character and every byte that is not one gives at most its own
    // length: the bytes go straight into room made for all of them, and what
    // is left over is cut off at the end.
    const std::size_t from = out.size();
    // The pointer is taken after this resize, and nothing resizes `out` again until the end, so
    // `written` stays inside the buffer.
    out.resize(from + text.size());
    char* const start = out.data() + from;
    char* written = start;
    const auto byte_at = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint8_t lead = byte_at(at);
        // Fast path for two-byte sequences, which skips the search. For example, D0 90 gives (0x10
        // << 6) | 0x10 = 0x410, which is looked up directly. A lead with no valid continuation
        // byte falls through to decode_utf8 and becomes '?'.
        if (reverse != nullptr && lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() &&
            (byte_at(at + 1) & 0xC0) == 0x80) {
            const std::uint8_t byte = reverse->two_byte_sequences[(lead & 0x1Fu) << 6 | (byte_at(at + 1) & 0x3Fu)];
            if (byte != 0) {
                *written++ = static_cast<char>(byte);
            } else {
                *written++ = '?';
                ++replaced;
            }
            at += 2;
            continue;
        }
        // ASCII runs are the same bytes in every page here.
        if (lead < 0x80) {
            std::size_t end = at + 1;
            while (end < text.size() && byte_at(end) < 0x80) ++end;
            written = std::copy(text.begin() + static_cast<std::ptrdiff_t>(at), text.begin() + static_cast<std::ptrdiff_t>(end),
                                written);
            at = end;
            continue;
        }
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(text.substr(at), code_point);
        if (length == 0) {
            *written++ = '?';
            ++replaced;
            ++at;
            continue;
        }
        // For utf_8 the sequence is copied whole. Otherwise the sorted entries are searched with
        // byte 0, so lower_bound lands on the first row for that code point.
        if (reverse == nullptr) {
            written = std::copy(text.begin() + static_cast<std::ptrdiff_t>(at),
                                text.begin() + static_cast<std::ptrdiff_t>(at + length), written);
        } else {
            const auto end = reverse->entries.begin() + static_cast<std::ptrdiff_t>(reverse->size);
            const auto found = std::lower_bound(reverse->entries.begin(), end, std::pair<std::uint32_t, std::uint8_t>{code_point, 0});
            if (found != end && found->first == code_point) {
                *written++ = static_cast<char>(found->second);
            } else {
                *written++ = '?';
                ++replaced;
            }
        }
        at += length;
    }
    // Shrinks the room to what was written, which is never more than text.size() bytes.
    out.resize(from + static_cast<std::size_t>(written - start));
}

// Writes U+FFFD for a byte the page has no character for, without counting it. utf_8 bytes are
// appended unchanged, with no check.
void append_decoded(std::string_view bytes, CodePage page, std::string& out) {
    const CodePoints* points = code_points_of(page);
    if (points == nullptr) {
        out += bytes;
        return;
    }
    // Written in place: each byte gives at most 4 bytes of UTF-8 (U+FFFD 3).
    const std::size_t begin = out.size();
    out.resize(begin + 4 * bytes.size());
    char* const first = out.data() + begin;
    char* next = first;
    for (const char c : bytes) {
        const std::uint32_t code_point = (*points)[static_cast<std::uint8_t>(c)];
        next = put_utf8(code_point == kNoCharacter ? 0xFFFDu : code_point, next);
    }
    out.resize(begin + static_cast<std::size_t>(next - first));
}

// Counts the bytes that append_decoded turns into U+FFFD. For utf_8, which has no table, the count
// is 0.
std::uint64_t bytes_without_character(std::string_view bytes, CodePage page) {
    const CodePoints* points = code_points_of(page);
    if (points == nullptr) return 0;
    std::uint64_t count = 0;
    for (const char byte : bytes) count += (*points)[static_cast<std::uint8_t>(byte)] == kNoCharacter ? 1 : 0;
    return count;
}

// True only when the whole text is well-formed and at least one sequence is longer than a byte.
// Pure ASCII and empty text give false, and the first ill-formed byte returns false at once.
bool is_multibyte_utf8(std::string_view text) {
    bool multibyte = false;
    std::size_t at = 0;
    while (at < text.size()) {
        if (static_cast<std::uint8_t>(text[at]) < 0x80) {  // ASCII, the most common byte
            ++at;
            continue;
        }
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(text.substr(at), code_point);
        if (length == 0) return false;
        multibyte = multibyte || length > 1;
        at += length;
    }
    return multibyte;
}

}  // namespace skedmill
