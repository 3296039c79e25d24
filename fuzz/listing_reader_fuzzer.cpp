// Any bytes through the listing reader: it must stop, never overflow, and
// every entry it yields must carry a title that generate could store. The
// bytes are read three times: with a buffer that holds whole entries, where
// the fast path reads every entry after the first that lies whole in it (a
// numbers line of the shape of the line before at that shape's offsets,
// others by the scans); with a buffer of 61 bytes, which cuts such lines at
// its end in every place and has the shape tried anew at each refill; and
// with a 2-byte buffer, which holds no entry whole and leaves every entry to
// the general path. All must give the same entries and end the same way.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/memory_listing.hpp"
#include "formats/text_listing.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace skedmill;

// Reads every entry, checks it, and gives the entries as listing lines
// (unambiguous: a title holds no LF) and how the reading ended.
std::string read_and_check(const std::uint8_t* data, std::size_t size, std::size_t buffer_size, ListingRead& ending) {
    MemoryListing listing{{reinterpret_cast<const char*>(data), size}};
    ListingReader reader;
    start_memory_listing(reader, listing, buffer_size);
    ListingEntry entry;
    std::size_t entries = 0;
    std::string read_entries;
    while ((ending = read_entry(reader, entry)) == ListingRead::entry) {
        // An empty title comes only from a NUL as the title's first byte.
        FUZZ_CHECK(entry.title.size() <= kMaxTitleLength);
        FUZZ_CHECK(entry.title.find('\0') == std::string::npos);
        FUZZ_CHECK(entry.title.find('\n') == std::string::npos);
        if (!entry.title.empty()) {
            const unsigned char first = static_cast<unsigned char>(entry.title[0]);
            FUZZ_CHECK(first != ' ' && (first < 0x09 || first > 0x0D));
        }
        // Every entry takes at least its six digits and one title byte.
        FUZZ_CHECK(++entries <= size / 7);
        append_listing_entry(read_entries, entry, entry.title);
    }
    FUZZ_CHECK(ending != ListingRead::read_error);  // memory never fails
    return read_entries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ListingRead fast_ending;
    ListingRead cut_ending;
    ListingRead general_ending;
    const std::string with_fast_path = read_and_check(data, size, fuzz::kReaderBuffer, fast_ending);
    const std::string with_lines_cut = read_and_check(data, size, 61, cut_ending);
    const std::string general_path_only = read_and_check(data, size, 2, general_ending);
    FUZZ_CHECK(with_fast_path == general_path_only);
    FUZZ_CHECK(fast_ending == general_ending);
    FUZZ_CHECK(with_lines_cut == general_path_only);
    FUZZ_CHECK(cut_ending == general_ending);
    return 0;
}
