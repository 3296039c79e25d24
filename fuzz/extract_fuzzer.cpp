// Extract over an in-memory pair. Input layout:
//   byte 0      flags: bit 0 index read fails after its bytes, bit 1 the same
//               for the program data, bit 2 the listing cannot be written
//   bytes 1..3  length of the index part (little-endian, cut to what is there)
//   then        the index file, then the program data file
// The run must never crash, and end in success or one of the defined failures.
#include <cstddef>
#include <cstdint>
#include <string>

#include "convert/core.hpp"
#include "fuzz_support.hpp"

namespace {

struct Listing {
    std::string bytes;
    bool fail;
};

bool collect(void* context, std::string_view bytes) {
    auto& listing = *static_cast<Listing*>(context);
    if (listing.fail) return false;
    listing.bytes += bytes;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace skedmill;
    if (size < 4) return 0;
    const std::uint8_t flags = data[0];
    std::size_t index_size = data[1] | data[2] << 8 | data[3] << 16;
    data += 4;
    size -= 4;
    if (index_size > size) index_size = size;

    PairBytes pair = view_pair(data, index_size, data + index_size, size - index_size);
    pair.index_failed = flags & 1;
    pair.program_data_failed = flags & 2;

    Listing listing{{}, (flags & 4) != 0};
    const ModeOutcome outcome = extract_records(pair, collect, &listing);
    switch (outcome.failure) {
        case Failure::none:
            FUZZ_CHECK(outcome.number == 0);
            FUZZ_CHECK(listing.bytes.empty() == (pair.record_count == 0));
            FUZZ_CHECK(listing.bytes.size() >= pair.record_count * 4u);  // "1 1 1601 0 0 1\r\n\r\n" at the least
            break;
        case Failure::read_error:
            FUZZ_CHECK(pair.index_failed || pair.program_data_failed);
            FUZZ_CHECK(outcome.number == 0);
            break;
        case Failure::write_error:
            FUZZ_CHECK(listing.fail);
            FUZZ_CHECK(outcome.number == 0);
            break;
        case Failure::index_cut_short:
        case Failure::invalid_start_time:
        case Failure::program_data_cut_short:
            FUZZ_CHECK(outcome.number >= 1 && outcome.number <= pair.record_count);
            break;
        default:
            FUZZ_CHECK(!"a failure that extraction never gives");
    }
    return 0;
}
