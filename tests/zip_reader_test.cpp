// The zip reader on archives our writer makes and on archives the test
// builds byte by byte (stored entries, lying sizes, wrong CRCs, cut
// directories, zip bombs), whose deflated data and CRC-32 come from zlib;
// the names' decoding rule and the pairing of guide halves.
// tests/zip_reader_check.py judges the reader on archives Info-ZIP's zip writes.
#include "zip/zip_reader.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "zip/guide_entries.hpp"
#include "zip/zip_writer.hpp"

namespace skedmill {
namespace {

constexpr std::uint64_t kMiB = 1u << 20;

// ---- Data and archives ----

// Bytes that deflate cannot shrink much, from a fixed linear congruential sequence.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return out;
}

std::uint32_t crc_of(std::string_view data) {
    return static_cast<std::uint32_t>(
        crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Raw deflate (no zlib header), as zip entries hold it, made by zlib.
// Unfinished, the stream holds all the data but ends with a sync flush's
// empty stored block: its last block never comes.
std::string deflated(std::string_view data, bool finished = true) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, finished ? Z_FINISH : Z_SYNC_FLUSH), finished ? Z_STREAM_END : Z_OK);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string written(const std::vector<std::pair<std::string, std::string>>& entries, bool utf8 = false) {
    ZipWriter writer;
    for (const auto& [name, data] : entries) EXPECT_TRUE(writer.add(name, utf8, data, {2026, 12, 12, 20, 0, 0}));
    std::string out;
    EXPECT_TRUE(writer.finish(out));
    return out;
}

// One entry of a hand-built archive: the stored bytes and every field the
// headers carry, so that a test can make any of them lie.
struct RawEntry {
    std::string name;
    std::string stored;  // the bytes after the local header, as stored (deflated or not)
    std::uint32_t crc = 0;
    std::uint32_t uncompressed_size = 0;
    std::uint16_t method = 8;
    std::uint16_t flags = 0;
    std::optional<std::uint32_t> compressed_size;  // the stored bytes' size unless given
    std::optional<std::uint32_t> local_crc;        // the local header's CRC when it differs from the directory's
    std::string central_extra;                     // the central directory entry's extra field
    // The directory points this entry at entry N's local header, and nothing
    // of its own is written (two entries, one set of stored bytes).
    std::optional<std::size_t> local_header_of;
    // Its local header is not written: it ends the bytes written before
    // (local_header() in another entry's stored bytes), its stored bytes follow.
    bool header_written = true;
};

// An honest entry: `data` deflated (or stored, method 0), its CRC and size.
RawEntry raw(std::string name, std::string_view data, std::uint16_t method = 8) {
    return {std::move(name), method == 8 ? deflated(data) : std::string(data), crc_of(data),
            static_cast<std::uint32_t>(data.size()), method, 0, std::nullopt, std::nullopt, {}, std::nullopt, true};
}

void put(std::string& out, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// What to break in the central directory of a hand-built archive.
struct DirectoryFaults {
    std::optional<std::uint16_t> declared_entries;  // the end record's count
    std::optional<std::size_t> broken_signature;    // this central header's signature is not PK 1 2
    std::optional<std::uint32_t> directory_offset;  // where the end record says the directory starts
};

constexpr std::uint32_t kDosDate = 0x21;  // 1980-01-01

// An entry's local header and name.
std::string local_header(const RawEntry& e) {
    std::string out;
    put(out, 0x04034b50, 4);
    put(out, 20, 2);  // version needed
    put(out, e.flags, 2);
    put(out, e.method, 2);
    put(out, 0, 2);  // time
    put(out, kDosDate, 2);
    put(out, e.local_crc.value_or(e.crc), 4);
    put(out, e.compressed_size.value_or(static_cast<std::uint32_t>(e.stored.size())), 4);
    put(out, e.uncompressed_size, 4);
    put(out, static_cast<std::uint32_t>(e.name.size()), 2);
    put(out, 0, 2);  // extra field
    return out + e.name;
}

// Local headers with their data, the central directory, the end record:
// the layout every zip reader takes (no data descriptors, no extra fields).
std::string build_archive(const std::vector<RawEntry>& entries, const DirectoryFaults& faults = {}) {
    std::string out;
    std::vector<std::uint32_t> offsets;
    for (const RawEntry& e : entries) {
        if (e.local_header_of) {
            offsets.push_back(offsets.at(*e.local_header_of));
            continue;
        }
        const std::string header = local_header(e);
        if (e.header_written) out += header;
        offsets.push_back(static_cast<std::uint32_t>(out.size() - header.size()));
        out += e.stored;
    }
    const auto directory_start = static_cast<std::uint32_t>(out.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const RawEntry& e = entries[i];
        put(out, faults.broken_signature == i ? 0x02014b51 : 0x02014b50, 4);
        put(out, 20, 2);  // made by MS-DOS, zip 2.0
        put(out, 20, 2);  // version needed
        put(out, e.flags, 2);
        put(out, e.method, 2);
        put(out, 0, 2);
        put(out, kDosDate, 2);
        put(out, e.crc, 4);
        put(out, e.compressed_size.value_or(static_cast<std::uint32_t>(e.stored.size())), 4);
        put(out, e.uncompressed_size, 4);
        put(out, static_cast<std::uint32_t>(e.name.size()), 2);
        put(out, static_cast<std::uint32_t>(e.central_extra.size()), 2);
        put(out, 0, 2);   // comment
        put(out, 0, 2);   // disk
        put(out, 0, 2);   // internal attributes
        put(out, 0, 4);   // external attributes
        put(out, offsets[i], 4);
        out += e.name;
        out += e.central_extra;
    }
    const auto directory_size = static_cast<std::uint32_t>(out.size() - directory_start);
    const std::uint16_t count = faults.declared_entries.value_or(static_cast<std::uint16_t>(entries.size()));
    put(out, 0x06054b50, 4);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, count, 2);
    put(out, count, 2);
    put(out, directory_size, 4);
    put(out, faults.directory_offset.value_or(directory_start), 4);
    put(out, 0, 2);  // comment
    return out;
}

// A source over bytes that checks every request against the bytes' end,
// counts the requests and what they asked for, and fails every read that
// starts before `fail_below` or touches [bad_begin, bad_end).
struct CheckedSource {
    std::string_view bytes;
    std::uint64_t fail_below = 0;
    std::uint64_t bad_begin = 0;
    std::uint64_t bad_end = 0;
    std::uint64_t requested = 0;
    std::uint64_t calls = 0;
    bool outside = false;  // a request reached past the end

    RandomAccessSource source() {
        return {this, bytes.size(), [](void* context, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
                    auto& self = *static_cast<CheckedSource*>(context);
                    if (offset > self.bytes.size() || size > self.bytes.size() - offset) {
                        self.outside = true;
                        return false;
                    }
                    self.requested += size;
                    ++self.calls;
                    if (offset < self.fail_below) return false;
                    if (offset < self.bad_end && offset + size > self.bad_begin) return false;
                    std::memcpy(out, self.bytes.data() + offset, size);
                    return true;
                }};
    }
};

// The reader's window sizes the tests run with: the program's, none (every
// read goes to the source) and one that splits every header.
constexpr std::size_t kWindowSizes[] = {kZipReadWindowSize, 0, 7};

// Every case with every window size, for a loop over both.
template <typename Case, std::size_t N>
std::vector<std::pair<const Case&, std::size_t>> cases_by_window(const Case (&cases)[N]) {
    std::vector<std::pair<const Case&, std::size_t>> out;
    for (const Case& c : cases) {
        for (const std::size_t window : kWindowSizes) out.emplace_back(c, window);
    }
    return out;
}

// ---- Reading ----

TEST(ZipReader, ReadsWhatOurWriterWritesInAnyOrder) {
    const std::string cp866_name = "\x8F\xA5\xE0\xA2\xEB\xA9 \xAA\xA0\xAD\xA0\xAB.ndx";  // Первый канал.ndx
    // Noise over several 64 KiB blocks, and text that inflates to many
    // blocks out of one block in.
    std::string text;
    while (text.size() < 3 * kMiB) text += "JTV 3.x TV Program Data\n\n\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {cp866_name, noise(1'500'000, 1)}, {"1tv.pdt", text}, {"empty", ""}, {"tv/one", "x"}};
    const std::string archive = written(files);
    CheckedSource checked{archive};
    ZipReader reader;
    ASSERT_TRUE(reader.open(checked.source()).ok());
    // Listing reads the directory at the end, not the data before it.
    EXPECT_LT(checked.requested, archive.size() / 10);
    const std::vector<ZipEntry>& entries = reader.entries();
    ASSERT_EQ(entries.size(), files.size());
    for (std::size_t i = files.size(); i-- > 0;) {
        const ZipEntry& entry = entries[i];
        EXPECT_EQ(entry.name, files[i].first);
        EXPECT_FALSE(entry.utf8_flag);
        EXPECT_FALSE(entry.encrypted);
        EXPECT_FALSE(entry.is_directory);
        EXPECT_EQ(entry.method, 8);
        EXPECT_EQ(entry.uncompressed_size, files[i].second.size());
        EXPECT_EQ(entry.crc, crc_of(files[i].second));
        std::string data = "left over";
        const ZipStatus status = reader.read(i, files[i].second.size(), data);
        EXPECT_TRUE(status.ok()) << i;
        EXPECT_TRUE(data == files[i].second) << i;
    }
    EXPECT_FALSE(checked.outside);
    EXPECT_EQ(decode_entry_name(entries[0].name, entries[0].utf8_flag, std::nullopt),
              "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9 \xD0\xBA\xD0\xB0\xD0\xBD\xD0\xB0\xD0\xBB.ndx");

    // Opening another archive replaces the list; the flag comes through.
    const std::string utf8_name = "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F 1.pdt";  // Россия 1.pdt
    const std::string second = written({{utf8_name, "abc"}}, true);
    ASSERT_TRUE(reader.open(memory_source(second)).ok());
    ASSERT_EQ(reader.entries().size(), 1u);
    EXPECT_TRUE(reader.entries()[0].utf8_flag);
    EXPECT_EQ(reader.entries()[0].name, utf8_name);
    std::string data;
    EXPECT_TRUE(reader.read(0, 3, data).ok());
    EXPECT_EQ(data, "abc");
}

TEST(ZipReader, LimitIsTheDeclaredSize) {
    for (const std::uint16_t method : {0, 8}) {
        const std::string data = noise(70'000, 2);
        const std::string archive = build_archive({raw("a", data, method)});
        ZipReader reader;
        ASSERT_TRUE(reader.open(memory_source(archive)).ok());
        std::string out = "left over";
        const ZipStatus refused = reader.read(0, data.size() - 1, out);
        EXPECT_EQ(refused.error, ZipError::too_large) << method;
        EXPECT_EQ(refused.entry, 0u);
        EXPECT_TRUE(out.empty());
        EXPECT_TRUE(reader.read(0, data.size(), out).ok()) << method;
        EXPECT_TRUE(out == data) << method;
    }
}

TEST(ZipReader, StoredEntriesAndDirectories) {
    const std::string archive =
        build_archive({raw("tv/", "", 0), raw("tv/1tv.ndx", std::string("\x01\x00stored", 8), 0), raw("tv/1tv.pdt", "", 0)});
    ZipReader reader;
    ASSERT_TRUE(reader.open(memory_source(archive)).ok());
    ASSERT_EQ(reader.entries().size(), 3u);
    EXPECT_TRUE(reader.entries()[0].is_directory);
    EXPECT_FALSE(reader.entries()[1].is_directory);
    EXPECT_EQ(reader.entries()[1].method, 0);
    std::string out;
    EXPECT_TRUE(reader.read(1, kMiB, out).ok());
    EXPECT_EQ(out, std::string("\x01\x00stored", 8));
    EXPECT_TRUE(reader.read(2, 0, out).ok());
    EXPECT_TRUE(out.empty());
}

// The end record alone, at offset 0, where minizip never looks for it.
// Info-ZIP's zip -fz marks the uncompressed size 0xFFFFFFFF in both
// headers and gives it in the directory's zip64 extra field (minizip 1.1
// reads that field only where unsigned long has 32 bits). The extra field
// stands after a timestamp record, and the entry after it must still list.
TEST(ZipReader, Zip64SizeInTheExtraField) {
    const std::string data = noise(5000, 5);
    RawEntry entry = raw("big.pdt", data);
    entry.uncompressed_size = 0xFFFFFFFF;
    entry.central_extra = std::string("UT\x05\x00\x03\x01\x02\x03\x04", 9);
    entry.central_extra += std::string("\x01\x00\x08\x00", 4);
    put(entry.central_extra, static_cast<std::uint32_t>(data.size()), 4);
    put(entry.central_extra, 0, 4);
    const std::string archive = build_archive({entry, raw("after", "x")});
    ZipReader reader;
    ASSERT_TRUE(reader.open(memory_source(archive)).ok());
    ASSERT_EQ(reader.entries().size(), 2u);
    EXPECT_EQ(reader.entries()[0].uncompressed_size, data.size());
    EXPECT_EQ(reader.entries()[1].name, "after");
    std::string out;
    EXPECT_TRUE(reader.read(0, data.size(), out).ok());
    EXPECT_TRUE(out == data);
    EXPECT_TRUE(reader.read(1, 1, out).ok());
    EXPECT_EQ(out, "x");
}

TEST(ZipReader, EmptyArchive) {
    const std::string record = written({});
    ASSERT_EQ(record.size(), 22u);
    std::string one_entry_declared = record;
    one_entry_declared[8] = one_entry_declared[10] = 1;
    struct Case {
        const char* what;
        std::string archive;
        bool empty;
    } cases[] = {
        {"our writer's", record, true},
        {"with a comment", record.substr(0, 20) + std::string("\x03\x00" "abc", 5), true},
        {"a comment longer than said", record.substr(0, 20) + std::string("\x02\x00" "abc", 5), false},
        {"a comment shorter than said", record.substr(0, 20) + std::string("\x04\x00" "abc", 5), false},
        {"an entry declared", one_entry_declared, false},
    };
    for (const Case& c : cases) {
        ZipReader reader;
        const ZipStatus status = reader.open(memory_source(c.archive));
        EXPECT_EQ(status.error, c.empty ? ZipError::none : ZipError::not_a_zip) << c.what;
        EXPECT_TRUE(reader.entries().empty());
        std::string out;
        EXPECT_EQ(reader.read(0, kMiB, out).error, ZipError::entry_damaged);
    }
}

// Each damaged entry stands second, after a good one: the error names it,
// nothing of it is handed out, and the entries around it still read.
TEST(ZipReader, DamagedEntries) {
    const std::string data = "JTV 3.x TV Program Data\n\n\n" + noise(1000, 3);
    const std::string zeros(16 * kMiB, '\0');
    const std::string bomb_prefix(1000, '\0');

    RawEntry wrong_crc = raw("b", data);
    wrong_crc.crc ^= 1;
    RawEntry local_crc_differs = raw("b", data);
    local_crc_differs.local_crc = wrong_crc.crc;
    RawEntry declared_longer = raw("b", data);
    declared_longer.uncompressed_size += 1;
    RawEntry declared_shorter = raw("b", data);  // the CRC of what fits, so only the size shows the lie
    declared_shorter.uncompressed_size -= 1;
    declared_shorter.crc = crc_of(std::string_view(data).substr(0, data.size() - 1));
    RawEntry bomb = raw("b", zeros);  // 16 MiB of zeros declared as 1,000 of them
    bomb.uncompressed_size = 1000;
    bomb.crc = crc_of(bomb_prefix);
    RawEntry cut_short = raw("b", data);
    cut_short.stored.resize(cut_short.stored.size() - 10);
    RawEntry no_last_block = raw("b", data);
    no_last_block.stored = deflated(data, false);
    RawEntry not_deflate = raw("b", data);
    not_deflate.stored = std::string(not_deflate.stored.size(), '\xFF');
    RawEntry stored_longer = raw("b", data, 0);
    stored_longer.uncompressed_size -= 1;
    stored_longer.crc = declared_shorter.crc;
    RawEntry stored_shorter = raw("b", data, 0);
    stored_shorter.uncompressed_size += 1;
    RawEntry stored_past_the_end = raw("b", data, 0);
    stored_past_the_end.compressed_size = stored_past_the_end.uncompressed_size = 100'000;
    RawEntry encrypted = raw("b", data);
    encrypted.flags = 1;
    RawEntry bzip2 = raw("b", data);
    bzip2.method = 12;
    RawEntry over_limit = raw("b", std::string(kMiB + 1, 'x'));

    struct Case {
        const char* what;
        RawEntry entry;
        ZipError error;
    } cases[] = {
        {"CRC-32 of other data in both headers", wrong_crc, ZipError::bad_crc},
        {"local header's CRC-32 differs from the directory's", local_crc_differs, ZipError::entry_damaged},
        {"declared one byte longer than the data", declared_longer, ZipError::entry_damaged},
        {"declared one byte shorter, with the CRC-32 of what fits", declared_shorter, ZipError::entry_damaged},
        {"zip bomb: 16 MiB declared as 1,000 bytes", bomb, ZipError::entry_damaged},
        {"deflate stream cut short", cut_short, ZipError::entry_damaged},
        {"deflate stream without its last block", no_last_block, ZipError::entry_damaged},
        {"not a deflate stream", not_deflate, ZipError::entry_damaged},
        {"stored, declared one byte shorter", stored_longer, ZipError::entry_damaged},
        {"stored, declared one byte longer", stored_shorter, ZipError::entry_damaged},
        {"stored, running past the end of the archive", stored_past_the_end, ZipError::entry_damaged},
        {"encrypted", encrypted, ZipError::encrypted},
        {"bzip2", bzip2, ZipError::unsupported_method},
        {"declared one byte over the limit", over_limit, ZipError::too_large},
    };
    for (const auto& [c, window] : cases_by_window(cases)) {
        const std::string archive = build_archive({raw("a", "first"), c.entry, raw("c", "third", 0)});
        CheckedSource checked{archive};
        ZipReader reader(window);
        ASSERT_TRUE(reader.open(checked.source()).ok()) << c.what << ", window " << window;
        std::string out = "left over";
        const ZipStatus status = reader.read(1, kMiB, out);
        EXPECT_EQ(status.error, c.error) << c.what << ", window " << window;
        EXPECT_EQ(status.entry, 1u) << c.what << ", window " << window;
        EXPECT_TRUE(out.empty()) << c.what << ", window " << window;
        // The string keeps what it grew to: never past the entry's declared
        // size (a bomb's 16 MiB would show here).
        EXPECT_LE(out.capacity(), 2 * std::max<std::size_t>(c.entry.uncompressed_size, 1000)) << c.what << ", window " << window;
        EXPECT_TRUE(reader.read(0, kMiB, out).ok()) << c.what << ", window " << window;
        EXPECT_EQ(out, "first");
        EXPECT_TRUE(reader.read(2, kMiB, out).ok()) << c.what << ", window " << window;
        EXPECT_EQ(out, "third");
        EXPECT_FALSE(checked.outside) << c.what << ", window " << window;
    }
}

// No two entries share stored bytes. A zip bomb points many directory
// entries at one deflate stream (or quotes each entry's local header in the
// entry before, so that each one's stored bytes hold all that follow):
// every entry would be inflated again, hours of work from kilobytes. Whichever
// of two such entries is read second is refused, unread; bytes that end
// exactly where the next entry's begin are no overlap, and an entry may be
// read again.
TEST(ZipReader, EntriesThatShareStoredBytes) {
    const std::string data = "JTV 3.x TV Program Data\n\n\n" + noise(3000, 5);
    const RawEntry second = raw("b", data);
    // A stored entry whose bytes end with the second entry's local header
    // (and, one byte further, with its first stored byte too).
    const std::string before_second = noise(500, 6) + local_header(second);
    const auto ending_with = [&](std::string stored) {
        RawEntry first = raw("a", stored, 0);
        first.stored = before_second;  // the bytes written; `stored` is what its sizes say
        first.compressed_size = static_cast<std::uint32_t>(stored.size());
        return first;
    };
    RawEntry header_not_written = second;
    header_not_written.header_written = false;
    RawEntry same_local_header = raw("c", data);
    same_local_header.local_header_of = 0;

    struct Case {
        const char* what;
        std::vector<RawEntry> entries;
        bool shared;
    } cases[] = {
        {"two directory entries, one local header", {raw("a", data), same_local_header}, true},
        {"stored bytes end where the next entry's begin", {ending_with(before_second), header_not_written}, false},
        {"stored bytes end one byte into the next entry's",
         {ending_with(before_second + second.stored.substr(0, 1)), header_not_written}, true},
    };
    for (const auto& [c, window] : cases_by_window(cases)) {
        const std::string archive = build_archive(c.entries);
        for (const std::size_t first : {0u, 1u}) {
            const std::size_t other = 1 - first;
            ZipReader reader(window);
            ASSERT_TRUE(reader.open(memory_source(archive)).ok()) << c.what << ", window " << window;
            std::string out;
            ASSERT_TRUE(reader.read(first, kMiB, out).ok()) << c.what << ", window " << window << ", first " << first;
            ASSERT_TRUE(reader.read(first, kMiB, out).ok()) << c.what << ", window " << window << ", again";
            out = "left over";
            const ZipStatus status = reader.read(other, kMiB, out);
            EXPECT_EQ(status.error, c.shared ? ZipError::overlapping : ZipError::none)
                << c.what << ", window " << window << ", first " << first;
            EXPECT_EQ(status.entry, c.shared ? other : 0u) << c.what;
            EXPECT_EQ(out.empty(), c.shared) << c.what;
            // Opening again forgets what was read.
            ASSERT_TRUE(reader.open(memory_source(archive)).ok());
            EXPECT_TRUE(reader.read(other, kMiB, out).ok()) << c.what << ", window " << window << ", reopened";
        }
    }
}

TEST(ZipReader, DamagedDirectories) {
    const std::vector<RawEntry> three = {raw("a.ndx", "one"), raw("a.pdt", "two"), raw("b.ndx", "three")};
    const std::string good = build_archive(three);
    DirectoryFaults second_broken;
    second_broken.broken_signature = 1;
    DirectoryFaults four_declared;
    four_declared.declared_entries = 4;
    DirectoryFaults past_the_end;
    past_the_end.directory_offset = static_cast<std::uint32_t>(good.size());

    struct Case {
        const char* what;
        std::string archive;
        ZipError error;
        std::size_t entry;
        std::size_t listed;  // entries listed before the fault
    } cases[] = {
        {"no bytes", "", ZipError::not_a_zip, 0, 0},
        {"text", "JTV 3.x TV Program Data\n\n\n", ZipError::not_a_zip, 0, 0},
        {"end record cut short", good.substr(0, good.size() - 1), ZipError::not_a_zip, 0, 0},
        {"directory said to start past the end", build_archive(three, past_the_end), ZipError::not_a_zip, 0, 0},
        {"second header's signature broken", build_archive(three, second_broken), ZipError::damaged_directory, 1, 1},
        {"four entries declared, three there", build_archive(three, four_declared), ZipError::damaged_directory, 3, 3},
    };
    for (const auto& [c, window] : cases_by_window(cases)) {
        CheckedSource checked{c.archive};
        ZipReader reader(window);
        const ZipStatus status = reader.open(checked.source());
        EXPECT_EQ(status.error, c.error) << c.what << ", window " << window;
        EXPECT_EQ(status.entry, c.entry) << c.what << ", window " << window;
        EXPECT_EQ(reader.entries().size(), c.listed) << c.what << ", window " << window;
        std::string out = "left over";
        EXPECT_EQ(reader.read(0, kMiB, out).error, ZipError::entry_damaged) << c.what << ", window " << window;
        EXPECT_TRUE(out.empty());
        EXPECT_FALSE(checked.outside) << c.what << ", window " << window;
    }
}

TEST(ZipReader, InputErrorsAreNotDamage) {
    const std::string archive = written({{"noise", noise(300'000, 4)}});
    for (const std::size_t window : kWindowSizes) {
        CheckedSource failing_everywhere{archive, archive.size()};
        ZipReader reader(window);
        EXPECT_EQ(reader.open(failing_everywhere.source()).error, ZipError::read_failed) << window;

        // The directory reads; the data does not.
        CheckedSource failing_in_the_data{archive, 1000};
        ASSERT_TRUE(reader.open(failing_in_the_data.source()).ok()) << window;
        std::string out;
        const ZipStatus status = reader.read(0, kMiB, out);
        EXPECT_EQ(status.error, ZipError::read_failed) << window;
        EXPECT_TRUE(out.empty());
    }
}

// A jtv.zip's headers are read a field at a time: in the archive's order,
// opening and reading every entry asks the source far less often than once
// an entry. In any order, and with every window size from none to more
// than a header (so that a window ends at every offset of each local and
// central header, zip64 extra field included), every entry reads the same.
TEST(ZipReader, WindowsServeSmallReads) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 300; ++i) {
        files.emplace_back("tv/" + std::to_string(i) + (i % 2 == 0 ? ".ndx" : ".pdt"),
                           noise(static_cast<std::size_t>(i * 7 % 1000), static_cast<std::uint32_t>(i)));
    }
    const std::string archive = written(files);
    CheckedSource checked{archive};
    ZipReader reader;
    ASSERT_TRUE(reader.open(checked.source()).ok());
    ASSERT_EQ(reader.entries().size(), files.size());
    std::string out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        ASSERT_TRUE(reader.read(i, kMiB, out).ok()) << i;
        ASSERT_TRUE(out == files[i].second) << i;
    }
    EXPECT_LT(checked.calls, files.size() / 10);
    EXPECT_FALSE(checked.outside);

    const std::string big = noise(70'000, 6);
    RawEntry zip64 = raw("zip64.pdt", "JTV 3.x TV Program Data");
    zip64.uncompressed_size = 0xFFFFFFFF;
    zip64.central_extra = std::string("UT\x05\x00\x03\x01\x02\x03\x04", 9) + std::string("\x01\x00\x08\x00", 4);
    put(zip64.central_extra, 23, 4);
    put(zip64.central_extra, 0, 4);
    const std::vector<std::pair<std::string, std::string>> contents = {
        {"a.ndx", "\x02\x00"}, {"zip64.pdt", "JTV 3.x TV Program Data"}, {"big", big}, {"stored", "stored"}, {"", ""}};
    const std::string built = build_archive(
        {raw("a.ndx", "\x02\x00"), zip64, raw("big", big), raw("stored", "stored", 0), raw("", "", 0)});
    std::vector<std::size_t> windows = {kZipReadWindowSize, 4096};
    for (std::size_t window = 0; window <= 100; ++window) windows.push_back(window);
    for (const std::size_t window : windows) {
        CheckedSource source{built};
        ZipReader windowed(window);
        ASSERT_TRUE(windowed.open(source.source()).ok()) << window;
        ASSERT_EQ(windowed.entries().size(), contents.size()) << window;
        // Forwards, then backwards: each read lands outside both windows.
        for (std::size_t step = 0; step < 2 * contents.size(); ++step) {
            const std::size_t i = step < contents.size() ? step : 2 * contents.size() - 1 - step;
            EXPECT_EQ(windowed.entries()[i].name, contents[i].first) << window;
            EXPECT_EQ(windowed.entries()[i].uncompressed_size, contents[i].second.size()) << window << " " << i;
            EXPECT_TRUE(windowed.read(i, kMiB, out).ok()) << window << " " << i;
            EXPECT_TRUE(out == contents[i].second) << window << " " << i;
        }
        EXPECT_FALSE(source.outside) << window;
    }
}

// A window reaches past the bytes minizip asks for. When those further
// bytes cannot be read, the bytes asked for are read alone: only an entry
// whose own bytes fail is an input error.
TEST(ZipReader, WindowThatCannotBeFilled) {
    const std::string middle = noise(5000, 7);
    const std::string archive = build_archive({raw("a", "first", 0), raw("b", middle, 0), raw("c", "third", 0)});
    const std::size_t bad = archive.find(middle) + 100;
    for (const std::size_t window : kWindowSizes) {
        CheckedSource source{archive};
        source.bad_begin = bad;
        source.bad_end = bad + 100;
        ZipReader reader(window);
        ASSERT_TRUE(reader.open(source.source()).ok()) << window;
        std::string out;
        EXPECT_TRUE(reader.read(0, kMiB, out).ok()) << window;
        EXPECT_EQ(out, "first") << window;
        EXPECT_EQ(reader.read(1, kMiB, out).error, ZipError::read_failed) << window;
        EXPECT_TRUE(reader.read(2, kMiB, out).ok()) << window;
        EXPECT_EQ(out, "third") << window;
    }
}

TEST(ZipReader, RefusesEntriesNotListed) {
    ZipReader reader;
    std::string out;
    EXPECT_EQ(reader.read(0, kMiB, out).error, ZipError::entry_damaged);
    const std::string archive = written({{"a", "x"}});
    ASSERT_TRUE(reader.open(memory_source(archive)).ok());
    const ZipStatus status = reader.read(1, kMiB, out);
    EXPECT_EQ(status.error, ZipError::entry_damaged);
    EXPECT_EQ(status.entry, 1u);
}

// ---- Names ----

TEST(ZipEntryNames, DecodingRule) {
    const std::string utf8 = "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB2\xD1\x8B\xD0\xB9.ndx";  // Первый.ndx
    const std::string cp866 = "\x8F\xA5\xE0\xA2\xEB\xA9.ndx";
    const std::string cp1251 = "\xCF\xE5\xF0\xE2\xFB\xE9.ndx";
    struct Case {
        const char* what;
        std::string bytes;
        bool flag;
        std::optional<CodePage> forced;
        std::string name;
    } cases[] = {
        {"CP866 without the flag", cp866, false, std::nullopt, utf8},
        {"UTF-8 with the flag", utf8, true, std::nullopt, utf8},
        {"UTF-8 without the flag", utf8, false, std::nullopt, utf8},
        {"ASCII without the flag", "1tv.ndx", false, std::nullopt, "1tv.ndx"},
        // 0x8F 0xA5 ... are not UTF-8: each byte becomes U+FFFD.
        {"CP866 with the flag", "\x8F\xA5.ndx", true, std::nullopt, "\xEF\xBF\xBD\xEF\xBF\xBD.ndx"},
        {"CP1251 forced", cp1251, false, CodePage::cp1251, utf8},
        {"CP1251 forced over the flag", cp1251, true, CodePage::cp1251, utf8},
        {"CP866 forced on UTF-8 bytes", "\xD0\x9F", true, CodePage::cp866, "\xE2\x95\xA8\xD0\xAF"},  // ╨Я
        {"UTF-8 forced on CP866 bytes", "\x8F\xA5", false, CodePage::utf_8, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"UTF-8 forced on UTF-8 bytes", utf8, false, CodePage::utf_8, utf8},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_entry_name(c.bytes, c.flag, c.forced), c.name) << c.what;
}

TEST(GuideEntries, Pairing) {
    using Pair = std::tuple<std::string, std::string, std::size_t, std::size_t>;
    using Lone = std::tuple<std::string, GuideHalf, std::size_t>;
    using Ambiguous = std::pair<std::string, std::vector<std::size_t>>;
    const std::string russia = "\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F";  // Россия
    struct Case {
        const char* what;
        std::vector<std::string> names;
        std::vector<Pair> pairs;
        std::vector<Lone> lone;
        std::vector<Ambiguous> ambiguous;
        std::size_t ignored;
    } cases[] = {
        {"one pair", {"1tv.ndx", "1tv.pdt"}, {{"1tv", "1tv", 0, 1}}, {}, {}, 0},
        {"extensions in any letter case, in a folder",
         {"TV/" + russia + ".Pdt", "TV/" + russia + ".NDX"},
         {{"TV/" + russia, russia, 1, 0}},
         {},
         {},
         0},
        {"backslash folders", {"tv\\1tv.ndx", "tv\\1tv.pdt"}, {{"tv\\1tv", "1tv", 0, 1}}, {}, {}, 0},
        {"the name's letter case must match",
         {"A.ndx", "a.pdt"},
         {},
         {{"A.ndx", GuideHalf::index, 0}, {"a.pdt", GuideHalf::program_data, 1}},
         {},
         0},
        {"folders are part of the name",
         {"tv/1tv.ndx", "1tv.pdt"},
         {},
         {{"1tv.pdt", GuideHalf::program_data, 1}, {"tv/1tv.ndx", GuideHalf::index, 0}},
         {},
         0},
        {"two index files of one name", {"a.ndx", "a.pdt", "a.NDX"}, {}, {}, {{"a", {0, 1, 2}}}, 0},
        {"the same name twice", {"b.pdt", "b.pdt"}, {}, {}, {{"b", {0, 1}}}, 0},
        {"other entries are counted",
         {"tv/", "readme.txt", "ndx", "a.ndx.bak", "a.nd", ".ndx", "x.pdt"},
         {},
         {{".ndx", GuideHalf::index, 5}, {"x.pdt", GuideHalf::program_data, 6}},
         {},
         5},
        // Sorted by bytes, unsigned: 'Z' < 'a' < 'Р' (0xD0 0xA0).
        {"sorted by the name's bytes",
         {russia + ".ndx", "a.pdt", russia + ".pdt", "Z.pdt", "a.ndx", "Z.ndx"},
         {{"Z", "Z", 5, 3}, {"a", "a", 4, 1}, {russia, russia, 0, 2}},
         {},
         {},
         0},
    };
    for (const Case& c : cases) {
        const GuideEntries found = find_guide_entries(c.names);
        std::vector<Pair> pairs;
        for (const GuidePairEntries& p : found.pairs) pairs.emplace_back(p.name, p.channel, p.index_entry, p.data_entry);
        std::vector<Lone> lone;
        for (const LoneGuideHalf& l : found.lone_halves) lone.emplace_back(l.entry_name, l.half, l.entry);
        std::vector<Ambiguous> ambiguous;
        for (const AmbiguousGuideName& a : found.ambiguous) ambiguous.emplace_back(a.name, a.entries);
        EXPECT_EQ(pairs, c.pairs) << c.what;
        EXPECT_EQ(lone, c.lone) << c.what;
        EXPECT_EQ(ambiguous, c.ambiguous) << c.what;
        EXPECT_EQ(found.ignored, c.ignored) << c.what;
    }
}

}  // namespace
}  // namespace skedmill
