// A text listing held in memory, as a source for ListingReader: for tests,
// fuzzers and benchmarks, and for anyone who embeds the conversions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "formats/text_listing.hpp"

namespace skedmill {

struct MemoryListing {
    std::string_view bytes;  // must outlive the reading
    // The most bytes one read hands out, to put refills anywhere.
    std::size_t chunk = std::numeric_limits<std::size_t>::max();
    // Reads fail once this many bytes have gone out, as a disk error would.
    std::size_t fail_after = std::numeric_limits<std::size_t>::max();
    std::size_t position = 0;  // bytes handed out so far
};

// A ListingSource over a MemoryListing (the context).
std::int64_t read_memory_listing(void* context, std::uint8_t* buffer, std::size_t capacity);

// Starts `reader` over `listing` from its first byte.
void start_memory_listing(ListingReader& reader, MemoryListing& listing,
                          std::size_t buffer_size = kListingBufferSize);

}  // namespace skedmill
