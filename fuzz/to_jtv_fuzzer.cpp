// XMLTV bytes -> reader -> guide pairs, twice: with the default options, and
// with UTF-8 titles and names, a fixed zone, sub-titles and gap entries.
// Whatever the document, every pair must be one that skedmill's extract
// reads (and, when it shares no title record, one that generate writes again
// byte for byte from that listing), under a name that is unique and safe,
// and the summary must account for every programme.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/to_jtv.hpp"
#include "convert/core.hpp"
#include "formats/guide_pair.hpp"
#include "formats/memory_listing.hpp"
#include "fuzz_support.hpp"
#include "xmltv/xmltv_reader.hpp"

namespace {

using namespace skedmill;

// State shared across check_pair callbacks: the page names must encode into, the names in the
// order they arrived, a case-folded set that rejects two names differing only in ASCII letter
// case, and a copy of each pair for comparison with the summary after finish.
struct Pairs {
    CodePage name_page;
    std::vector<std::string> names;
    std::set<std::string> folded_names;  // ASCII letter case folded
    std::vector<ChannelPair> pairs;      // every pair (inputs are small), checked against its report at the end
};

void check_name(const std::string& name, CodePage page) {
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name.back() != '.' && name.back() != ' ');
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        FUZZ_CHECK(byte >= 0x20 && byte != 0x7F);
        FUZZ_CHECK(std::string_view("/\\:*?\"<>|").find(c) == std::string_view::npos);
    }
    std::string stored;
    std::uint32_t replaced = 0;
    // append_encoded counts in `replaced` the characters it could not represent; any count above
    // zero fails the name.
    append_encoded(name, page, stored, replaced);
    FUZZ_CHECK(replaced == 0);
}

bool check_pair(void* context, const ChannelPair& pair) {
    auto& pairs = *static_cast<Pairs*>(context);
    check_name(pair.name, pairs.name_page);
    // Each name must sort strictly after the one before it.
    FUZZ_CHECK(pairs.names.empty() || pairs.names.back() < pair.name);
    std::string folded;
    for (const char c : pair.name) folded += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    FUZZ_CHECK(pairs.folded_names.insert(folded).second);
    pairs.names.push_back(pair.name);

    const auto* index = reinterpret_cast<const std::uint8_t*>(pair.index_file.data());
    const auto* data = reinterpret_cast<const std::uint8_t*>(pair.program_data_file.data());
    FUZZ_CHECK(pair.index_file.size() >= kRecordCountSize);
    // The record count is the little-endian 16-bit value at the index's start; the file must be
    // exactly that field plus count records, so a count of 3 means kRecordCountSize + 3 *
    // kIndexRecordSize bytes.
    const std::uint32_t count = load_le16(index);
    FUZZ_CHECK(pair.index_file.size() == kRecordCountSize + kIndexRecordSize * count);
    FUZZ_CHECK(pair.program_data_file.compare(0, kProgramDataHeader.size(), kProgramDataHeader) == 0);
    // The program data may be no longer than a title of the greatest length placed at the greatest
    // offset.
    FUZZ_CHECK(pair.program_data_file.size() <= kMaxTitleOffset + kTitleLengthSize + kMaxTitleLength);
    for (std::uint32_t i = 0; i < count; ++i) {
        const IndexRecord record = decode_index_record(index + kRecordCountSize + kIndexRecordSize * i);
        // Every title offset must point past the header and inside the file.
        FUZZ_CHECK(record.title_offset >= kProgramDataHeader.size() && record.title_offset < pair.program_data_file.size());
    }
    std::string listing;
    FUZZ_CHECK(extract_records(view_pair(index, pair.index_file.size(), data, pair.program_data_file.size()),
                               append_to_string, &listing)
                   .succeeded());
    // Extraction must succeed, and it yields an empty listing exactly when the count is zero.
    FUZZ_CHECK(listing.empty() == (count == 0));
    pairs.pairs.push_back(pair);
    return true;
}

// A pair that shares no title record comes back from its own listing.
void check_regenerates(const ChannelPair& pair) {
    // Extracts the pair, feeds that listing back through generate, and requires the generated
    // index records to match the index after its count field and the title records to match the
    // program data after its header.
    const auto* index = reinterpret_cast<const std::uint8_t*>(pair.index_file.data());
    const auto* data = reinterpret_cast<const std::uint8_t*>(pair.program_data_file.data());
    std::string listing;
    extract_records(view_pair(index, pair.index_file.size(), data, pair.program_data_file.size()), append_to_string,
                    &listing);
    MemoryListing memory{listing};
    ListingReader reader;
    start_memory_listing(reader, memory, fuzz::kReaderBuffer);
    GeneratedRecords records;
    FUZZ_CHECK(generate_records(reader, records).succeeded());
    FUZZ_CHECK(pair.index_file.compare(kRecordCountSize, std::string::npos, records.index_records) == 0);
    FUZZ_CHECK(load_le16(index) == records.record_count);
    FUZZ_CHECK(pair.program_data_file.compare(kProgramDataHeader.size(), std::string::npos, records.title_records) == 0);
}

// The whole input goes to the reader in one feed call; only builder.finish must succeed, whatever
// the reader made of the bytes.
void convert(const std::uint8_t* data, std::size_t size, const ToJtvOptions& options) {
    JtvBuilder builder(options);
    XmltvReader reader(builder.handlers());
    reader.feed(data, size);
    reader.finish();

    Pairs pairs{options.name_page, {}, {}, {}};
    ToJtvSummary summary;
    FUZZ_CHECK(builder.finish(check_pair, &pairs, summary));
    FUZZ_CHECK(summary.channels.size() == pairs.names.size());

    // Each programme must be counted once: either dropped for the whole document (no title, bad
    // start, no channel, outside the window) or, per channel, written, same_start or no_room.
    std::uint64_t accounted = summary.no_title + summary.bad_start + summary.no_channel + summary.outside_window;
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < summary.channels.size(); ++i) {
        const ChannelReport& report = summary.channels[i];
        FUZZ_CHECK(report.name == pairs.names[i]);
        // A channel's index count covers both its written entries and its gap entries.
        FUZZ_CHECK(report.written + report.gaps == load_le16(reinterpret_cast<const std::uint8_t*>(
                                                        pairs.pairs[i].index_file.data())));
        // A channel with any no_room drops must record the start of the first dropped one.
        FUZZ_CHECK(report.first_dropped_start.has_value() || report.no_room == 0);
        accounted += report.written + report.same_start + report.no_room;
        written += report.written;
        // Only pairs that share no title record are required to come back byte for byte.
        if (report.shared_titles == 0) check_regenerates(pairs.pairs[i]);
    }
    FUZZ_CHECK(accounted == summary.programmes);
    FUZZ_CHECK(written == summary.written);
    FUZZ_CHECK(summary.first_start.has_value() == (written != 0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    convert(data, size, ToJtvOptions{});

    ToJtvOptions options;
    options.languages = {"ru", "en"};
    options.with_subtitle = true;
    options.charset = CodePage::utf_8;
    options.name_page = CodePage::utf_8;
    options.zone.keep_written_wall_clock = false;
    // 5 * 3600 + 45 * 60 is 20700 seconds, an offset that is not a whole number of hours.
    options.zone.fixed_offset_seconds = 5 * 3600 + 45 * 60;
    options.gap_title = "Break";
    convert(data, size, options);
    return 0;
}
