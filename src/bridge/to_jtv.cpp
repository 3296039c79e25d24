#include "bridge/to_jtv.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "formats/guide_pair.hpp"
#include "formats/text_listing.hpp"
#include "xmltv/xmltv_time.hpp"

namespace skedmill {

namespace {

constexpr FILETIME kTicksPerMinute = 60 * kTicksPerSecond;
// 30828-01-01 00:00: from here on a year no longer fits a listing's entry
// (and skedmill's generate refuses it).
constexpr FILETIME kFirstUnlistedStartTime = 0x7FFF35F4F06C8000;
// The index file's record count is a 16-bit field.
constexpr std::size_t kMaxRecords = 65'535;
// A name is cut to this many bytes before a '_' or " (N)" may go on: with
// ".ndx" it stays well below the 255 bytes (or UTF-16 units) of a file name.
constexpr std::size_t kMaxNameBytes = 200;

// The white space that titles and names are folded at: what the listing
// reader skips before a title (0x09..0x0D and 0x20). A text that holds only
// white space of any kind (is_white_space_only) counts as none.
bool is_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// True when `text` is not empty and holds no white space but single blanks
// between other bytes. Looked at without a branch a byte (the compiler
// then takes many bytes a step): no byte 0x09..0x0D, no two blanks in a row,
// no blank at either end.
bool is_folded(std::string_view text) {
    if (text.empty() || text.front() == ' ' || text.back() == ' ') return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::uint8_t found = 0;
    for (std::size_t i = 0; i < text.size(); ++i) found |= static_cast<std::uint8_t>(bytes[i] - 0x09u <= 0x0Du - 0x09u);
    for (std::size_t i = 1; i < text.size(); ++i) {
        found |= static_cast<std::uint8_t>(static_cast<std::uint8_t>(bytes[i] == ' ') & static_cast<std::uint8_t>(bytes[i - 1] == ' '));
    }
    return found == 0;
}

// Runs of white space (the bytes the listing reader skips: 0x09..0x0D and
// 0x20, line breaks included) become one blank; none at either end.
void append_folded(std::string_view text, std::string& out) {
    // Most titles are folded already: they go whole.
    if (is_folded(text)) {
        out += text;
        return;
    }
    const std::size_t start = out.size();
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && is_white_space(text[at])) ++at;
        std::size_t end = at;
        while (end < text.size() && !is_white_space(text[end])) ++end;
        if (end == at) break;
        if (out.size() > start) out += ' ';
        out.append(text, at, end - at);
        at = end;
    }
}

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// "ru" takes "ru", "RU", "ru-RU" and "ru_RU".
bool lang_matches(std::string_view lang, std::string_view wanted) {
    if (lang.size() < wanted.size()) return false;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (lower_ascii(lang[i]) != lower_ascii(wanted[i])) return false;
    }
    return lang.size() == wanted.size() || lang[wanted.size()] == '-' || lang[wanted.size()] == '_';
}

// The text in the first of `languages` that has one, else the first; texts
// that are only white space are passed over. Null when there is none.
const LangText* chosen_text(const std::vector<LangText>& texts, const std::vector<std::string>& languages) {
    for (const std::string& wanted : languages) {
        for (const LangText& text : texts) {
            if (lang_matches(text.lang, wanted) && !is_white_space_only(text.text)) return &text;
        }
    }
    for (const LangText& text : texts) {
        if (!is_white_space_only(text.text)) return &text;
    }
    return nullptr;
}

// ---- Blocks ------------------------------------------------------------------

// What a channel holds until its pair is made (title records, entries) goes
// in blocks that are filled up to the capacity they were made with and never
// grow: nothing is copied as they fill, and no memory is left behind by a
// copy (a vector that doubles leaves up to half its bytes unused, and its old
// bytes in the heap). Blocks start small (most channels hold a few hundred
// titles) and double up to kLargestBlock, so a channel wastes at most its
// last block's free end.
constexpr std::size_t kFirstBlock = 512;
constexpr std::size_t kLargestBlock = 16 * 1024;

// The last block of `blocks`, with room for `size` more bytes: a new one
// when the last has not (a block of at least `size` bytes).
std::string& block_with_room(std::vector<std::string>& blocks, std::size_t size) {
    if (blocks.empty() || blocks.back().capacity() - blocks.back().size() < size) {
        const std::size_t capacity = blocks.empty() ? kFirstBlock : std::min(kLargestBlock, 2 * blocks.back().capacity());
        blocks.emplace_back().reserve(std::max(capacity, size));
    }
    return blocks.back();
}

// ---- Titles ----------------------------------------------------------------

struct EncodedTitle {
    std::string bytes;
    std::uint32_t replaced = 0;
    bool cut = false;
};

// Appends `text` in `page`. NUL would end the title on extraction and Ctrl-Z
// the listing, so they are written '?' like a character the page lacks
// (below 0x80 every page is ASCII: those bytes come from nothing else).
void append_title_text(std::string_view text, CodePage page, std::string& out, std::uint32_t& replaced) {
    const std::size_t from = out.size();
    append_encoded(text, page, out, replaced);
    // Rare: looked for with the library's fast search first.
    const std::string_view added = std::string_view(out).substr(from);
    if (added.find('\0') == std::string_view::npos && added.find('\x1A') == std::string_view::npos) return;
    for (std::size_t i = from; i < out.size(); ++i) {
        if (out[i] == '\0' || out[i] == '\x1A') {
            out[i] = '?';
            ++replaced;
        }
    }
}

// `text` (folded UTF-8) as a title record's bytes: at most kMaxTitleLength
// bytes, cut after the last character that fits whole.
void encode_title(std::string_view text, CodePage page, EncodedTitle& title) {
    title.bytes.clear();
    title.replaced = 0;
    title.cut = false;
    append_title_text(text, page, title.bytes, title.replaced);
    if (title.bytes.size() <= kMaxTitleLength) return;

    // Rare: again a character at a time, counting only the '?' kept.
    title.bytes.clear();
    title.replaced = 0;
    title.cut = true;
    std::string piece;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code_point = 0;
        std::size_t length = decode_utf8(text.substr(at), code_point);
        if (length == 0) length = 1;  // a stray byte, one '?'
        piece.clear();
        std::uint32_t piece_replaced = 0;
        append_title_text(text.substr(at, length), page, piece, piece_replaced);
        if (title.bytes.size() + piece.size() > kMaxTitleLength) break;
        title.bytes += piece;
        title.replaced += piece_replaced;
        at += length;
    }
    while (title.bytes.back() == ' ') title.bytes.pop_back();  // the first byte is never a blank
}

// A channel's distinct titles, each stored once as its title record. Two
// titles are the same when their bytes and their notes (the '?' count and
// whether it was cut) are, so the counts stay true per programme.
struct TitleTable {
    std::vector<std::string> blocks;  // the records, each whole in one block (block_with_room)
    std::vector<std::uint64_t> starts;  // where title n's record is: block << 32 | offset
    std::vector<std::uint16_t> notes;   // its '?' count (at most 4,999), kCutNote when cut
    std::vector<std::uint32_t> slots;   // open addressing: title number + 1, 0 free
};

constexpr std::uint16_t kCutNote = 0x8000;

std::uint16_t note_of(const EncodedTitle& title) {
    return static_cast<std::uint16_t>(title.replaced | (title.cut ? kCutNote : 0));
}

std::string_view title_record(const TitleTable& table, std::uint32_t title) {
    const std::string& block = table.blocks[table.starts[title] >> 32];
    const std::size_t offset = table.starts[title] & 0xFFFF'FFFF;
    const auto* length = reinterpret_cast<const std::uint8_t*>(block.data() + offset);
    return std::string_view(block).substr(offset, kTitleLengthSize + load_le16(length));
}

// The title's bytes, without their length.
std::string_view title_text(const TitleTable& table, std::uint32_t title) {
    return title_record(table, title).substr(kTitleLengthSize);
}

void store_title_record(TitleTable& table, std::string_view text) {
    std::string& block = block_with_room(table.blocks, kTitleLengthSize + text.size());
    table.starts.push_back(std::uint64_t{table.blocks.size() - 1} << 32 | block.size());
    append_title_record(block, text);  // within its capacity: the block's bytes stay where they are
}

// FNV-1a eight bytes a step (the rest a byte a step), then the high bits
// mixed down into the low ones that pick a slot. Only the slots depend on it
// (titles are numbered as they come), so the byte order of a word does not
// matter.
std::size_t hash_of(std::string_view text, std::uint16_t note) {
    constexpr std::uint64_t kPrime = 0x100000001B3u;
    std::uint64_t hash = 0xCBF29CE484222325u ^ note;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, sizeof word);
        hash = (hash ^ word) * kPrime;
    }
    for (; at < text.size(); ++at) hash = (hash ^ static_cast<std::uint8_t>(text[at])) * kPrime;
    hash = (hash ^ hash >> 33) * 0xFF51AFD7ED558CCDu;
    return static_cast<std::size_t>(hash ^ hash >> 33);
}

void place_in_slots(TitleTable& table, std::uint32_t title) {
    const std::size_t mask = table.slots.size() - 1;
    std::size_t slot = hash_of(title_text(table, title), table.notes[title]) & mask;
    while (table.slots[slot] != 0) slot = (slot + 1) & mask;
    table.slots[slot] = title + 1;
}

// The number of `title` in the table, added when new.
std::uint32_t intern_title(TitleTable& table, const EncodedTitle& title) {
    const std::string_view text = title.bytes;
    const std::uint16_t note = note_of(title);
    if (2 * (table.starts.size() + 1) > table.slots.size()) {  // never more than half full
        table.slots.assign(std::max<std::size_t>(16, 2 * table.slots.size()), 0);
        for (std::uint32_t n = 0; n < table.starts.size(); ++n) place_in_slots(table, n);
    }
    const std::size_t mask = table.slots.size() - 1;
    for (std::size_t slot = hash_of(text, note) & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = table.slots[slot];
        if (held == 0) {
            const auto title_number = static_cast<std::uint32_t>(table.starts.size());
            store_title_record(table, text);
            table.notes.push_back(note);
            table.slots[slot] = title_number + 1;
            return title_number;
        }
        if (table.notes[held - 1] == note && title_text(table, held - 1) == text) return held - 1;
    }
}

// ---- Channels and their entries ----------------------------------------------

// One programme of a channel, as its pair is made from it.
struct Entry {
    FILETIME start;             // target wall clock, to the minute
    std::uint32_t stop_minutes;  // minutes from start to stop; 0: no usable stop
    std::uint32_t title;        // in the channel's TitleTable
};

// A channel's entries until its pair is made, in document order, packed: for
// each, its start's minutes from the start of the entry before it (the
// first: from FILETIME 0), zigzag-coded (0, -1, 1, -2, ... as 0, 1, 2, 3, ...),
// then its title's number and, only when gap entries are made, its
// stop_minutes, each as a LEB128 number (7 bits a byte, lowest first, the top
// bit set on every byte but the last). Back-to-back programmes of a guide
// differ by minutes to hours and a channel has hundreds of titles: an entry
// takes 3 bytes, or 4 with the stop, where an Entry takes 16. A start minute
// is below 2^34 (kFirstUnlistedStartTime): a difference takes at most 5
// bytes, as does a 32-bit number.
struct PackedEntries {
    std::vector<std::string> blocks;  // each entry whole in one block (block_with_room)
    std::uint32_t count = 0;
    std::uint64_t last_minute = 0;  // the start minute of the entry added last
};

constexpr std::size_t kLongestPackedEntry = 3 * 5;

void append_leb128(std::uint64_t value, std::string& out) {
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::uint64_t read_leb128(const std::string& block, std::size_t& at) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto byte = static_cast<std::uint8_t>(block[at++]);
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80) return value;
    }
}

void pack_entry(PackedEntries& packed, const Entry& entry, bool with_stop) {
    const std::uint64_t minute = entry.start / kTicksPerMinute;
    // Two's complement difference; its zigzag code keeps the sign in bit 0.
    const std::uint64_t difference = minute - packed.last_minute;
    const std::uint64_t zigzag = (difference << 1) ^ (minute < packed.last_minute ? ~std::uint64_t{0} : 0);
    std::string& block = block_with_room(packed.blocks, kLongestPackedEntry);
    append_leb128(zigzag, block);
    append_leb128(entry.title, block);
    if (with_stop) append_leb128(entry.stop_minutes, block);
    packed.last_minute = minute;
    ++packed.count;
}

// The entries in document order, unpacked.
std::vector<Entry> unpack_entries(const PackedEntries& packed, bool with_stop) {
    std::vector<Entry> entries;
    entries.reserve(packed.count);
    std::uint64_t minute = 0;
    for (const std::string& block : packed.blocks) {
        for (std::size_t at = 0; at < block.size();) {
            const std::uint64_t zigzag = read_leb128(block, at);
            minute += (zigzag >> 1) ^ ((zigzag & 1) != 0 ? ~std::uint64_t{0} : 0);
            Entry entry{minute * kTicksPerMinute, 0, static_cast<std::uint32_t>(read_leb128(block, at))};
            if (with_stop) entry.stop_minutes = static_cast<std::uint32_t>(read_leb128(block, at));
            entries.push_back(entry);
        }
    }
    return entries;
}

struct Channel {
    std::string id;
    std::string name_text;  // the chosen display-name as written ("" when none)
    bool declared = false;
    PackedEntries entries;
    TitleTable titles;
};

// The start time that an XMLTV time has on the target wall clock, to the
// minute. False when the text is no time or the result has no listing date.
bool target_start_time(const TargetZone& zone, std::string_view text, FILETIME& out) {
    XmltvTime time{};
    if (!parse_xmltv_time(text, time) || time.wall_clock >= kFirstUnrepresentableStartTime) return false;
    auto target = static_cast<std::int64_t>(time.wall_clock);
    if (!zone.keep_written_wall_clock) {
        const std::int64_t instant = target - std::int64_t{time.offset_seconds} * std::int64_t{kTicksPerSecond};
        if (instant < 0) return false;
        const std::int32_t offset =
            zone.offset_at != nullptr ? zone.offset_at(zone.context, static_cast<FILETIME>(instant))
                                      : zone.fixed_offset_seconds;
        target = instant + std::int64_t{offset} * std::int64_t{kTicksPerSecond};
    }
    if (target < 0 || static_cast<FILETIME>(target) >= kFirstUnlistedStartTime) return false;
    out = static_cast<FILETIME>(target) - static_cast<FILETIME>(target) % kTicksPerMinute;
    return true;
}

// ---- Names -----------------------------------------------------------------

bool is_forbidden_in_names(std::uint32_t code_point) {
    if (code_point < 0x20 || code_point == 0x7F) return true;
    return std::string_view("/\\:*?\"<>|").find(static_cast<char>(code_point)) != std::string_view::npos &&
           code_point < 0x80;
}

// CON, PRN, AUX, NUL, COM1..9, LPT1..9, COM¹²³, LPT¹²³, CONIN$, CONOUT$: in
// any letter case, these name devices on Windows, with or without an extension.
bool is_device_name(std::string_view word) {
    std::string upper;
    for (const char c : word) upper += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
        if (upper == device) return true;
    }
    const std::string_view head = std::string_view(upper).substr(0, 3);
    if (head != "COM" && head != "LPT") return false;
    const std::string_view number = std::string_view(upper).substr(3);
    if (number.size() == 1 && number[0] >= '1' && number[0] <= '9') return true;
    return number == "\xC2\xB9" || number == "\xC2\xB2" || number == "\xC2\xB3";
}

// `source` as a name that every file system stores as it is (see the
// header): UTF-8 that `page` encodes with no '?'.
std::string safe_name(std::string_view source, CodePage page) {
    std::string folded;
    append_folded(source, folded);
    std::string clean;
    for (std::size_t at = 0; at < folded.size();) {
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(std::string_view(folded).substr(at), code_point);
        if (length == 0 || is_forbidden_in_names(code_point)) {
            clean += '_';
            at += length == 0 ? 1 : length;
        } else {
            clean.append(folded, at, length);
            at += length;
        }
    }
    std::string stored;
    std::uint32_t replaced = 0;
    append_encoded(clean, page, stored, replaced);
    // `clean` holds no '?' of its own: each one is a character the page lacks.
    std::replace(stored.begin(), stored.end(), '?', '_');
    if (stored.size() > kMaxNameBytes) {
        std::size_t keep = kMaxNameBytes;
        if (page == CodePage::utf_8) {
            while ((static_cast<std::uint8_t>(stored[keep]) & 0xC0) == 0x80) --keep;
        }
        stored.resize(keep);
    }
    while (!stored.empty() && (stored.back() == '.' || stored.back() == ' ')) stored.pop_back();
    if (stored.empty()) stored.assign(1, '_');

    std::string name;
    append_decoded(stored, page, name);
    // Windows takes the part before the first dot, trailing blanks aside, as the device.
    std::size_t word_end = std::min(name.find('.'), name.size());
    while (word_end > 0 && name[word_end - 1] == ' ') --word_end;
    if (is_device_name(std::string_view(name).substr(0, word_end))) name.insert(word_end, 1, '_');
    return name;
}

// The lower-case letter of an upper-case one of ASCII, Latin-1 and Cyrillic
// (U+0400..U+04FF), as file systems that ignore letter case compare them.
std::uint32_t lower_letter(std::uint32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x410 && c <= 0x42F)) return c + 0x20;
    if (c >= 0x400 && c <= 0x40F) return c + 0x50;
    if (c == 0x4C0) return 0x4CF;
    const bool even_upper = (c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x4FF);
    if (even_upper && c % 2 == 0) return c + 1;
    if (c >= 0x4C1 && c <= 0x4CE && c % 2 == 1) return c + 1;
    return c;
}

// What two names are compared by: letter case folded (names are valid UTF-8).
std::string clash_key(std::string_view name) {
    std::string key;
    for (std::size_t at = 0; at < name.size();) {
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(name.substr(at), code_point);
        append_utf8(lower_letter(code_point), key);
        at += length;
    }
    return key;
}

}  // namespace

struct JtvBuilderState {
    ToJtvOptions options;
    std::string gap_title;               // folded UTF-8; empty: no gap entries
    std::vector<Channel> channels;       // in the order they were first read of
    std::unordered_map<std::string, std::uint32_t> channel_numbers;  // by id
    std::size_t last_channel = 0;        // programmes come mostly channel by channel
    ToJtvSummary counts;                 // the document's counters; channels come in finish()
    std::optional<FILETIME> earliest;    // the earliest start of an entry held
    std::string text;                    // scratch for a title being made
    EncodedTitle title;                  // scratch for its bytes
};

namespace {

Channel& channel_with_id(JtvBuilderState& state, const std::string& id) {
    if (state.last_channel < state.channels.size() && state.channels[state.last_channel].id == id) {
        return state.channels[state.last_channel];
    }
    const auto [found, added] = state.channel_numbers.try_emplace(id, static_cast<std::uint32_t>(state.channels.size()));
    if (added) state.channels.push_back(Channel{id, {}, false, {}, {}});
    state.last_channel = found->second;
    return state.channels[found->second];
}

// Each channel's name in `channels` order: safe, unique ignoring letter
// case in the name page. The first holder of a name keeps it.
std::vector<std::string> channel_names(const JtvBuilderState& state, std::vector<bool>& renamed) {
    const std::size_t count = state.channels.size();
    std::vector<std::string> names(count);
    std::unordered_set<std::string> taken;
    renamed.assign(count, false);
    for (std::size_t i = 0; i < count; ++i) {
        const Channel& channel = state.channels[i];
        const bool by_id = state.options.name_by_id || !channel.declared || is_white_space_only(channel.name_text);
        names[i] = safe_name(by_id ? channel.id : channel.name_text, state.options.name_page);
        renamed[i] = !taken.insert(clash_key(names[i])).second;
    }
    // For each clashing name, the number to try next: a thousand channels of
    // one name take a thousand tries, not half a million.
    std::unordered_map<std::string, std::uint64_t> next_number;
    for (std::size_t i = 0; i < count; ++i) {
        if (!renamed[i]) continue;
        for (std::uint64_t& n = next_number.try_emplace(clash_key(names[i]), 2).first->second;; ++n) {
            std::string candidate = names[i] + " (" + std::to_string(n) + ")";
            if (taken.insert(clash_key(candidate)).second) {
                names[i] = std::move(candidate);
                ++n;
                break;
            }
        }
    }
    return names;
}

// A record of the pair before its title offset is known.
struct PendingRecord {
    FILETIME start;
    std::uint32_t title;
    bool gap;
};

// The channel's records in order: programmes by start time (the first of
// equal starts kept), each followed by a gap entry at its stop when the next
// programme starts later or none follows.
std::vector<PendingRecord> channel_records(Channel& channel, const std::optional<std::uint32_t>& gap_title,
                                           ChannelReport& report) {
    std::vector<Entry> entries = unpack_entries(channel.entries, gap_title.has_value());
    channel.entries = PackedEntries{};  // unpacked: the packed bytes go
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
    const auto last = std::unique(entries.begin(), entries.end(),
                                  [](const Entry& a, const Entry& b) { return a.start == b.start; });
    report.same_start = static_cast<std::uint32_t>(entries.end() - last);
    entries.erase(last, entries.end());

    std::vector<PendingRecord> records;
    records.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        records.push_back({entry.start, entry.title, false});
        if (!gap_title || entry.stop_minutes == 0) continue;
        const FILETIME stop = entry.start + entry.stop_minutes * kTicksPerMinute;
        if (i + 1 == entries.size() || stop < entries[i + 1].start) records.push_back({stop, *gap_title, true});
    }
    return records;
}

// Writes the records as a pair: unshared when every title record can start
// at offset 65,535 at the latest and the count fits; otherwise each distinct
// title once, ending before the first record that still does not fit.
void write_pair(const std::vector<PendingRecord>& records, const TitleTable& titles, ChannelPair& pair,
                ChannelReport& report) {
    // (Unshared, 65,536 records never fit: each title record takes at least 3 bytes.)
    std::size_t unshared_end = kProgramDataHeader.size();
    bool shared = false;
    for (const PendingRecord& record : records) {
        if (unshared_end > kMaxTitleOffset) shared = true;
        unshared_end += title_record(titles, record.title).size();
    }

    pair.program_data_file.assign(kProgramDataHeader);
    pair.index_file.assign(kRecordCountSize, '\0');
    std::vector<std::uint16_t> placed(shared ? titles.starts.size() : 0, 0);  // shared: offset of each title, 0 none yet
    std::size_t written = 0;
    for (; written < records.size(); ++written) {
        const PendingRecord& record = records[written];
        if (written == kMaxRecords) break;
        std::uint16_t offset;
        if (shared && placed[record.title] != 0) {
            offset = placed[record.title];
            ++report.shared_titles;
        } else {
            if (pair.program_data_file.size() > kMaxTitleOffset) break;
            offset = static_cast<std::uint16_t>(pair.program_data_file.size());
            pair.program_data_file += title_record(titles, record.title);
            if (shared) placed[record.title] = offset;
        }
        std::uint8_t index_record[kIndexRecordSize];
        encode_index_record({record.start, offset}, index_record);
        pair.index_file.append(reinterpret_cast<const char*>(index_record), kIndexRecordSize);

        const std::uint16_t note = titles.notes[record.title];
        report.replaced_characters += static_cast<std::uint32_t>(note & ~kCutNote);
        report.titles_cut += (note & kCutNote) != 0;
        if (record.gap) {
            ++report.gaps;
        } else {
            ++report.written;
        }
    }
    store_le16(reinterpret_cast<std::uint8_t*>(pair.index_file.data()), static_cast<std::uint16_t>(written));
    if (written < records.size()) {
        // The first programme dropped, which the summary names; a gap entry
        // only when nothing but gap entries was dropped.
        const auto first_programme = std::find_if(records.begin() + static_cast<std::ptrdiff_t>(written), records.end(),
                                                  [](const PendingRecord& record) { return !record.gap; });
        report.first_dropped_start = first_programme != records.end() ? first_programme->start : records[written].start;
        report.gaps_no_room = static_cast<std::uint32_t>(
            std::count_if(records.begin() + static_cast<std::ptrdiff_t>(written), records.end(),
                          [](const PendingRecord& record) { return record.gap; }));
        report.no_room = static_cast<std::uint32_t>(records.size() - written) - report.gaps_no_room;
    }
}

}  // namespace

bool ToJtvSummary::anything_dropped_or_changed() const {
    if (no_title != 0 || bad_start != 0 || no_channel != 0) return true;
    return std::any_of(channels.begin(), channels.end(), [](const ChannelReport& channel) {
        return channel.renamed || channel.same_start != 0 || channel.no_room != 0 || channel.gaps_no_room != 0 ||
               channel.first_dropped_start.has_value() || channel.titles_cut != 0 || channel.replaced_characters != 0;
    });
}

JtvBuilder::JtvBuilder(const ToJtvOptions& options) : state_(new JtvBuilderState) {
    state_->options = options;
    if (options.gap_title) append_folded(*options.gap_title, state_->gap_title);
}

JtvBuilder::~JtvBuilder() = default;

void JtvBuilder::add_channel(const XmltvChannel& channel) {
    JtvBuilderState& state = *state_;
    Channel& held = channel_with_id(state, channel.id);
    if (held.declared) {
        ++state.counts.repeated_channels;
        return;
    }
    // New, or so far only named by programmes: this declaration names it.
    held.declared = true;
    const LangText* name = chosen_text(channel.display_names, state.options.languages);
    if (name != nullptr) held.name_text = name->text;
}

void JtvBuilder::add_programme(const XmltvProgramme& programme) {
    JtvBuilderState& state = *state_;
    const ToJtvOptions& options = state.options;
    ++state.counts.programmes;
    if (programme.channel.empty()) {
        ++state.counts.no_channel;
        return;
    }
    FILETIME start = 0;
    if (!target_start_time(options.zone, programme.start, start)) {
        ++state.counts.bad_start;
        return;
    }
    if ((options.window_start && start < *options.window_start) || (options.window_end && start >= *options.window_end)) {
        ++state.counts.outside_window;
        return;
    }
    const LangText* title = chosen_text(programme.titles, options.languages);
    if (title == nullptr) {
        ++state.counts.no_title;
        return;
    }
    state.text.clear();
    append_folded(title->text, state.text);
    bool cut_in_the_document = title->cut;
    if (options.with_subtitle) {
        const LangText* sub_title = chosen_text(programme.sub_titles, options.languages);
        if (sub_title != nullptr) {
            state.text += ". ";
            append_folded(sub_title->text, state.text);
            cut_in_the_document = cut_in_the_document || sub_title->cut;
        }
    }
    encode_title(state.text, options.charset, state.title);
    // A text the reader cut at its limit lost words even when what is left
    // folds to fewer than 4,999 bytes (a long run of white space): counted as cut.
    state.title.cut = state.title.cut || cut_in_the_document;

    // The stop only places a gap entry.
    const bool with_stop = !state.gap_title.empty();
    std::uint32_t stop_minutes = 0;
    FILETIME stop = 0;
    if (with_stop && target_start_time(options.zone, programme.stop, stop) && stop > start &&
        (stop - start) / kTicksPerMinute <= UINT32_MAX) {
        stop_minutes = static_cast<std::uint32_t>((stop - start) / kTicksPerMinute);
    }
    Channel& channel = channel_with_id(state, programme.channel);
    pack_entry(channel.entries, {start, stop_minutes, intern_title(channel.titles, state.title)}, with_stop);
    if (!state.earliest || start < *state.earliest) state.earliest = start;
}

bool JtvBuilder::finish(PairSink sink, void* context, ToJtvSummary& summary) {
    JtvBuilderState& state = *state_;
    summary = state.counts;
    summary.channels.clear();
    std::vector<bool> renamed;
    const std::vector<std::string> names = channel_names(state, renamed);
    std::vector<std::uint32_t> order(state.channels.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return names[a] < names[b]; });

    EncodedTitle gap;
    if (!state.gap_title.empty()) encode_title(state.gap_title, state.options.charset, gap);
    ChannelPair pair;
    for (const std::uint32_t number : order) {
        Channel& channel = state.channels[number];
        ChannelReport report;
        report.name = names[number];
        report.id = channel.id;
        report.renamed = renamed[number];
        report.declared = channel.declared;
        std::optional<std::uint32_t> gap_title;
        if (!state.gap_title.empty()) gap_title = intern_title(channel.titles, gap);
        const std::vector<PendingRecord> records = channel_records(channel, gap_title, report);
        pair.name = names[number];
        write_pair(records, channel.titles, pair, report);
        channel = Channel{};  // this channel's memory goes before the next pair is made

        summary.written += report.written;
        if (report.written != 0) {
            const FILETIME first = records.front().start;
            if (!summary.first_start || first < *summary.first_start) summary.first_start = first;
        }
        summary.channels.push_back(std::move(report));
        if (!sink(context, pair)) return false;
    }
    return true;
}

std::optional<FILETIME> JtvBuilder::earliest_start() const { return state_->earliest; }

XmltvHandlers JtvBuilder::handlers() {
    XmltvHandlers handlers;
    handlers.context = this;
    handlers.channel = [](void* builder, const XmltvChannel& channel) {
        static_cast<JtvBuilder*>(builder)->add_channel(channel);
    };
    handlers.programme = [](void* builder, const XmltvProgramme& programme) {
        static_cast<JtvBuilder*>(builder)->add_programme(programme);
    };
    return handlers;
}

bool is_blank_title(std::string_view title) { return is_white_space_only(title); }

}  // namespace skedmill
