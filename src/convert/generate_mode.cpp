// Generate mode over files. The placeholder count and the header go out
// first, so that their failures are seen first; then the records are written
// in blocks as they gather, and the real count goes over the placeholder last.
#include <cstdint>

#include "convert/core.hpp"
#include "convert/modes.hpp"
#include "formats/guide_pair.hpp"
#include "formats/text_listing.hpp"
#include "platform/files.hpp"

namespace skedmill {
namespace {

std::int64_t read_listing_file(void* context, std::uint8_t* buffer, std::size_t capacity) {
    return platform::read_some(*static_cast<platform::File*>(context), buffer, capacity);
}

struct PairFiles {
    platform::File index;
    platform::File program_data;
};

bool write_records(void* context, const GeneratedRecords& records) {
    auto& files = *static_cast<PairFiles*>(context);
    return platform::write_all(files.index, records.index_records.data(), records.index_records.size()) &&
           platform::write_all(files.program_data, records.title_records.data(), records.title_records.size());
}

}  // namespace

ModeOutcome generate_guide(const FileNameSet& names) {
    platform::File listing = platform::open_for_reading(names.listing);
    if (!listing.is_open()) return {Failure::listing_unopenable};
    // Both outputs are opened before either result is looked at.
    PairFiles files{platform::create_or_truncate(names.index, true),
                    platform::create_or_truncate(names.program_data, true)};
    if (!files.index.is_open() || !files.program_data.is_open()) return {Failure::pair_unopenable};

    const std::uint8_t placeholder_count[kRecordCountSize] = {0, 0};
    if (!platform::write_all(files.index, placeholder_count, sizeof placeholder_count)) return {Failure::write_error};
    if (!platform::write_all(files.program_data, kProgramDataHeader.data(), kProgramDataHeader.size())) {
        return {Failure::write_error};
    }

    ListingReader reader;
    start_listing(reader, read_listing_file, &listing);
    GeneratedRecords records;
    const ModeOutcome outcome = generate_records(reader, records, write_records, &files);
    // On a faulty entry the records before it still go out, behind the
    // placeholder count 0, so the pair reads as an empty guide.
    const bool records_written = write_records(&files, records);
    if (!outcome.succeeded()) return outcome;

    std::uint8_t final_count[kRecordCountSize];
    store_le16(final_count, static_cast<std::uint16_t>(records.record_count));
    if (!records_written || !platform::seek_to_start(files.index) ||
        !platform::write_all(files.index, final_count, sizeof final_count)) {
        return {Failure::write_error};
    }
    listing.close();  // read-only: nothing can be lost here
    const bool index_closed = files.index.close();
    const bool program_data_closed = files.program_data.close();
    if (!index_closed || !program_data_closed) return {Failure::write_error};
    return {};
}

}  // namespace skedmill
