// Generate in memory: listing entries -> index records and title records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "convert/core.hpp"
#include "formats/guide_pair.hpp"
#include "formats/start_time.hpp"
#include "formats/text_listing.hpp"

namespace skedmill {
namespace {

// The records of a block are written in place into two fixed arrays and join
// `records` when either array holds a block or the reading stops: appending
// each record to a string checks its room and calls out three times an entry.
// Each array has room for a block and one more record.
struct PendingRecords {
    std::unique_ptr<std::uint8_t[]> index =
        std::make_unique_for_overwrite<std::uint8_t[]>(kRecordsBlockSize + kIndexRecordSize);
    std::size_t index_size = 0;
    std::unique_ptr<std::uint8_t[]> titles =
        std::make_unique_for_overwrite<std::uint8_t[]>(kRecordsBlockSize + kTitleLengthSize + kMaxTitleLength);
    std::size_t titles_size = 0;
};

void move_pending(PendingRecords& pending, GeneratedRecords& records) {
    records.index_records.append(reinterpret_cast<const char*>(pending.index.get()), pending.index_size);
    records.title_records.append(reinterpret_cast<const char*>(pending.titles.get()), pending.titles_size);
    pending.index_size = 0;
    pending.titles_size = 0;
}

bool hand_over(RecordsSink sink, void* context, GeneratedRecords& records) {
    const bool written = sink(context, records);
    records.index_records.clear();
    records.title_records.clear();
    return written;
}

ModeOutcome read_records(ListingReader& reader, PendingRecords& pending, GeneratedRecords& records, RecordsSink sink,
                         void* context) {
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
        encode_index_record(record, pending.index.get() + pending.index_size);
        pending.index_size += kIndexRecordSize;
        std::uint8_t* const title_record = pending.titles.get() + pending.titles_size;
        store_le16(title_record, static_cast<std::uint16_t>(entry.title.size()));
        if (!entry.title.empty()) std::memcpy(title_record + kTitleLengthSize, entry.title.data(), entry.title.size());
        pending.titles_size += kTitleLengthSize + entry.title.size();
        title_offset += static_cast<std::uint32_t>(kTitleLengthSize + entry.title.size());
        ++records.record_count;

        if (pending.index_size >= kRecordsBlockSize || pending.titles_size >= kRecordsBlockSize) {
            move_pending(pending, records);
            if (sink && !hand_over(sink, context, records)) return {Failure::write_error};
        }
    }
}

}  // namespace

ModeOutcome generate_records(ListingReader& reader, GeneratedRecords& records, RecordsSink sink, void* context) {
    if (sink) {
        // Room for a block, so the strings never grow.
        records.index_records.reserve(kRecordsBlockSize + kIndexRecordSize);
        records.title_records.reserve(kRecordsBlockSize + kTitleLengthSize + kMaxTitleLength);
    }
    PendingRecords pending;
    const ModeOutcome outcome = read_records(reader, pending, records, sink, context);
    move_pending(pending, records);
    return outcome;
}

}  // namespace skedmill
