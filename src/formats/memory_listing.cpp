/*
 * Feeds an in-memory listing to a ListingReader in chunk-sized reads, failing once fail_after
 * bytes have gone out.
 */
#include "formats/memory_listing.hpp"

#include <algorithm>
#include <cstring>

namespace skedmill {

std::int64_t read_memory_listing(void* context, std::uint8_t* buffer, std::size_t capacity) {
    auto& listing = *static_cast<MemoryListing*>(context);
    if (listing.position >= listing.fail_after) return -1;
    // With fail_after 10, position 8 and chunk 4, two bytes go out and the next call returns -1;
    // past the bytes it returns 0.
    const std::size_t n = std::min({capacity, listing.chunk, listing.bytes.size() - listing.position,
                                    listing.fail_after - listing.position});
    if (n != 0) std::memcpy(buffer, listing.bytes.data() + listing.position, n);
    listing.position += n;
    return static_cast<std::int64_t>(n);
}

void start_memory_listing(ListingReader& reader, MemoryListing& listing, std::size_t buffer_size) {
    listing.position = 0;
    start_listing(reader, read_memory_listing, &listing, buffer_size);
}

}  // namespace skedmill
