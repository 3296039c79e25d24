#include "formats/text_listing.hpp"

#include <array>
#include <bit>
#include <cstring>

#include "formats/decimal.hpp"
#include "formats/guide_pair.hpp"

namespace skedmill {
namespace {

constexpr std::uint8_t kCtrlZ = 0x1A;

// White space is 0x20 and 0x09..0x0D: one table lookup per byte of a scan.
constexpr auto kWhiteSpace = [] {
    std::array<bool, 256> white{};
    white[' '] = true;
    for (int c = 0x09; c <= 0x0D; ++c) white[c] = true;
    return white;
}();

bool is_white_space(int c) { return kWhiteSpace[static_cast<std::uint8_t>(c)]; }
bool is_digit(int c) { return static_cast<unsigned>(c - '0') < 10u; }

// The buffer holds the listing's bytes as they are, cut at the first Ctrl-Z.
// CR LF is not folded here: before a title, a CR is white space just as the
// LF after it, so the pair reads as one LF would; only the title's end needs
// to know that a CR right before its LF belongs to the line break. A CR that
// ends a chunk is held back for the next one (unless nothing can follow it),
// so a CR LF is never split between two chunks, and the next read is made,
// as it must be, before that CR is looked at. After the bytes held come
// kPadding NUL bytes: the first stops every scan of the fast path at the
// buffer's end without a bounds check (a NUL is neither white space nor a
// digit, and ends a title scan), and the loads of a line of the last shape
// (up to 27 bytes from the line's start on) and eight-byte loads that start
// at or before it read only bytes of the buffer.
constexpr std::size_t kPadding = 32;

// Makes at least one byte available; false at the end or on failure.
bool refill(ListingReader& reader) {
    while (!reader.finished) {
        std::uint8_t* bytes = reader.buffer.get();
        std::size_t kept = 0;
        if (reader.carried_cr) {
            bytes[0] = '\r';
            kept = 1;
        }
        const std::int64_t got = reader.source(reader.context, bytes + kept, reader.buffer_size - kept);
        reader.position = 0;
        reader.end = 0;
        if (got < 0) {
            std::memset(bytes, 0, kPadding);
            reader.failed = true;
            reader.finished = true;
            return false;
        }
        reader.carried_cr = false;
        reader.shape.misses = 0;  // new lines: the shape is worth trying again
        std::size_t size = kept + static_cast<std::size_t>(got);
        if (got == 0) reader.finished = true;  // a CR as the very last byte is an ordinary byte
        if (const void* ctrl_z = std::memchr(bytes, kCtrlZ, size)) {
            size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ctrl_z) - bytes);
            reader.finished = true;
        }
        if (size != 0 && bytes[size - 1] == '\r' && !reader.finished) {
            reader.carried_cr = true;
            --size;
        }
        reader.end = size;
        std::memset(bytes + size, 0, kPadding);
        if (size != 0) return true;
    }
    return false;
}

int peek(ListingReader& reader) {
    if (reader.position == reader.end && !refill(reader)) return -1;
    return reader.buffer[reader.position];
}

// The loops below scan the buffer directly and refill only at its end.
void skip_white_space(ListingReader& reader) {
    do {
        const std::uint8_t* bytes = reader.buffer.get();
        std::size_t position = reader.position;
        while (position < reader.end && is_white_space(bytes[position])) ++position;
        reader.position = position;
        if (position < reader.end) return;
    } while (refill(reader));
}

bool read_integer(ListingReader& reader, std::uint16_t& out) {
    skip_white_space(reader);
    int c = peek(reader);
    const bool negative = c == '-';
    if (c == '+' || c == '-') {
        ++reader.position;
        c = peek(reader);
    }
    if (!is_digit(c)) return false;
    std::uint32_t value = 0;
    do {
        const std::uint8_t* bytes = reader.buffer.get();
        std::size_t position = reader.position;
        while (position < reader.end && is_digit(bytes[position])) {
            value = (value * 10 + static_cast<std::uint32_t>(bytes[position] - '0')) & 0xFFFF;
            ++position;
        }
        reader.position = position;
        if (position < reader.end) break;
    } while (refill(reader));
    out = static_cast<std::uint16_t>(negative ? 0u - value : value);
    return true;
}

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHighs = 0x8080808080808080;

// A numbers line of the reader's last shape (ListingLineShape), read at its
// fixed offsets: `line` is its first byte. Returns the byte after the
// weekday (what follows is the caller's: white space, the title), or nullptr
// when the line does not have the shape; `out` may be written either way.
// A line that has it reads as the scans below would read it: each number
// is its digits, one blank before each but the first, and a non-digit
// after the weekday. Reads up to 27 bytes from `line` on, which may be the
// NUL padding (a NUL where the shape has a digit or a blank fails it).
//
// The bytes are taken as little-endian words (byte i of a word is bits
// 8i..8i+7), so the arithmetic is the same on every host. The check: a byte
// xor '0' is a digit's value, below 10; adding 0x76 to its low seven bits
// sets bit 7 from 10 on, and or-ing in the byte itself catches bit 7 set
// before (no byte carries into the next). A blank xor 0x20 must be 0, which
// adding 0x7F tells the same way.
//
// A number of k digits: the low four bits of the four bytes from its first
// digit on are shifted up by 8 (4 - k) bits, which puts k digits below the
// top of a 32-bit word (byte 0 the highest decimal place, zeros before the
// number's first digit, the bytes past it gone); then ten times each byte
// plus the next gives the pairs of digits, at bytes 0 and 2, and a hundred
// times the first plus the second the number.
[[gnu::always_inline]] inline const std::uint8_t* read_shaped_numbers(const ListingLineShape& shape,
                                                                      const std::uint8_t* line, ListingNumbers& out) {
    std::uint64_t failed = 0;
    for (int i = 0; i < 3; ++i) {
        const std::uint64_t x = load_le64(line + shape.word_at[i]) ^ shape.expected[i];
        failed |= ((x & (kOnes * 0x7F)) + shape.limits[i]) | x;
    }
    const std::uint8_t* const after = line + shape.length;
    if ((failed & kHighs) != 0 || is_digit(*after)) return nullptr;
    const auto number = [&](int j) {
        std::uint32_t digits = (load_le32(line + shape.number_at[j]) & 0x0F0F0F0F) << shape.number_shift[j];
        digits = (digits * (10 << 8 | 1)) >> 8;
        return static_cast<std::uint16_t>(((digits & 0x00FF00FF) * (100 << 16 | 1)) >> 16);
    };
    out.day = number(0);
    out.month = number(1);
    out.year = number(2);
    out.hour = number(3);
    out.minute = number(4);
    out.weekday = number(5);
    return after;
}

// Keeps the shape of the numbers line that the scans just read into
// `numbers`, as the listing writer would give it: each number without
// leading zeros, one blank before each but the first. (That the line itself
// may have had other white space, signs or leading zeros does not matter:
// the shape is only what the next line is compared with, and every line that
// has it reads as the scans would read it.) A number of five digits, or a
// line of more than 24 bytes, leaves no shape.
#if __has_cpp_attribute(gnu::noipa)
[[gnu::noipa]]  // GCC's clone that takes the numbers in registers costs the scans registers
#else
[[gnu::noinline]]
#endif
void keep_shape(ListingLineShape& shape, const ListingNumbers& numbers) {
    const std::uint16_t values[6] = {numbers.day,  numbers.month,  numbers.year,
                                     numbers.hour, numbers.minute, numbers.weekday};
    // The line as the shape has it: '0' for a digit, ' ' for a blank.
    std::uint8_t line[32];
    std::memset(line, '0', sizeof line);
    std::size_t start = 0;
    bool fits = true;
    for (int j = 0; j < 6; ++j) {
        const std::uint16_t value = values[j];
        const std::size_t digits = 1u + (value > 9) + (value > 99) + (value > 999);
        fits = fits && value <= 9999;
        shape.number_at[j] = static_cast<std::uint8_t>(start);
        shape.number_shift[j] = static_cast<std::uint8_t>(8 * (4 - digits));
        start += digits;
        line[start++] = ' ';  // the weekday's lies past the shape
    }
    // At least 11 bytes (six digits, five blanks); three words hold 24.
    const std::size_t length = start - 1;
    if (!fits || length > 24) {
        shape = ListingLineShape{.misses = shape.misses};
        return;
    }
    shape.length = static_cast<std::uint8_t>(length);
    // Three words cover the line's bytes and no byte after them (the last
    // ends with the line; the first two may overlap it).
    shape.word_at[0] = 0;
    shape.word_at[1] = static_cast<std::uint8_t>(length < 16 ? length - 8 : 8);
    shape.word_at[2] = static_cast<std::uint8_t>(length - 8);
    for (int i = 0; i < 3; ++i) {
        shape.expected[i] = load_le64(line + shape.word_at[i]);
        const std::uint64_t at_blanks = shape.expected[i] ^ (kOnes * '0');  // 0x10 at a blank, else 0
        shape.limits[i] = (kOnes * 0x76) | (at_blanks >> 4) | (at_blanks >> 1);  // 0x7F at a blank
    }
}

// How many lines in a row may miss the shape, each leaving its own, before
// the reader stops trying it until its next refill: a listing whose lines
// all differ (one out of time order) then pays nearly nothing for it.
constexpr std::uint8_t kShapeTries = 2;

// One number of the fast path below: white space, an optional sign, digits.
// Returns where it ended, or nullptr when the general path must decide.
// A number that ends at the buffer's end (it may go on in the next chunk) is
// followed by the NUL stop, where the scan of the next number fails, or the
// check of the title's start: that end needs no test of its own here.
// Inlined at each of its six uses: a call would cost about as much as the
// scan of a short number.
[[gnu::always_inline]] inline const std::uint8_t* scan_number(const std::uint8_t* next, std::uint16_t& out) {
    while (is_white_space(*next)) ++next;
    std::uint32_t value;
    if (is_digit(*next)) {
        // Unsigned arithmetic wraps modulo 2^32, a multiple of 65,536, so the
        // low 16 bits come out as with a reduction at every digit.
        value = static_cast<std::uint32_t>(*next++ - '0');
        while (is_digit(*next)) value = value * 10 + static_cast<std::uint32_t>(*next++ - '0');
    } else {
        if (*next != '+' && *next != '-') return nullptr;
        const bool negative = *next++ == '-';
        if (!is_digit(*next)) return nullptr;
        value = 0;
        while (is_digit(*next)) value = value * 10 + static_cast<std::uint32_t>(*next++ - '0');
        if (negative) value = 0u - value;
    }
    out = static_cast<std::uint16_t>(value);
    return next;
}

// The six numbers of a line by six scans; returns where the weekday ended,
// or nullptr when the general path must decide.
[[gnu::always_inline]] inline const std::uint8_t* scan_numbers(const std::uint8_t* next, ListingNumbers& out) {
    if (!(next = scan_number(next, out.day)) || !(next = scan_number(next, out.month)) ||
        !(next = scan_number(next, out.year)) || !(next = scan_number(next, out.hour)) ||
        !(next = scan_number(next, out.minute))) {
        return nullptr;
    }
    return scan_number(next, out.weekday);
}

// The first NUL or LF from `bytes` on, eight bytes at a time; the NUL bytes
// after the buffer's end stop it there at the latest.
const std::uint8_t* find_nul_or_lf(const std::uint8_t* bytes) {
    for (;; bytes += 8) {
        const std::uint64_t word = load_le64(bytes);
        const std::uint64_t lfs = word ^ (kOnes * '\n');
        // Bit 7 of the first zero byte is set, and nothing below it.
        const std::uint64_t found = ((word - kOnes) & ~word & kHighs) | ((lfs - kOnes) & ~lfs & kHighs);
        if (found != 0) return bytes + std::countr_zero(found) / 8;
    }
}

// The first LF from `bytes` on before `end`, eight bytes at a time, or
// nullptr. A load that starts before `end` reads at most into the NUL
// padding, which holds no LF. (Shorter than a call to memchr for the few
// bytes between a title's NUL and its line's end.)
const std::uint8_t* find_lf(const std::uint8_t* bytes, const std::uint8_t* end) {
    for (; bytes < end; bytes += 8) {
        const std::uint64_t lfs = load_le64(bytes) ^ (kOnes * '\n');
        const std::uint64_t found = (lfs - kOnes) & ~lfs & kHighs;
        if (found != 0) return bytes + std::countr_zero(found) / 8;
    }
    return nullptr;
}

// The rest of the fast path, from the byte after the weekday on: the white
// space and the title, up to its line's LF. Inlined into both ways of
// reading the numbers below.
[[gnu::always_inline]] inline bool read_title_in_buffer(ListingReader& reader, ListingEntry& entry,
                                                        const std::uint8_t* next) {
    const std::uint8_t* const bytes = reader.buffer.get();
    const std::uint8_t* const end = bytes + reader.end;  // *end is the NUL stop
    while (is_white_space(*next)) ++next;
    if (next == end) return false;  // also where the weekday ended at the buffer's end
    const std::uint8_t* title_end = find_nul_or_lf(next);
    const std::uint8_t* lf = title_end;
    if (*title_end == 0) {
        if (title_end == end) return false;
        lf = find_lf(title_end, end);
        if (!lf) return false;
    } else if (title_end[-1] == '\r') {
        --title_end;  // `next` is no white space, so a CR before the LF comes after it
    }
    if (static_cast<std::size_t>(title_end - next) > kMaxTitleLength) return false;
    entry.title.assign(reinterpret_cast<const char*>(next), reinterpret_cast<const char*>(title_end));
    reader.position = static_cast<std::size_t>(lf - bytes);
    return true;
}

// The common case, a fraction of the work of the general path below: the
// whole entry, up to its title's LF, is in the buffer and its title is not
// too long. Reads it and returns true; otherwise returns false having
// changed nothing in `reader` but its shape, and the general path reads the
// entry (it finds the same bytes and answers what this path leaves open: a
// number or a title that goes on in the next chunk, an entry that does not
// match, a title too long). The numbers line is read by the shape of the
// line before when it has it, else by the scans (which then keep its shape);
// the two ways are kept apart so that the scans, all that a listing out of
// time order takes, are as they were without the shapes.
bool read_entry_in_buffer(ListingReader& reader, ListingEntry& entry) {
    const std::uint8_t* next = reader.buffer.get() + reader.position;
    ListingLineShape& shape = reader.shape;
    if (shape.misses < kShapeTries) {
        const std::uint8_t* line = next;
        while (is_white_space(*line)) ++line;
        if (const std::uint8_t* const after = read_shaped_numbers(shape, line, entry)) {
            shape.misses = 0;
            return read_title_in_buffer(reader, entry, after);
        }
        if (!(next = scan_numbers(next, entry))) return false;
        keep_shape(shape, entry);
        ++shape.misses;
        return read_title_in_buffer(reader, entry, next);
    }
    if (!(next = scan_numbers(next, entry))) return false;
    return read_title_in_buffer(reader, entry, next);
}

ListingRead over(const ListingReader& reader) {
    return reader.failed ? ListingRead::read_error : ListingRead::end;
}

}  // namespace

void start_listing(ListingReader& reader, ListingSource source, void* context, std::size_t buffer_size) {
    reader = ListingReader{};
    reader.source = source;
    reader.context = context;
    reader.buffer_size = buffer_size < 2 ? 2 : buffer_size;
    reader.buffer = std::make_unique_for_overwrite<std::uint8_t[]>(reader.buffer_size + kPadding);
    std::memset(reader.buffer.get(), 0, kPadding);
}

ListingRead read_entry(ListingReader& reader, ListingEntry& entry) {
    if (read_entry_in_buffer(reader, entry)) return ListingRead::entry;
    std::uint16_t* const numbers[] = {&entry.day,  &entry.month,  &entry.year,
                                      &entry.hour, &entry.minute, &entry.weekday};
    for (std::uint16_t* number : numbers) {
        if (!read_integer(reader, *number)) return over(reader);
    }
    skip_white_space(reader);
    if (peek(reader) < 0) return over(reader);

    // The title: the bytes up to the next LF, less a CR right before it,
    // cut at the first NUL.
    entry.title.clear();
    bool cut_at_nul = false;
    for (;;) {
        const std::uint8_t* start = reader.buffer.get() + reader.position;
        const std::size_t available = reader.end - reader.position;
        const void* lf = std::memchr(start, '\n', available);
        const std::size_t line_part = lf ? static_cast<const std::uint8_t*>(lf) - start : available;
        if (!cut_at_nul) {
            const void* nul = std::memchr(start, 0, line_part);
            std::size_t title_part = nul ? static_cast<const std::uint8_t*>(nul) - start : line_part;
            cut_at_nul = nul != nullptr;
            // The CR of a CR LF (both are in the buffer: see refill).
            if (lf && !nul && title_part != 0 && start[title_part - 1] == '\r') --title_part;
            if (entry.title.size() + title_part > kMaxTitleLength) return ListingRead::title_too_long;
            entry.title.append(reinterpret_cast<const char*>(start), title_part);
        }
        reader.position += line_part;
        if (lf || !refill(reader)) break;
    }
    return reader.failed ? ListingRead::read_error : ListingRead::entry;
}

namespace {

// Writes `value` (below 100,000) in decimal, no leading zeros, then a blank;
// returns the end. Inlined at each use, like scan_number.
[[gnu::always_inline]] inline char* put_decimal_and_blank(char* out, std::uint32_t value) {
    if (value < 100) [[likely]] {
        // One digit or two, and no branch on which (a processor cannot
        // guess it when the dates change from entry to entry): one table
        // entry holds, in the order of memory, the digits and the blank (and
        // a byte of no use after a single digit), then their count. All four
        // bytes go out in one store; whatever follows overwrites the two
        // last (every number is followed by more of the line, and the room
        // counts 6 bytes for a number and its separator).
        static constexpr auto kSmall = [] {
            std::array<std::uint32_t, 100> small{};
            for (std::uint8_t v = 0; v < 100; ++v) {
                const std::array<std::uint8_t, 4> bytes =
                    v < 10 ? std::array<std::uint8_t, 4>{std::uint8_t('0' + v), ' ', ' ', 2}
                           : std::array<std::uint8_t, 4>{std::uint8_t('0' + v / 10), std::uint8_t('0' + v % 10), ' ', 3};
                small[v] = std::bit_cast<std::uint32_t>(bytes);
            }
            return small;
        }();
        const std::uint32_t digits = kSmall[value];
        std::memcpy(out, &digits, sizeof digits);
        return out + (std::endian::native == std::endian::little ? digits >> 24 : digits & 0xFF);
    }
    char* const end = out + (value < 1000 ? 3 : value < 10000 ? 4 : 5);
    char* next = end;
    while (value >= 100) {
        next -= 2;
        put_two_digits(value % 100, next);
        value /= 100;
    }
    if (value >= 10) {
        put_two_digits(value, next - 2);
    } else {
        next[-1] = static_cast<char>('0' + value);
    }
    *end = ' ';
    return end + 1;
}

}  // namespace

namespace {

// The title line from `out` on: the title with every LF as CR LF, then CR LF.
char* write_title_lines(char* out, std::string_view title) {
    for (const char* lf; !title.empty() && (lf = static_cast<const char*>(std::memchr(title.data(), '\n', title.size())));) {
        const std::size_t line = static_cast<std::size_t>(lf - title.data());
        std::memcpy(out, title.data(), line);
        out += line;
        *out++ = '\r';
        *out++ = '\n';
        title.remove_prefix(line + 1);
    }
    if (!title.empty()) std::memcpy(out, title.data(), title.size());
    out += title.size();
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace

char* write_listing_entry(char* out, const ListingNumbers& numbers, std::string_view title) {
    // Written out, not looped over: each number then stays in a register and
    // its digits are written as they are found.
    out = put_decimal_and_blank(out, numbers.day);
    out = put_decimal_and_blank(out, numbers.month);
    out = put_decimal_and_blank(out, numbers.year);
    out = put_decimal_and_blank(out, numbers.hour);
    out = put_decimal_and_blank(out, numbers.minute);
    out = put_decimal_and_blank(out, numbers.weekday);
    out[-1] = '\r';  // in place of the blank
    *out++ = '\n';
    return write_title_lines(out, title);
}

void compose_listing_line_parts(ListingLineParts& parts, const ListingNumbers& numbers) {
    char* head = parts.head;
    head = put_decimal_and_blank(head, numbers.day);
    head = put_decimal_and_blank(head, numbers.month);
    head = put_decimal_and_blank(head, numbers.year);
    parts.head_size = static_cast<std::uint8_t>(head - parts.head);
    char* tail = put_decimal_and_blank(parts.tail, numbers.weekday);
    tail[-1] = '\r';  // in place of the blank
    *tail++ = '\n';
    parts.tail_size = static_cast<std::uint8_t>(tail - parts.tail);
}

char* write_listing_entry(char* out, const ListingLineParts& parts, std::uint16_t hour, std::uint16_t minute,
                          std::string_view title) {
    // Whole arrays in fixed-size copies, a few stores each; what lies past
    // a part's size is overwritten by what follows. The furthest store ends
    // at byte 38 of the room (a head of 18 bytes, an hour and a minute of
    // five digits and a blank each, 8 bytes of tail), which has at least 39.
    std::memcpy(out, parts.head, sizeof parts.head);
    out = put_decimal_and_blank(out + parts.head_size, hour);
    out = put_decimal_and_blank(out, minute);
    std::memcpy(out, parts.tail, sizeof parts.tail);
    return write_title_lines(out + parts.tail_size, title);
}

void append_listing_entry(std::string& out, const ListingNumbers& numbers, std::string_view title) {
    title = title.substr(0, title.find('\0'));
    const std::size_t start = out.size();
    out.resize(start + listing_entry_room(title.size()));
    char* const first = out.data() + start;
    out.resize(start + static_cast<std::size_t>(write_listing_entry(first, numbers, title) - first));
}

}  // namespace skedmill
