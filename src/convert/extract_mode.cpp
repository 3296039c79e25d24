// Extract mode over files. The index file is read in two gulps (its count,
// then exactly the records it declares) and the reachable part of the
// program data file in one, so a run costs a handful of system calls; the
// listing goes out in blocks of about 64 KiB.
#include <cstdint>
#include <memory>
#include <string>

#include "convert/core.hpp"
#include "convert/modes.hpp"
#include "formats/guide_pair.hpp"
#include "platform/files.hpp"

namespace skedmill {
namespace {

bool write_listing_file(void* context, const std::string& bytes) {
    return platform::write_all(*static_cast<platform::File*>(context), bytes.data(), bytes.size());
}

}  // namespace

ModeOutcome extract_guide(const FileNameSet& names) {
    platform::File listing = platform::create_or_truncate(names.listing, false);
    if (!listing.is_open()) return {Failure::listing_unopenable};
    // Both inputs are opened before either result is looked at.
    platform::File index = platform::open_for_reading(names.index);
    platform::File program_data = platform::open_for_reading(names.program_data);
    if (!index.is_open() || !program_data.is_open()) return {Failure::pair_unopenable};

    std::uint8_t count_field[kRecordCountSize];
    bool count_failed = false;
    const std::size_t count_bytes = platform::read_up_to(index, count_field, sizeof count_field, count_failed);
    if (count_failed) return {Failure::read_error};

    PairBytes pair{};
    pair.record_count = load_le16_at_end(count_field, count_bytes);
    const std::size_t index_records_wanted = kIndexRecordSize * pair.record_count;
    const auto index_records = std::make_unique_for_overwrite<std::uint8_t[]>(index_records_wanted);
    pair.index_records = index_records.get();
    pair.index_records_size = platform::read_up_to(index, index_records.get(), index_records_wanted, pair.index_failed);

    // No index record can reach past kMaxReachableProgramData.
    std::unique_ptr<std::uint8_t[]> program_data_bytes;
    if (pair.record_count > 0) {
        program_data_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxReachableProgramData);
        pair.program_data = program_data_bytes.get();
        pair.program_data_size = platform::read_up_to(program_data, program_data_bytes.get(), kMaxReachableProgramData,
                                                      pair.program_data_failed);
    }

    const ModeOutcome outcome = extract_records(pair, write_listing_file, &listing);
    if (!outcome.succeeded()) return outcome;
    if (!listing.close()) return {Failure::write_error};
    index.close();  // read-only: nothing can be lost here
    program_data.close();
    return {};
}

}  // namespace skedmill
