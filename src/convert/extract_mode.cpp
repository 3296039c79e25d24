// Extract mode over files. The reachable part of the program data file is
// read in one gulp, the index file's records in blocks of 64 KiB through one
// buffer, and the listing goes out in blocks of about 64 KiB: a run costs a
// handful of system calls and few fresh memory pages, whose first touch
// costs about as much as a system call.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>

#include "convert/core.hpp"
#include "convert/modes.hpp"
#include "formats/guide_pair.hpp"
#include "platform/files.hpp"

namespace skedmill {
namespace {

constexpr std::size_t kIndexBlockSize = 64 * 1024;

bool write_listing_file(void* context, std::string_view bytes) {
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

    const std::uint32_t record_count = load_le16_at_end(count_field, count_bytes);
    if (record_count > 0) {
        PairBytes pair{};
        // The reachable part of the program data file, whole: the records may
        // point anywhere in it, in any order. No record can reach past
        // kMaxReachableProgramData.
        const auto program_data_bytes = std::make_unique_for_overwrite<std::uint8_t[]>(kMaxReachableProgramData);
        pair.program_data = program_data_bytes.get();
        pair.program_data_size = platform::read_up_to(program_data, program_data_bytes.get(), kMaxReachableProgramData,
                                                      pair.program_data_failed);

        // The index records in blocks through one buffer, converted block by
        // block: a block that comes back short is the file's end (or a read
        // error) and the last one converted.
        constexpr std::uint32_t kBlockRecords = kIndexBlockSize / kIndexRecordSize;
        const auto index_block = std::make_unique_for_overwrite<std::uint8_t[]>(kBlockRecords * kIndexRecordSize);
        for (std::uint32_t done = 0; done < record_count; done += kBlockRecords) {
            pair.first_record_number = done + 1;
            pair.record_count = std::min(record_count - done, kBlockRecords);
            pair.index_records = index_block.get();
            pair.index_records_size = platform::read_up_to(index, index_block.get(), kIndexRecordSize * pair.record_count,
                                                           pair.index_failed);
            const ModeOutcome outcome = extract_records(pair, write_listing_file, &listing);
            if (!outcome.succeeded()) return outcome;
        }
    }

    if (!listing.close()) return {Failure::write_error};
    index.close();  // read-only: nothing can be lost here
    program_data.close();
    return {};
}

}  // namespace skedmill
