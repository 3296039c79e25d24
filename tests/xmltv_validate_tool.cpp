// Writes XMLTV documents with the guide-to-XMLTV conversion, for programs
// nobody here wrote (tests/xmltv_validate_check.py runs xmllint against the
// XMLTV DTD, tv_validate_file and tv_sort on them):
//   skedmill_xmltv_validate_tool DIRECTORY
// Writes DIRECTORY/escaping.xml and DIRECTORY/summer_time.xml. Exits 0, or
// 1 with a line on standard error.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/to_xmltv.hpp"

namespace {

using namespace skedmill;

constexpr FILETIME kMinute = 600'000'000;
constexpr FILETIME k2015_09_14_0600 = 0x01D0EEB29713F000ull;
constexpr FILETIME kMarch31 = 0x1DA82FE5FB74000ull;    // 2024-03-31 00:00
constexpr FILETIME kOctober27 = 0x1DB28032A76C000ull;  // 2024-10-27 00:00

// Europe/Berlin in 2024: +2 from 31 March 01:00 UTC to 27 October 01:00 UTC, +1 otherwise.
std::int32_t berlin_offset(const void*, FILETIME utc) {
    return utc >= kMarch31 + 60 * kMinute && utc < kOctober27 + 60 * kMinute ? 7200 : 3600;
}

struct Channel {
    std::string name;
    std::vector<GuideRecord> records;
};

bool write(const std::string& path, const ToXmltvOptions& options, const std::vector<Channel>& channels) {
    ToXmltvSummary summary;
    std::string text;
    append_xmltv_start(options, text, summary);
    for (const Channel& channel : channels) append_channel_of(options, channel.name, text, summary);
    for (const Channel& channel : channels) {
        if (!append_programmes_of(options, channel.name, channel.records, text, summary)) return false;
    }
    append_xmltv_end(text);
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 1;
    }
    const std::string directory = argv[1];
    const FILETIME t = k2015_09_14_0600;

    // Markup and control characters, UTF-8 and cp1251 titles, a fixed zone.
    ToXmltvOptions plain;
    plain.zone.keep_written_wall_clock = false;
    plain.zone.fixed_offset_seconds = 3 * 3600;
    plain.generator_version = "0.0 \"test\" <&>";
    const std::vector<Channel> escaping = {
        {"one.example.org",
         {{t, "Tom & Jerry <3> \"live\" 'too'"},
          {t + 30 * kMinute, "\xCD\xEE\xE2\xEE\xF1\xF2\xE8\t\x01\x1F"},                  // "Новости" in cp1251
          {t + 60 * kMinute, "\xD0\x9F\xD0\xBE\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xB0 \xC2\x85"},  // "Погода" NEL, UTF-8
          {t + 90 * kMinute, "a\x98z \x7F"},
          // Titles of white space alone are no titles (tv_validate_file: "Empty title").
          {t + 120 * kMinute, "\xA0 \xA0"},                       // no-break spaces in cp1251
          {t + 150 * kMinute, "\xE3\x80\x80\xE2\x80\x83"},  // ideographic and em space, UTF-8
          {t + 180 * kMinute, "after them"}}},
        {"two.example.org", {{t + 60 * kMinute, "x &amp; y"}, {t, "]]> <!-- -->"}}},
    };

    // Summer time: the spring gap, the autumn repeat, gap entries as stops,
    // equal instants, channel ids with a prefix and a suffix.
    ToXmltvOptions berlin = plain;
    berlin.zone.offset_at = berlin_offset;
    berlin.gap_title = "GAP";
    berlin.id_prefix = "de.";
    berlin.id_suffix = ".example.org";
    const FILETIME m = kMarch31;
    const FILETIME o = kOctober27;
    const std::vector<Channel> summer = {
        {"berlin",
         {{m + 90 * kMinute, "before the change"},
          {m + 150 * kMinute, "in the spring gap"},
          {m + 210 * kMinute, "the same instant"},
          {m + 240 * kMinute, "GAP"},
          {m + 300 * kMinute, "after a gap"},
          {o + 90 * kMinute, "summer"},
          {o + 150 * kMinute, "the hour that comes twice"},
          {o + 180 * kMinute, "winter"},
          {o + 240 * kMinute, "GAP"}}},
    };
    return write(directory + "/escaping.xml", plain, escaping) && write(directory + "/summer_time.xml", berlin, summer)
               ? 0
               : 1;
}
