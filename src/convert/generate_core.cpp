// Generate in memory: listing entries -> index records and title records.
#include <cstdint>

#include "convert/core.hpp"
#include "formats/guide_pair.hpp"
#include "formats/start_time.hpp"
#include "formats/text_listing.hpp"

namespace skedmill {
namespace {

bool hand_over(RecordsSink sink, void* context, GeneratedRecords& records) {
    const bool written = sink(context, records);
    records.index_records.clear();
    records.title_records.clear();
    return written;
}

}  // namespace

ModeOutcome generate_records(ListingReader& reader, GeneratedRecords& records, RecordsSink sink, void* context) {
    if (sink) {
        // Room for a block and one more record, so the strings never grow.
        records.index_records.reserve(kRecordsBlockSize + kIndexRecordSize);
        records.title_records.reserve(kRecordsBlockSize + kTitleLengthSize + kMaxTitleLength);
    }
    ListingEntry entry;
    // Entries mostly come in order, many to a day: the day is worked out once a day.
    RecentDay recent_day;
    std::uint32_t title_offset = static_cast<std::uint32_t>(kProgramDataHeader.size());
    for (;;) {
        const ListingRead read = read_entry(reader, entry);
        if (read == ListingRead::end) return {};
        if (read == ListingRead::read_error) return {Failure::read_error};
        const std::uint32_t entry_number = records.record_count + 1;

        // The weekday goes into the day-of-week field, where it has no effect.
        const SYSTEMTIME calendar_time{entry.year, entry.month, entry.weekday, entry.day, entry.hour, entry.minute, 0,
                                       0};
        IndexRecord record{};
        if (!system_time_to_file_time(calendar_time, record.start_time, recent_day)) {
            return {Failure::invalid_date_or_time, entry_number};
        }
        if (read == ListingRead::title_too_long) return {Failure::title_too_long, entry_number};
        // The title offset field has 16 bits. (The count cannot overflow
        // first: every title record takes at least 2 bytes.)
        if (title_offset > kMaxTitleOffset) return {Failure::guide_too_large, entry_number};

        record.title_offset = static_cast<std::uint16_t>(title_offset);
        std::uint8_t index_record[kIndexRecordSize];
        encode_index_record(record, index_record);
        records.index_records.append(reinterpret_cast<const char*>(index_record), kIndexRecordSize);
        append_title_record(records.title_records, entry.title);
        title_offset += static_cast<std::uint32_t>(kTitleLengthSize + entry.title.size());
        ++records.record_count;

        const bool block_gathered =
            records.index_records.size() >= kRecordsBlockSize || records.title_records.size() >= kRecordsBlockSize;
        if (sink && block_gathered && !hand_over(sink, context, records)) return {Failure::write_error};
    }
}

}  // namespace skedmill
