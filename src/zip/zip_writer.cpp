#include "zip/zip_writer.hpp"

#include <minizip/zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace skedmill {

namespace {

// Level 3. On the benchmark's 300 channels by 14 days (600 entries, 4.96 MB
// in), level 6, zlib's default, took 758 M instructions; at level 4 the
// archive came to 1,816,988 bytes in 555 M, at 3 to 1,859,055 (+2.3 %) in
// 465 M, at 2 to 1,863,772 in 435 M and at 1 to 1,883,290 in 421 M (the
// whole of ZipWriter::add; some 40 M of it is each entry's hash table zeroed,
// whatever the level). Levels 1 to 3 take each match as zlib finds it, where
// 4 and up first look for a longer one at the next byte: 3 keeps most of 4's
// size for a sixth less of the zip's instructions, and 2 and 1 save little
// more for more size. Level 9 saved 0.02 % over 6 and took 9 % longer.
// (minizip marks levels 1, 2, 8 and 9 in general purpose bits 1-2; level 3
// leaves them clear.)
constexpr int kDeflateLevel = 3;
// zlib's default memory level; minizip's header does not export it.
constexpr int kMemoryLevel = 8;
// "Made by" MS-DOS (high byte 0), zip 2.0 (20): the external attributes are
// then DOS attributes, and 0 means a plain file.
constexpr uLong kVersionMadeBy = 20;
// General purpose bit 11: the entry's name (and comment) is UTF-8.
constexpr uLong kUtf8NameFlag = 0x0800;
// minizip takes at most an unsigned int of data per call.
constexpr std::size_t kMaxWriteChunk = 1u << 30;

// The archive as minizip writes it, in memory, in blocks of a fixed size
// that never move: a growing archive is never copied to a larger buffer,
// which would hold it twice for a moment (a jtv.zip of a long guide is tens
// of megabytes). minizip writes each local header with a zero CRC and
// sizes, then the deflated data, then seeks back and fills them in: a
// stream that seeks spares every entry a data descriptor (general purpose
// bit 3 stays clear). A write or a header filled in may span blocks.
// Invariant: position <= size <= blocks.size() * block_size.
struct MemoryFile {
    std::size_t block_size = kZipBlockSize;
    std::vector<std::string> blocks;  // each block_size bytes long; the last holds the archive's end
    std::size_t size = 0;
    std::size_t position = 0;
};

// The stream is the MemoryFile itself, handed over as minizip's opaque
// pointer; the name minizip passes is ignored (there is no file).
voidpf ZCALLBACK open_memory(voidpf opaque, const void*, int) { return opaque; }

// minizip reads only when it appends to an existing archive, which a new
// archive in memory never does.
uLong ZCALLBACK read_nothing(voidpf, voidpf, void*, uLong) { return 0; }

// Overwrites or extends the bytes at the position. Out of memory is a short
// write (0), which minizip reports as an error; no exception crosses its C code.
uLong ZCALLBACK write_memory(voidpf, voidpf stream, const void* buffer, uLong size) {
    MemoryFile& file = *static_cast<MemoryFile*>(stream);
    if (size == 0 || size > SIZE_MAX - file.position) return 0;
    const std::size_t end = file.position + size;
    try {
        while (file.blocks.size() * file.block_size < end) file.blocks.emplace_back(file.block_size, '\0');
    } catch (...) {
        return 0;
    }
    const auto* from = static_cast<const char*>(buffer);
    for (std::size_t at = file.position; at < end;) {
        const std::size_t offset = at % file.block_size;
        const std::size_t count = std::min(file.block_size - offset, end - at);
        std::memcpy(file.blocks[at / file.block_size].data() + offset, from, count);
        from += count;
        at += count;
    }
    file.position = end;
    if (file.size < end) file.size = end;
    return size;
}

ZPOS64_T ZCALLBACK tell_memory(voidpf, voidpf stream) { return static_cast<MemoryFile*>(stream)->position; }

// 0 when the new position lies within the bytes written so far, -1 otherwise.
long ZCALLBACK seek_memory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    MemoryFile& file = *static_cast<MemoryFile*>(stream);
    ZPOS64_T base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) base = file.position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END) base = file.size;
    else if (origin != ZLIB_FILEFUNC_SEEK_SET) return -1;
    if (offset > file.size - base) return -1;
    file.position = static_cast<std::size_t>(base + offset);
    return 0;
}

int ZCALLBACK close_memory(voidpf, voidpf) { return 0; }
int ZCALLBACK no_error(voidpf, voidpf) { return 0; }

bool is_leap_year(std::uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint32_t days_in_month(std::uint32_t year, std::uint32_t month) {
    constexpr std::uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

// The DOS fields of a timestamp. A DOS date holds the years 1980..2107 (7
// bits from 1980): earlier times become the first DOS time, 1980-01-01
// 00:00:00, later ones the last, 2107-12-31 23:59:58. The seconds are kept
// as they are; the DOS time halves them, so an odd second is stored as the
// second before. False for a time that is not on the calendar (month 0 or
// 13, February 30, hour 24, second 60, ...): its fields would spill into
// their neighbours.
bool dos_fields_of(const ZipTimestamp& time, tm_zip& out) {
    if (time.month < 1 || time.month > 12 || time.day < 1 || time.day > days_in_month(time.year, time.month) ||
        time.hour > 23 || time.minute > 59 || time.second > 59)
        return false;
    ZipTimestamp stored = time;
    if (time.year < 1980) stored = {1980, 1, 1, 0, 0, 0};
    if (time.year > 2107) stored = {2107, 12, 31, 23, 59, 58};
    out.tm_year = stored.year;
    out.tm_mon = stored.month - 1u;  // months from 0
    out.tm_mday = stored.day;
    out.tm_hour = stored.hour;
    out.tm_min = stored.minute;
    out.tm_sec = stored.second;
    return true;
}

}  // namespace

// One archive under construction: opened at the first entry (or at finish
// when there is none), closed by finish.
struct ZipWriterState {
    std::size_t block_size = kZipBlockSize;
    MemoryFile file;
    zipFile archive = nullptr;
    std::uint32_t entries = 0;  // added to `archive`
    bool failed = false;  // a library call failed: finish refuses the archive

    ~ZipWriterState() {
        if (archive != nullptr) zipClose(archive, nullptr);  // frees minizip's handle; the bytes are dropped
    }

    bool open() {
        if (archive != nullptr) return true;
        file = MemoryFile{block_size, {}, 0, 0};
        zlib_filefunc64_def functions{};
        functions.zopen64_file = open_memory;
        functions.zread_file = read_nothing;
        functions.zwrite_file = write_memory;
        functions.ztell64_file = tell_memory;
        functions.zseek64_file = seek_memory;
        functions.zclose_file = close_memory;
        functions.zerror_file = no_error;
        functions.opaque = &file;
        archive = zipOpen2_64(nullptr, APPEND_STATUS_CREATE, nullptr, &functions);
        if (archive == nullptr) failed = true;
        return archive != nullptr;
    }
};

ZipWriter::ZipWriter() : state_(new ZipWriterState) {}
ZipWriter::ZipWriter(std::size_t block_size) : state_(new ZipWriterState) {
    state_->block_size = block_size == 0 ? 1 : block_size;
}
ZipWriter::~ZipWriter() = default;

bool ZipWriter::add(std::string_view name, bool name_is_utf8, std::string_view data, const ZipTimestamp& timestamp) {
    zip_fileinfo info{};
    if (name.empty() || name.size() > 0xFFFF || name.find('\0') != std::string_view::npos ||
        !dos_fields_of(timestamp, info.tmz_date))
        return false;
    if (state_->failed || !state_->open() || state_->entries == kMaxZipEntries) return false;
    const std::string c_name(name);
    // minizip 1.1 copies these flags into the local header and the central
    // directory alike. (Some later releases also set bit 11 by themselves on
    // any name that is well-formed UTF-8, CP866 names included: the unit
    // tests would catch such a library.)
    const uLong flags = name_is_utf8 ? kUtf8NameFlag : 0;
    // No extra fields, no comment, no password; zip64 0: no zip64 extra
    // field, so every reader takes the entry (an entry of 4 GiB or more then
    // fails instead).
    int status = zipOpenNewFileInZip4_64(state_->archive, c_name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                         Z_DEFLATED, kDeflateLevel, 0, -MAX_WBITS, kMemoryLevel, Z_DEFAULT_STRATEGY,
                                         nullptr, 0, kVersionMadeBy, flags, 0);
    while (status == ZIP_OK && !data.empty()) {
        const std::size_t chunk = data.size() < kMaxWriteChunk ? data.size() : kMaxWriteChunk;
        status = zipWriteInFileInZip(state_->archive, data.data(), static_cast<unsigned>(chunk));
        data.remove_prefix(chunk);
    }
    if (status == ZIP_OK) status = zipCloseFileInZip(state_->archive);
    if (status != ZIP_OK) state_->failed = true;
    state_->entries += status == ZIP_OK ? 1 : 0;
    return status == ZIP_OK;
}

std::uint32_t ZipWriter::entry_count() const { return state_->entries; }

bool ZipWriter::finish(std::vector<std::string>& blocks) {
    const bool opened = state_->open();
    const bool closed = opened && zipClose(state_->archive, nullptr) == ZIP_OK;
    state_->archive = nullptr;
    const bool good = closed && !state_->failed;
    MemoryFile& file = state_->file;
    if (good) {
        // Every block is full but the last, which holds the archive's end.
        if (!file.blocks.empty()) file.blocks.back().resize(file.size - (file.blocks.size() - 1) * file.block_size);
        blocks = std::move(file.blocks);
    }
    file = MemoryFile{state_->block_size, {}, 0, 0};
    state_->entries = 0;
    state_->failed = false;
    return good;
}

bool ZipWriter::finish(std::string& out) {
    std::vector<std::string> blocks;
    if (!finish(blocks)) return false;
    if (blocks.size() == 1) {
        out = std::move(blocks.front());
        return true;
    }
    out.clear();
    for (const std::string& block : blocks) out += block;
    return true;
}

}  // namespace skedmill
