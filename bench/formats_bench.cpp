// In-process throughput of the listing reader, the pair writer and the pair
// reader, over a guide with its title space nearly full (2,900 entries with
// 20-byte titles).
#include <benchmark/benchmark.h>

#include <string>

#include "convert/core.hpp"
#include "formats/guide_pair.hpp"
#include "formats/memory_listing.hpp"
#include "formats/text_listing.hpp"

namespace {

using namespace skedmill;

// Every benchmark here uses this count: the listing and its records for the readers, and the index
// and title records that pair_writer builds itself.
constexpr int kEntries = 2900;

// Each entry is a date line with day 1..28, hour 0..23, minute 0..59 and weekday 1..7 taken from
// i, then a title line whose number 10000000 + i keeps every title distinct and the same length
// for all 2,900 entries.
std::string make_listing() {
    std::string listing;
    for (int i = 0; i < kEntries; ++i) {
        listing += std::to_string(1 + i % 28) + " 12 2026 " + std::to_string(i % 24) + " " +
                   std::to_string(i % 60) + " " + std::to_string(1 + i % 7) + "\r\nEvening News " +
                   std::to_string(10000000 + i) + "\r\n";
    }
    return listing;
}

// Records come from the real generation path, so the readers below decode the same layout the
// writer produces.
GeneratedRecords make_records() {
    const std::string listing = make_listing();
    MemoryListing memory{listing};
    ListingReader reader;
    start_memory_listing(reader, memory);
    GeneratedRecords records;
    generate_records(reader, records);
    return records;
}

void listing_reader(benchmark::State& state) {
    const std::string listing = make_listing();
    ListingReader reader;
    ListingEntry entry;
    // The reader and entry are reused, but the memory listing is rebuilt and the reader restarted
    // on each pass, so every iteration reads the whole listing from its first byte.
    for (auto _ : state) {
        MemoryListing memory{listing};
        start_memory_listing(reader, memory);
        int entries = 0;
        while (read_entry(reader, entry) == ListingRead::entry) ++entries;
        benchmark::DoNotOptimize(entries);
    }
    // Throughput counts the listing's bytes once per iteration.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size()));
}
BENCHMARK(listing_reader);

void pair_writer(benchmark::State& state) {
    const GeneratedRecords source = make_records();
    std::string index, titles;
    std::size_t written = 0;
    for (auto _ : state) {
        index.clear();
        titles.clear();
        // Title offsets start at 26 and advance 22 per record, so record i points at 26 + 22i; the
        // last, i = 2,899, gets 63,804, which still fits the 16-bit field of the cast below.
        std::uint32_t offset = 26;
        for (int i = 0; i < kEntries; ++i) {
            // Start times grow by 600,000,000 per record from a fixed base, so they are distinct
            // and increasing.
            const IndexRecord record{0x01DB5B171313C600ull + i * 600'000'000ull, static_cast<std::uint16_t>(offset)};
            std::uint8_t bytes[kIndexRecordSize];
            encode_index_record(record, bytes);
            index.append(reinterpret_cast<const char*>(bytes), kIndexRecordSize);
            append_title_record(titles, "Evening News 1234567");
            offset += 22;
        }
        benchmark::DoNotOptimize(index.data());
        benchmark::DoNotOptimize(titles.data());
        // Taken from the final buffers so the byte count covers both the index and the title
        // records.
        written = index.size() + titles.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
}
BENCHMARK(pair_writer);

void pair_reader(benchmark::State& state) {
    const GeneratedRecords records = make_records();
    // Title offsets count from the start of the program data, header included, so the header is
    // prepended before reading.
    const std::string program_data = std::string(kProgramDataHeader) + records.title_records;
    const auto* index = reinterpret_cast<const std::uint8_t*>(records.index_records.data());
    const auto* data = reinterpret_cast<const std::uint8_t*>(program_data.data());
    for (auto _ : state) {
        std::uint64_t sum = 0;
        for (std::uint32_t i = 0; i < records.record_count; ++i) {
            const IndexRecord record = decode_index_record(index + i * kIndexRecordSize);
            std::string_view title;
            read_title_record(data, program_data.size(), record.title_offset, title);
            // Folding every start time and title length into one sum keeps the compiler from
            // dropping the decoding work.
            sum += record.start_time + title.size();
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (records.index_records.size() + program_data.size())));
}
BENCHMARK(pair_reader);

// A sink for the extraction's text output: it adds each chunk's size to the counter behind context
// and returns true for every chunk.
bool discard(void* context, std::string_view bytes) {
    *static_cast<std::size_t*>(context) += bytes.size();
    return true;
}

// The whole extraction in memory, text formatting included (for reference).
void extract_in_memory(benchmark::State& state) {
    const GeneratedRecords records = make_records();
    const std::string program_data = std::string(kProgramDataHeader) + records.title_records;
    const PairBytes pair{records.record_count,
                         reinterpret_cast<const std::uint8_t*>(records.index_records.data()),
                         records.index_records.size(),
                         false,
                         reinterpret_cast<const std::uint8_t*>(program_data.data()),
                         program_data.size(),
                         false};
    for (auto _ : state) {
        // Reset on each pass, so the counter reflects one extraction only.
        std::size_t listing_size = 0;
        benchmark::DoNotOptimize(extract_records(pair, discard, &listing_size));
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * (records.index_records.size() + program_data.size())));
}
BENCHMARK(extract_in_memory);

// The whole generation in memory, listing reading included (for reference).
void generate_in_memory(benchmark::State& state) {
    const std::string listing = make_listing();
    ListingReader reader;
    // As in listing_reader, a fresh memory listing and restart per iteration, with a new records
    // object each time.
    for (auto _ : state) {
        MemoryListing memory{listing};
        start_memory_listing(reader, memory);
        GeneratedRecords records;
        benchmark::DoNotOptimize(generate_records(reader, records));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * listing.size()));
}
BENCHMARK(generate_in_memory);

}  // namespace

BENCHMARK_MAIN();
