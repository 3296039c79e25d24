// The lenient pair reader over an in-memory pair. Input layout:
//   bytes 0..2  length of the index part (little-endian, cut to what is there)
//   then        the index file, then the program data file
// The reading must never crash or read outside the files; its counts must
// agree with its records and faults; and where the strict reader of
// `/extract` reads the pair to the end and no variant was taken, both must
// give the same entries (a title past the end here is an empty title there).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "convert/core.hpp"
#include "formats/field_pair.hpp"
#include "formats/guide_pair.hpp"
#include "fuzz_support.hpp"

namespace {

using namespace skedmill;

void append_entry(std::string& listing, FILETIME start, std::string_view title) {
    SYSTEMTIME time;
    FUZZ_CHECK(file_time_to_system_time(start, time));
    const auto weekday = static_cast<std::uint16_t>(time.day_of_week == 0 ? 7 : time.day_of_week);  // Sunday is 7
    append_listing_entry(listing, {time.day, time.month, time.year, time.hour, time.minute, weekday}, title);
}

void check_consistent(const FieldPair& pair, std::size_t index_size, const std::uint8_t* data, std::size_t size) {
    FUZZ_CHECK(!(pair.wrapped_offsets && pair.index_32bit));
    FUZZ_CHECK(pair.records_read <= pair.declared_count);
    FUZZ_CHECK(pair.index_cut_short == (pair.records_read < pair.declared_count));
    FUZZ_CHECK(pair.records_read <= index_size / kIndexRecordSize);
    FUZZ_CHECK(pair.invalid_start_times + pair.titles_past_end + pair.offsets_off_the_titles == pair.faults.size());
    // Every offset of a recovered variant lands on a title record; a wrapped
    // one may also point past the end of a file cut short.
    if (pair.wrapped_offsets || pair.index_32bit) FUZZ_CHECK(pair.offsets_off_the_titles == 0);
    if (pair.index_32bit) FUZZ_CHECK(pair.titles_past_end == 0);

    // Every record read is either in `records` or among the faults, once.
    std::size_t next_record = 0;
    std::size_t next_fault = 0;
    for (std::uint32_t number = 1; number <= pair.records_read; ++number) {
        bool faulty = false;
        while (next_fault < pair.faults.size() && pair.faults[next_fault].number == number) {
            faulty = true;
            ++next_fault;
        }
        if (faulty) continue;
        FUZZ_CHECK(next_record < pair.records.size() && pair.records[next_record].number == number);
        ++next_record;
    }
    FUZZ_CHECK(next_record == pair.records.size() && next_fault == pair.faults.size());

    for (const FieldRecord& record : pair.records) {
        const auto* title = reinterpret_cast<const std::uint8_t*>(record.title.data());
        FUZZ_CHECK(record.title_offset < size && size - record.title_offset >= kTitleLengthSize);
        FUZZ_CHECK(record.title.empty() || title == data + record.title_offset + kTitleLengthSize);
        FUZZ_CHECK(record.title.size() <= load_le16(data + record.title_offset));
        FUZZ_CHECK(record.title.size() <= size - record.title_offset - kTitleLengthSize);
        FUZZ_CHECK(record.title.empty() || std::memchr(title, 0, record.title.size()) == nullptr);
        FUZZ_CHECK(record.start < kFirstUnrepresentableStartTime);
        FUZZ_CHECK(pair.earliest_start <= record.start && record.start <= pair.latest_start);
    }
    FUZZ_CHECK(pair.shared_titles <= pair.records.size());
    FUZZ_CHECK(pair.records.empty() || pair.out_of_order + pair.repeated < pair.records.size());
    FUZZ_CHECK(is_readable_as_written(pair) == (!pair.index_cut_short && pair.faults.empty() &&
                                                 !pair.wrapped_offsets && !pair.index_32bit));
}

// Where no variant was taken, the strict reader's outcome and entries follow
// from the lenient one's.
void check_against_extract(const FieldPair& pair, const std::uint8_t* index, std::size_t index_size,
                           const std::uint8_t* data, std::size_t size) {
    std::string extracted;
    const ModeOutcome outcome = extract_records(view_pair(index, index_size, data, size), append_to_string, &extracted);
    const auto has_fault = [&](std::uint32_t number, RecordFaultKind kind) {
        for (const RecordFault& fault : pair.faults) {
            if (fault.number == number && fault.kind == kind) return true;
        }
        return false;
    };
    switch (outcome.failure) {
        case Failure::none:
            break;
        case Failure::index_cut_short:
            FUZZ_CHECK(pair.index_cut_short && pair.records_read + 1 == outcome.number);
            return;
        case Failure::invalid_start_time:
            FUZZ_CHECK(has_fault(outcome.number, RecordFaultKind::invalid_start_time));
            return;
        case Failure::program_data_cut_short:
            FUZZ_CHECK(has_fault(outcome.number, RecordFaultKind::title_past_end));
            return;
        default:
            FUZZ_CHECK(!"a failure that extraction of whole files never gives");
    }
    FUZZ_CHECK(!pair.index_cut_short && pair.invalid_start_times == 0);
    std::string listing;
    std::size_t next_record = 0;
    for (std::uint32_t number = 1; number <= pair.records_read; ++number) {
        const IndexRecord stored = decode_index_record(index + kRecordCountSize + kIndexRecordSize * (number - 1));
        if (next_record < pair.records.size() && pair.records[next_record].number == number) {
            const FieldRecord& record = pair.records[next_record++];
            FUZZ_CHECK(record.start == stored.start_time && record.title_offset == stored.title_offset);
            append_entry(listing, record.start, record.title);
        } else if (has_fault(number, RecordFaultKind::offset_off_the_titles)) {
            // Skipped here; extraction reads a title from where it points.
            std::string_view title;
            FUZZ_CHECK(read_title_record(data, size, stored.title_offset, title) == TitleRecordStatus::ok);
            append_entry(listing, stored.start_time, title);
        } else {
            append_entry(listing, stored.start_time, {});
        }
    }
    FUZZ_CHECK(listing == extracted);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::size_t index_size = data[0] | data[1] << 8 | data[2] << 16;
    data += 3;
    size -= 3;
    if (index_size > size) index_size = size;
    const std::uint8_t* program_data = data + index_size;
    const std::size_t program_data_size = size - index_size;

    FieldPair pair;
    read_field_pair(data, index_size, program_data, program_data_size, pair);
    check_consistent(pair, index_size, program_data, program_data_size);
    if (!pair.wrapped_offsets && !pair.index_32bit) {
        check_against_extract(pair, data, index_size, program_data, program_data_size);
    }
    return 0;
}
