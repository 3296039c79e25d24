// The zip writer judged by a reader we did not write: minizip's unzip, fed
// the archive from memory (it checks every entry's CRC as it inflates), and
// the test's own walk over the local headers, which minizip's reader never
// compares with the central directory. Zipinfo and Python's zipfile judge a
// written file in tests/zip_writer_check.py.
#include "zip/zip_writer.hpp"

#include <gtest/gtest.h>
#include <minizip/unzip.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace skedmill {
namespace {

// ---- Reading an archive from memory with minizip's unzip ----

struct MemoryReader {
    std::string_view bytes;
    std::size_t position = 0;
};

voidpf ZCALLBACK reader_open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK reader_read(voidpf, voidpf stream, void* buffer, uLong size) {
    MemoryReader& reader = *static_cast<MemoryReader*>(stream);
    const std::size_t count = std::min<std::size_t>(size, reader.bytes.size() - reader.position);
    if (count > 0) std::memcpy(buffer, reader.bytes.data() + reader.position, count);
    reader.position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK reader_write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK reader_tell(voidpf, voidpf stream) { return static_cast<MemoryReader*>(stream)->position; }

long ZCALLBACK reader_seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryReader& reader = *static_cast<MemoryReader*>(stream);
    const ZPOS64_T base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                          : origin == ZLIB_FILEFUNC_SEEK_CUR ? reader.position
                                                             : reader.bytes.size();
    if (offset > reader.bytes.size() - base) return -1;
    reader.position = static_cast<std::size_t>(base + offset);
    return 0;
}

int ZCALLBACK reader_close(voidpf, voidpf) { return 0; }
int ZCALLBACK reader_error(voidpf, voidpf) { return 0; }

// One entry as the central directory describes it, with its data inflated.
struct ReadEntry {
    std::string name;
    unz_file_info64 info;
    std::string data;
};

// Every entry of `archive`, or a failed assertion. The data of each entry is
// read to its end, so a wrong CRC fails unzCloseCurrentFile.
void read_archive(std::string_view archive, std::vector<ReadEntry>& entries) {
    MemoryReader reader{archive};
    zlib_filefunc64_def functions{reader_open, reader_read, reader_write, reader_tell,
                                  reader_seek, reader_close, reader_error, &reader};
    unzFile file = unzOpen2_64(nullptr, &functions);
    ASSERT_NE(file, nullptr) << "minizip's unzip refuses the archive";
    unz_global_info64 global{};
    ASSERT_EQ(unzGetGlobalInfo64(file, &global), UNZ_OK);
    EXPECT_EQ(global.size_comment, 0u);
    for (int status = unzGoToFirstFile(file); status != UNZ_END_OF_LIST_OF_FILE; status = unzGoToNextFile(file)) {
        ASSERT_EQ(status, UNZ_OK);
        ReadEntry entry{};
        ASSERT_EQ(unzGetCurrentFileInfo64(file, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
        entry.name.resize(entry.info.size_filename);
        ASSERT_EQ(unzGetCurrentFileInfo64(file, nullptr, entry.name.data(), entry.info.size_filename, nullptr, 0,
                                          nullptr, 0),
                  UNZ_OK);
        ASSERT_EQ(unzOpenCurrentFile(file), UNZ_OK);
        char buffer[4096];
        int got = 0;
        while ((got = unzReadCurrentFile(file, buffer, sizeof buffer)) > 0) entry.data.append(buffer, got);
        ASSERT_EQ(got, 0) << entry.name;
        ASSERT_EQ(unzCloseCurrentFile(file), UNZ_OK) << "CRC of " << entry.name;
        entries.push_back(std::move(entry));
    }
    EXPECT_EQ(entries.size(), global.number_entry);
    EXPECT_EQ(unzClose(file), UNZ_OK);
}

std::uint32_t le(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Walks the local headers from the start of the archive, each followed by
// its name and compressed data and nothing else (no extra field, no data
// descriptor), and checks each against the central directory's `entries`.
// The walk must end where the central directory begins.
void check_local_headers(std::string_view archive, const std::vector<ReadEntry>& entries) {
    std::size_t at = 0;
    for (const ReadEntry& entry : entries) {
        ASSERT_LE(at + 30, archive.size());
        EXPECT_EQ(archive.substr(at, 4), std::string_view("PK\x03\x04", 4)) << entry.name;
        EXPECT_EQ(le(archive, at + 4, 2), 20u) << "version needed, " << entry.name;
        EXPECT_EQ(le(archive, at + 6, 2), entry.info.flag) << "flags, " << entry.name;
        EXPECT_EQ(le(archive, at + 8, 2), 8u) << "deflated, " << entry.name;
        EXPECT_EQ(le(archive, at + 10, 4), entry.info.dosDate) << entry.name;
        EXPECT_EQ(le(archive, at + 14, 4), entry.info.crc) << entry.name;
        EXPECT_EQ(le(archive, at + 18, 4), entry.info.compressed_size) << entry.name;
        EXPECT_EQ(le(archive, at + 22, 4), entry.info.uncompressed_size) << entry.name;
        const std::uint32_t name_size = le(archive, at + 26, 2);
        EXPECT_EQ(le(archive, at + 28, 2), 0u) << "local extra field, " << entry.name;
        EXPECT_EQ(archive.substr(at + 30, name_size), entry.name);
        at += 30 + name_size + entry.info.compressed_size;
    }
    ASSERT_LE(at + 4, archive.size());
    EXPECT_EQ(archive.substr(at, 4), entries.empty() ? std::string_view("PK\x05\x06", 4)
                                                     : std::string_view("PK\x01\x02", 4));
}

// The DOS date and time words (date in the high half), by the test's own arithmetic.
std::uint32_t dos_date_time(int year, int month, int day, int hour, int minute, int second) {
    const std::uint32_t date = (year - 1980) << 9 | month << 5 | day;
    const std::uint32_t time = hour << 11 | minute << 5 | second / 2;
    return date << 16 | time;
}

struct Entry {
    std::string name;
    bool utf8;
    std::string data;
};

std::string finished(const std::vector<Entry>& entries, const ZipTimestamp& time) {
    ZipWriter writer;
    for (const Entry& entry : entries) EXPECT_TRUE(writer.add(entry.name, entry.utf8, entry.data, time)) << entry.name;
    std::string out;
    EXPECT_TRUE(writer.finish(out));
    return out;
}

// Bytes that deflate cannot shrink much, from a fixed linear congruential sequence.
std::string noise(std::size_t size, std::uint32_t seed) {
    std::string out(size, '\0');
    for (char& byte : out) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<char>(seed >> 24);
    }
    return out;
}

const ZipTimestamp kTime{2026, 12, 12, 21, 2, 9};

// A guide pair's names as jtv.zip carries them: CP866 bytes with the flag
// clear, UTF-8 bytes with it set: "Первый канал" in CP866, "Россия 1" in
// UTF-8.
const std::vector<Entry> kGuideEntries = {
    {"\x8F\xA5\xE0\xA2\xEB\xA9 \xAA\xA0\xAD\xA0\xAB.ndx", false, std::string("\x02\x00", 2) + noise(24, 1)},
    {"\x8F\xA5\xE0\xA2\xEB\xA9 \xAA\xA0\xAD\xA0\xAB.pdt", false,
     std::string("JTV 3.x TV Program Data\n\n\n") + std::string("\x04\x00News\x04\x00News", 12)},
    {"\xD0\xA0\xD0\xBE\xD1\x81\xD1\x81\xD0\xB8\xD1\x8F 1.ndx", true, noise(12 * 300 + 2, 2)},
    {"plain.pdt", true, ""},  // an ASCII name keeps the flag it was given
    {"empty.ndx", false, ""},
};

TEST(ZipWriter, EntriesReadBackWithNameFlagTimeAndData) {
    const std::string archive = finished(kGuideEntries, kTime);
    std::vector<ReadEntry> read;
    read_archive(archive, read);
    ASSERT_EQ(read.size(), kGuideEntries.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        const Entry& want = kGuideEntries[i];
        const unz_file_info64& info = read[i].info;
        EXPECT_EQ(read[i].name, want.name);
        EXPECT_EQ(info.flag, want.utf8 ? 0x0800u : 0u) << want.name;  // no data descriptor, no level bits
        EXPECT_EQ(info.compression_method, 8u) << want.name;
        EXPECT_EQ(info.version, 20u) << want.name;         // made by MS-DOS, zip 2.0
        EXPECT_EQ(info.version_needed, 20u) << want.name;  // not 45: no zip64
        EXPECT_EQ(info.dosDate, dos_date_time(2026, 12, 12, 21, 2, 8)) << want.name;
        EXPECT_EQ(info.size_file_extra, 0u) << want.name;
        EXPECT_EQ(info.size_file_comment, 0u) << want.name;
        EXPECT_EQ(info.external_fa, 0u) << want.name;
        EXPECT_EQ(info.uncompressed_size, want.data.size()) << want.name;
        EXPECT_EQ(read[i].data, want.data) << want.name;
    }
    check_local_headers(archive, read);
}

TEST(ZipWriter, NameOfValidUtf8KeepsTheFlagClearWhenNotAskedFor) {
    // "\xE0\xA0\xAD" is "ран" in CP866 and also well-formed UTF-8 (U+082D):
    // some minizip releases set bit 11 on such names by themselves, which
    // would make readers show the name as that UTF-8 character.
    const std::string archive = finished({{"\xE0\xA0\xAD.ndx", false, "x"}}, kTime);
    std::vector<ReadEntry> read;
    read_archive(archive, read);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].info.flag, 0u);
    check_local_headers(archive, read);
}

TEST(ZipWriter, TimestampsToDosTime) {
    struct Case {
        ZipTimestamp given;
        int year, month, day, hour, minute, second;  // as stored
    } cases[] = {
        {{2024, 2, 29, 13, 45, 31}, 2024, 2, 29, 13, 45, 30},  // odd second: the one before
        {{2024, 2, 29, 13, 45, 30}, 2024, 2, 29, 13, 45, 30},
        {{2000, 2, 29, 0, 0, 1}, 2000, 2, 29, 0, 0, 0},        // a leap day of a 400th year
        {{1980, 1, 1, 0, 0, 0}, 1980, 1, 1, 0, 0, 0},          // the first DOS time
        {{2107, 12, 31, 23, 59, 59}, 2107, 12, 31, 23, 59, 58},  // the last
        {{1979, 12, 31, 23, 59, 59}, 1980, 1, 1, 0, 0, 0},     // earlier: the first
        {{1, 6, 15, 12, 30, 30}, 1980, 1, 1, 0, 0, 0},
        {{2108, 1, 1, 0, 0, 0}, 2107, 12, 31, 23, 59, 58},     // later: the last
        {{65535, 6, 15, 12, 30, 30}, 2107, 12, 31, 23, 59, 58},
    };
    for (const Case& c : cases) {
        const std::string archive = finished({{"a.ndx", false, "a"}}, c.given);
        std::vector<ReadEntry> read;
        read_archive(archive, read);
        ASSERT_EQ(read.size(), 1u) << c.given.year;
        const unz_file_info64& info = read[0].info;
        EXPECT_EQ(info.dosDate, dos_date_time(c.year, c.month, c.day, c.hour, c.minute, c.second)) << c.given.year;
        // minizip's own decoding of the DOS words (months from 0).
        EXPECT_EQ(static_cast<int>(info.tmu_date.tm_year), c.year);
        EXPECT_EQ(static_cast<int>(info.tmu_date.tm_mon) + 1, c.month);
        EXPECT_EQ(static_cast<int>(info.tmu_date.tm_mday), c.day);
        EXPECT_EQ(static_cast<int>(info.tmu_date.tm_hour), c.hour);
        EXPECT_EQ(static_cast<int>(info.tmu_date.tm_min), c.minute);
        EXPECT_EQ(static_cast<int>(info.tmu_date.tm_sec), c.second);
        check_local_headers(archive, read);
    }
}

TEST(ZipWriter, TimesNotOnTheCalendarAreRefused) {
    const ZipTimestamp refused[] = {
        {2026, 0, 1, 0, 0, 0},    {2026, 13, 1, 0, 0, 0},   {2026, 1, 0, 0, 0, 0},   {2026, 1, 32, 0, 0, 0},
        {2026, 4, 31, 0, 0, 0},   {2023, 2, 29, 0, 0, 0},   {2100, 2, 29, 0, 0, 0},  {2024, 2, 30, 0, 0, 0},
        {2026, 1, 1, 24, 0, 0},   {2026, 1, 1, 0, 60, 0},   {2026, 1, 1, 0, 0, 60},  {1900, 2, 29, 0, 0, 0},
    };
    for (const ZipTimestamp& time : refused) {
        ZipWriter writer;
        EXPECT_FALSE(writer.add("a.ndx", false, "a", time))
            << time.year << '-' << time.month << '-' << time.day << ' ' << time.hour << ':' << time.minute << ':'
            << time.second;
    }
    const ZipTimestamp accepted[] = {{2026, 1, 31, 23, 59, 59}, {2026, 4, 30, 0, 0, 0}, {2026, 12, 31, 0, 0, 0}};
    for (const ZipTimestamp& time : accepted) {
        ZipWriter writer;
        EXPECT_TRUE(writer.add("a.ndx", false, "a", time)) << time.month << '-' << time.day;
    }
}

TEST(ZipWriter, NamesThatCannotBeStoredAreRefusedAndTheArchiveGoesOn) {
    ZipWriter writer;
    EXPECT_TRUE(writer.add("first.ndx", false, "1", kTime));
    EXPECT_FALSE(writer.add("", false, "x", kTime));
    EXPECT_FALSE(writer.add(std::string("a\0b.ndx", 7), false, "x", kTime));  // a C string would cut it short
    EXPECT_FALSE(writer.add(std::string(0x10000, 'n'), false, "x", kTime));   // a name length has 16 bits
    const std::string longest(0xFFFF, 'n');
    EXPECT_TRUE(writer.add(longest, false, "2", kTime));
    std::string archive;
    ASSERT_TRUE(writer.finish(archive));
    std::vector<ReadEntry> read;
    read_archive(archive, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "first.ndx");
    EXPECT_EQ(read[1].name, longest);
    EXPECT_EQ(read[1].data, "2");
    check_local_headers(archive, read);
}

TEST(ZipWriter, SameEntriesGiveTheSameBytesAndTheWriterStartsAfreshAfterFinish) {
    const std::string first = finished(kGuideEntries, kTime);
    EXPECT_EQ(finished(kGuideEntries, kTime), first);
    ZipWriter writer;
    std::string out = "left over";
    for (int round = 0; round < 2; ++round) {
        for (const Entry& entry : kGuideEntries) ASSERT_TRUE(writer.add(entry.name, entry.utf8, entry.data, kTime));
        ASSERT_TRUE(writer.finish(out));
        EXPECT_EQ(out, first) << "round " << round;
    }
    ASSERT_TRUE(writer.finish(out));
    EXPECT_EQ(out.size(), 22u);
}

// The end record counts entries in 16 bits, and 65,535 there sends a reader
// to a zip64 record, which the writer does not make: the 65,535th entry is
// refused and the archive goes on, its 65,534 entries counted right.
TEST(ZipWriter, AtMost65534Entries) {
#ifdef __GLIBC__
    // Each entry's deflate state (a few hundred KiB) is made and freed in
    // turn; with little else on the heap glibc would give it back to the
    // system and fault it in again for every entry (3 s of page faults here,
    // far more under qemu-user).
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
    ZipWriter writer;
    for (std::uint32_t i = 0; i < 65'534; ++i) ASSERT_TRUE(writer.add(std::to_string(i), false, "", kTime)) << i;
    EXPECT_FALSE(writer.add("one too many", false, "", kTime));
    EXPECT_EQ(writer.entry_count(), 65'534u);
    std::string archive;
    ASSERT_TRUE(writer.finish(archive));
    ASSERT_GT(archive.size(), 22u);
    const std::string end = archive.substr(archive.size() - 22);
    EXPECT_EQ(end.substr(0, 4), std::string("PK\x05\x06", 4));
    EXPECT_EQ(end.substr(8, 4), "\xFE\xFF\xFE\xFF");  // on this disk, and in all
    // After finish the writer starts afresh, its count with it.
    EXPECT_TRUE(writer.add("again", false, "", kTime));
    EXPECT_EQ(writer.entry_count(), 1u);
}

TEST(ZipWriter, EmptyArchiveIsTheEndRecordAlone) {
    ZipWriter writer;
    std::string archive;
    ASSERT_TRUE(writer.finish(archive));
    // The end of central directory record: no entry, no directory, no
    // comment. (minizip's unzip never looks for the record at offset 0, so it
    // cannot open this; zipinfo and Python read it in zip_writer_check.py.)
    EXPECT_EQ(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(ZipWriter, BlocksOfAnySizeHoldTheSameArchive) {
    // Small blocks put every header, and the CRC and sizes minizip fills in
    // afterwards, across block ends somewhere; the archive held in one block
    // is the reference.
    std::vector<Entry> entries = kGuideEntries;
    entries.push_back({"noise.pdt", false, noise(5000, 3)});
    ZipWriter whole(1u << 20);
    for (const Entry& entry : entries) ASSERT_TRUE(whole.add(entry.name, entry.utf8, entry.data, kTime));
    std::vector<std::string> reference;
    ASSERT_TRUE(whole.finish(reference));
    ASSERT_EQ(reference.size(), 1u);
    std::vector<ReadEntry> read;
    read_archive(reference[0], read);
    ASSERT_EQ(read.size(), entries.size());
    check_local_headers(reference[0], read);

    for (const std::size_t block_size : {1u, 2u, 7u, 29u, 30u, 31u, 64u, 4096u}) {
        ZipWriter writer(block_size);
        for (const Entry& entry : entries) ASSERT_TRUE(writer.add(entry.name, entry.utf8, entry.data, kTime));
        std::vector<std::string> blocks;
        ASSERT_TRUE(writer.finish(blocks));
        const std::size_t size = reference[0].size();
        ASSERT_EQ(blocks.size(), (size + block_size - 1) / block_size) << block_size;
        std::string joined;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(blocks[i].size(), i + 1 < blocks.size() ? block_size : size - i * block_size) << block_size;
            joined += blocks[i];
        }
        EXPECT_TRUE(joined == reference[0]) << block_size;
    }
}

TEST(ZipWriter, LargeEntriesRoundTrip) {
    // Past minizip's 64 KiB output buffer many times over, compressible and not.
    std::string text;
    while (text.size() < (1u << 20)) text += "Programme " + std::to_string(text.size() % 9973) + "\r\n";
    const std::vector<Entry> entries = {{"noise.pdt", false, noise(1u << 20, 7)}, {"text.pdt", false, text}};
    const std::string archive = finished(entries, kTime);
    std::vector<ReadEntry> read;
    read_archive(archive, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_TRUE(read[0].data == entries[0].data);
    EXPECT_TRUE(read[1].data == entries[1].data);
    EXPECT_LT(read[1].info.compressed_size, text.size() / 4);
    check_local_headers(archive, read);
}

}  // namespace
}  // namespace skedmill
