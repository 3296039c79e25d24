// Extract in memory: a guide pair's bytes -> listing lines.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "convert/core.hpp"
#include "formats/guide_pair.hpp"
#include "formats/start_time.hpp"
#include "formats/text_listing.hpp"

namespace skedmill {
namespace {

// The listing's lines gather in one block of memory, written in place, and
// go to the sink whenever about 64 KiB have gathered. The block has room for
// that and one more entry with the longest title a listing carries; it stays
// below the size that the allocator would map afresh for every call.
constexpr std::size_t kPendingRoom = kListingBlockSize + listing_entry_room(kMaxTitleLength);

struct PendingListing {
    ListingSink sink;
    void* context;
    std::unique_ptr<char[]> bytes = std::make_unique_for_overwrite<char[]>(kPendingRoom);
    std::size_t size = 0;
};

bool hand_over(PendingListing& listing) {
    const bool written = listing.size == 0 || listing.sink(listing.context, {listing.bytes.get(), listing.size});
    listing.size = 0;
    return written;
}

// Stops the run at a faulty record: the complete records before it are handed over.
ModeOutcome stop_at(PendingListing& listing, ModeOutcome outcome) {
    hand_over(listing);
    return outcome;
}

}  // namespace

PairBytes view_pair(const std::uint8_t* index_file, std::size_t index_size, const std::uint8_t* program_data_file,
                    std::size_t program_data_size) {
    const std::size_t count_bytes = index_size < kRecordCountSize ? index_size : kRecordCountSize;
    return PairBytes{load_le16_at_end(index_file, index_size),
                     index_file + count_bytes,
                     index_size - count_bytes,
                     false,
                     program_data_file,
                     program_data_size,
                     false};
}

ModeOutcome extract_records(const PairBytes& pair, ListingSink sink, void* context) {
    PendingListing listing{sink, context};
    // Records mostly come in order, many to a day: the date is worked out
    // once a day, and so are the numbers line's parts but its time of day,
    // at the day's second record (so that records each on a day of its own
    // cost no more than before).
    RecentDay recent_day;
    ListingLineParts line_parts;
    std::uint32_t parts_day = RecentDay{}.day;  // the day line_parts hold; none yet
    for (std::uint32_t i = 0; i < pair.record_count; ++i) {
        const std::uint32_t number = pair.first_record_number + i;
        const std::size_t record_start = kIndexRecordSize * i;
        if (pair.index_records_size < record_start + kIndexRecordSize) {
            if (pair.index_failed) return stop_at(listing, {Failure::read_error});
            return stop_at(listing, {Failure::index_cut_short, number});
        }
        const IndexRecord record = decode_index_record(pair.index_records + record_start);

        SYSTEMTIME calendar_time;
        const std::uint32_t day_before = recent_day.day;  // of the record before
        if (!file_time_to_system_time(record.start_time, calendar_time, recent_day)) {
            return stop_at(listing, {Failure::invalid_start_time, number});
        }

        std::string_view title;
        const TitleRecordStatus status =
            read_title_record(pair.program_data, pair.program_data_size, record.title_offset, title);
        // Past the bytes that a failed read delivered, the record is unknown, not missing.
        const bool beyond_read_error = pair.program_data_failed && (status == TitleRecordStatus::cut_short ||
                                                                    record.title_offset >= pair.program_data_size);
        if (beyond_read_error) return stop_at(listing, {Failure::read_error});
        if (status == TitleRecordStatus::cut_short) return stop_at(listing, {Failure::program_data_cut_short, number});

        const auto numbers = [&calendar_time] {
            return ListingNumbers{calendar_time.day,    calendar_time.month,  calendar_time.year, calendar_time.hour,
                                  calendar_time.minute,
                                  // Sunday is 7
                                  calendar_time.day_of_week == 0 ? std::uint16_t{7} : calendar_time.day_of_week};
        };
        if (title.size() > kMaxTitleLength) {
            // Longer than a listing carries, written whole all the same: its
            // lines go to the sink on their own, after those pending.
            std::string lines;
            append_listing_entry(lines, numbers(), title);
            if (!hand_over(listing) || !sink(context, lines)) return {Failure::write_error};
            continue;
        }
        // Fewer than kListingBlockSize bytes are pending: the lines fit.
        char* const out = listing.bytes.get() + listing.size;
        char* end;
        if (recent_day.day == day_before) {
            if (recent_day.day != parts_day) {
                compose_listing_line_parts(line_parts, numbers());
                parts_day = recent_day.day;
            }
            end = write_listing_entry(out, line_parts, calendar_time.hour, calendar_time.minute, title);
        } else {
            end = write_listing_entry(out, numbers(), title);
        }
        listing.size = static_cast<std::size_t>(end - listing.bytes.get());
        if (listing.size >= kListingBlockSize && !hand_over(listing)) return {Failure::write_error};
    }
    if (!hand_over(listing)) return {Failure::write_error};
    return {};
}

}  // namespace skedmill
