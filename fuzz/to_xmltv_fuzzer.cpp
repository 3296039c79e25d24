// Channel guides -> XMLTV text -> our XMLTV reader. The input describes a
// few channels of records (names, starts and title bytes taken from it) and
// the options; whatever they hold, the text must read back without an error,
// with every channel and exactly the programmes written, each start and stop
// an XMLTV time, a channel's programmes in strictly increasing time order, a
// stop where the next entry starts and none after the last, and the summary
// must account for every record (but those without their titles, which only
// end a programme: their reader counts them).
//
// Input layout, little-endian:
//   byte 0: options: bits 0-2 charset, bit 3 a gap title ("GAP"), bits 4-5
//           the zone (fixed, summer time, or an offset that moves with the
//           instant by minutes and seconds), bit 6 an id prefix and suffix;
//   byte 1: the fixed offset in quarter hours (signed, any value);
//   then items: a byte k; k == 0xC0 starts a channel whose name is the next
//   (following byte % 16) bytes; otherwise a record: a 4-byte start in
//   minutes from 2024-01-01 (k odd) or an 8-byte raw start (k even), a
//   record without its title when k >= 0xE0, then
//   a title of k % 24 bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/to_xmltv.hpp"
#include "fuzz_support.hpp"
#include "xmltv/xmltv_reader.hpp"
#include "xmltv/xmltv_time.hpp"

namespace {

using namespace skedmill;

constexpr FILETIME kMinute = 600'000'000;
constexpr FILETIME k2024 = 0x1DA3C457689C000ull;       // 2024-01-01 00:00
constexpr FILETIME kMarch31 = 0x1DA82FE5FB74000ull;    // 2024-03-31 00:00
constexpr FILETIME kOctober27 = 0x1DB28032A76C000ull;  // 2024-10-27 00:00

std::int32_t summer_time(const void*, FILETIME utc) {
    return utc >= kMarch31 + 60 * kMinute && utc < kOctober27 + 60 * kMinute ? 7200 : 3600;
}

// An offset that changes every few hours, in steps that need not be whole
// minutes: every kind of gap, repeat and unwritable offset.
std::int32_t restless(const void*, FILETIME utc) {
    const FILETIME step = utc / (180 * kMinute);
    return static_cast<std::int32_t>(step * 2654435761u % 100'000) - 50'000;
}

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool take(std::size_t count, std::string_view& out) {
        if (size - at < count) return false;
        out = std::string_view(reinterpret_cast<const char*>(data + at), count);
        at += count;
        return true;
    }
    std::uint64_t little_endian(std::string_view bytes) {
        std::uint64_t value = 0;
        for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
        return value;
    }
};

struct Channel {
    std::string name;
    std::vector<GuideRecord> records;
};

struct ReadBack {
    std::vector<XmltvChannel> channels;
    std::vector<XmltvProgramme> programmes;
};

// The instant an XMLTV time names, in seconds since 1601 (may be negative near the start).
std::int64_t instant_of(const std::string& text) {
    XmltvTime time{};
    FUZZ_CHECK(parse_xmltv_time(text, time));
    FUZZ_CHECK(time.zone_written);
    return static_cast<std::int64_t>(time.wall_clock / 10'000'000) - time.offset_seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t flags = data[0];
    static constexpr CodePage kPages[] = {CodePage::cp1251, CodePage::cp866,     CodePage::koi8_r, CodePage::koi8_u,
                                          CodePage::iso_8859_5, CodePage::cp1252, CodePage::utf_8, CodePage::cp1251};
    ToXmltvOptions options;
    options.charset = kPages[flags & 7];
    if (flags & 8) options.gap_title = "GAP";
    options.zone.keep_written_wall_clock = false;
    options.zone.fixed_offset_seconds = static_cast<std::int8_t>(data[1]) * 900;
    if ((flags >> 4 & 3) == 1) options.zone.offset_at = summer_time;
    if ((flags >> 4 & 3) >= 2) options.zone.offset_at = restless;
    if (flags & 64) {
        options.id_prefix = "p&<";
        options.id_suffix = ".example\x01";
    }
    options.generator_version = "fuzz";

    Reader input{data, size, 2};
    std::vector<Channel> channels;
    std::size_t records = 0;
    std::size_t unread = 0;  // records whose title their reader could not read: only ends a programme
    std::string_view kind;
    while (input.take(1, kind)) {
        const auto k = static_cast<std::uint8_t>(kind[0]);
        std::string_view bytes;
        if (k == 0xC0) {
            std::string_view length;
            if (!input.take(1, length) || !input.take(static_cast<std::uint8_t>(length[0]) % 16, bytes)) break;
            channels.push_back({std::string(bytes), {}});
            continue;
        }
        if (channels.empty()) channels.push_back({"first", {}});
        if (!input.take(k % 2 != 0 ? 4 : 8, bytes)) break;
        FILETIME start = input.little_endian(bytes);
        if (k % 2 != 0) start = k2024 + start * kMinute;
        std::string_view title;
        if (!input.take(k % 24, title)) break;
        const bool title_unread = k >= 0xE0;
        channels.back().records.push_back({start, title, title_unread});
        ++records;
        unread += title_unread ? 1 : 0;
    }

    ToXmltvSummary summary;
    std::string text;
    append_xmltv_start(options, text, summary);
    for (const Channel& channel : channels) append_channel_of(options, channel.name, text, summary);
    std::vector<std::uint32_t> written;
    for (const Channel& channel : channels) {
        const std::uint32_t before = summary.programmes;
        // A fuzzed channel's titles are short: it always fits.
        FUZZ_CHECK(append_programmes_of(options, channel.name, channel.records, text, summary));
        written.push_back(summary.programmes - before);
    }
    append_xmltv_end(text);
    FUZZ_CHECK(summary.channels == channels.size());
    FUZZ_CHECK(summary.programmes + summary.gap_entries + summary.untitled + summary.same_start + summary.bad_start ==
               records - unread);
    FUZZ_CHECK(summary.utf8_titles <= records);

    ReadBack read;
    XmltvHandlers handlers{&read,
                           [](void* c, const XmltvChannel& channel) {
                               static_cast<ReadBack*>(c)->channels.push_back(channel);
                           },
                           [](void* c, const XmltvProgramme& programme) {
                               static_cast<ReadBack*>(c)->programmes.push_back(programme);
                           }};
    XmltvReader reader(handlers);
    FUZZ_CHECK(reader.feed(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    FUZZ_CHECK(reader.finish());
    FUZZ_CHECK(read.channels.size() == channels.size());
    FUZZ_CHECK(read.programmes.size() == summary.programmes);

    std::size_t at = 0;
    for (std::size_t c = 0; c < channels.size(); ++c) {
        FUZZ_CHECK(read.channels[c].display_names.size() == 1);
        for (std::uint32_t i = 0; i < written[c]; ++i, ++at) {
            const XmltvProgramme& programme = read.programmes[at];
            FUZZ_CHECK(programme.channel == read.channels[c].id);
            FUZZ_CHECK(programme.titles.size() == 1 && !programme.titles[0].text.empty());
            const std::int64_t start = instant_of(programme.start);
            if (i > 0) FUZZ_CHECK(start > instant_of(read.programmes[at - 1].start));
            if (!programme.stop.empty()) {
                FUZZ_CHECK(instant_of(programme.stop) > start);
                if (i + 1 < written[c]) FUZZ_CHECK(instant_of(programme.stop) <= instant_of(read.programmes[at + 1].start));
            } else {
                FUZZ_CHECK(i + 1 == written[c]);
            }
        }
    }
    return 0;
}
