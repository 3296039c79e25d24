#include "zip/zip_reader.hpp"

#include <minizip/unzip.h>
#include <zlib.h>

#include <cstring>
#include <iterator>
#include <map>

namespace skedmill {

namespace {

// General purpose bit 0: the entry is encrypted; bit 11: its name is UTF-8.
constexpr uLong kEncryptedFlag = 0x0001;
constexpr uLong kUtf8NameFlag = 0x0800;
constexpr std::uint16_t kStored = 0;
constexpr std::uint16_t kDeflated = 8;
// A name's and an extra field's length fields hold 16 bits.
constexpr std::size_t kMaxFieldSize = 0xFFFF;
// A 32-bit size of 0xFFFFFFFF says the size is in the zip64 extra field.
constexpr std::uint64_t kZip64Marker = 0xFFFFFFFF;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
// The size of one block read from minizip and of one inflated block.
constexpr std::size_t kBlockSize = 1u << 16;

// A stretch of the source held in memory: `size` bytes from `offset` (none
// when size is 0).
struct Window {
    std::uint8_t* bytes = nullptr;
    std::uint64_t offset = 0;
    std::size_t size = 0;
};

// The source as minizip reads it: a position within it, whether the last
// read was short, and whether the caller's read_at failed (so that an input
// error is not reported as a damaged archive). Invariant: position <= source.size.
//
// minizip reads the central directory and each local header a field at a
// time (one, two or four bytes; unz64local_getByte), and an entry's data in
// blocks of at most 16 KiB. Sent to the source one by one, these would be a
// system call each (a hundred thousand for a jtv.zip of 600 entries), so
// every read shorter than a window is served from one of two windows of the
// source's bytes. Two, because reading an entry goes back and forth between
// the central directory (where minizip finds the entry again) and the
// entry's local header and data, and each side keeps its window; a read
// outside both refills the one used less recently. Mostly the reading goes
// forwards, and the window starts at the read; but minizip looks for the
// end records by reading backwards from the end of the archive in blocks
// of about 1 KiB that overlap by a few bytes (as far back as 64 KiB, for
// the zip64 locator), so a read that ends within a window but starts before
// it gets a window that ends where the read does. A read of a window or
// more goes to the source as it is.
struct SourceStream {
    RandomAccessSource source{};
    std::uint64_t position = 0;
    bool short_read = false;
    bool failed = false;
    std::size_t window_size = 0;
    Window windows[2];
    std::size_t recent = 0;  // the window that served the last read

    // Forgets what the windows hold (another source).
    void restart(const RandomAccessSource& new_source) {
        source = new_source;
        position = 0;
        short_read = failed = false;
        for (Window& window : windows) window.size = 0;
        recent = 0;
    }
};

// Fills `out` with the `count` bytes (1 or more, all within the source) at
// `offset`. A window that cannot be refilled is left empty and the bytes
// asked for are read alone: only those bytes failing is an input error.
bool read_through_windows(SourceStream& in, std::uint64_t offset, std::uint8_t* out, std::size_t count) {
    if (count < in.window_size) {
        for (std::size_t i = 0; i < 2; ++i) {
            const Window& window = in.windows[i];
            if (offset < window.offset || offset - window.offset > window.size) continue;
            const auto at = static_cast<std::size_t>(offset - window.offset);
            if (count > window.size - at) continue;
            std::memcpy(out, window.bytes + at, count);
            in.recent = i;
            return true;
        }
        const std::uint64_t end = offset + count;
        const Window& recent = in.windows[in.recent];
        const bool backwards = recent.size != 0 && offset < recent.offset && end >= recent.offset;
        // From the read on, or, going backwards, up to its end; within the source.
        std::uint64_t start = offset;
        if (backwards) start = end > in.window_size ? end - in.window_size : 0;
        const std::uint64_t left = in.source.size - start;
        const std::size_t size = left < in.window_size ? static_cast<std::size_t>(left) : in.window_size;
        const std::size_t refilled = 1 - in.recent;
        Window& window = in.windows[refilled];
        window.size = 0;
        if (in.source.read_at(in.source.context, start, window.bytes, size)) {
            window.offset = start;
            window.size = size;
            in.recent = refilled;
            std::memcpy(out, window.bytes + (offset - start), count);
            return true;
        }
    }
    return in.source.read_at(in.source.context, offset, out, count);
}

// The stream is the SourceStream itself, handed over as minizip's opaque
// pointer; the name minizip passes is ignored (there is no file).
voidpf ZCALLBACK open_source(voidpf opaque, const void*, int) { return opaque; }

// A read that runs past the end is short, which minizip takes as a damaged
// archive; a failed read is a short read too, and is remembered.
[[gnu::noinline]] uLong read_any(SourceStream& in, void* buffer, uLong size) {
    const std::uint64_t left = in.source.size - in.position;
    const std::size_t count = static_cast<std::size_t>(size < left ? size : left);
    in.short_read = count < size;
    if (count == 0) return 0;
    if (!read_through_windows(in, in.position, static_cast<std::uint8_t*>(buffer), count)) {
        in.failed = in.short_read = true;
        return 0;
    }
    in.position += count;
    return static_cast<uLong>(count);
}

uLong ZCALLBACK read_source(voidpf, voidpf stream, void* buffer, uLong size) {
    SourceStream& in = *static_cast<SourceStream*>(stream);
    // Most reads are a field of a header in the window that served the
    // read before: taken here at once (a position before the window's start
    // wraps `at` past its size).
    const Window& recent = in.windows[in.recent];
    const std::uint64_t at = in.position - recent.offset;
    if (at < recent.size && size <= recent.size - at) {
        auto* const out = static_cast<std::uint8_t*>(buffer);
        if (size == 1) {
            *out = recent.bytes[at];
        } else {
            std::memcpy(out, recent.bytes + at, size);
        }
        in.position += size;
        in.short_read = false;
        return size;
    }
    return read_any(in, buffer, size);
}

uLong ZCALLBACK write_nothing(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK tell_source(voidpf, voidpf stream) { return static_cast<SourceStream*>(stream)->position; }

// 0 when the new position lies within the source, -1 otherwise. minizip
// moves back from the current position by a negative offset cast to its
// unsigned type (after it read an entry's extra field), as fseek would take it.
long ZCALLBACK seek_source(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    SourceStream& in = *static_cast<SourceStream*>(stream);
    std::uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = in.position;
        const std::uint64_t back = ~offset + 1;  // the offset's magnitude when it is negative
        if (back <= base && back != 0) {
            in.position = base - back;
            return 0;
        }
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = in.source.size;
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
        return -1;
    }
    if (offset > in.source.size - base) return -1;
    in.position = base + offset;
    return 0;
}

int ZCALLBACK close_source(voidpf, voidpf) { return 0; }

// minizip asks after a read that gave less than it asked for. Its field
// readers take a short read without an error as the end of the file and go
// on with a value never read (an end record cut short would then open), so
// every short read is an error.
int ZCALLBACK short_read_error(voidpf, voidpf stream) { return static_cast<SourceStream*>(stream)->short_read ? 1 : 0; }

// The end of central directory record, signature included, without its comment.
constexpr std::size_t kEndRecordSize = 22;

// True when the source is an archive without entries: the end record alone
// at offset 0, followed only by its comment. minizip never looks for the
// record at offset 0, so it cannot open this archive (our writer makes it
// for a guide without channels).
bool is_empty_archive(const RandomAccessSource& source) {
    std::uint8_t record[kEndRecordSize];
    if (source.size < kEndRecordSize || !source.read_at(source.context, 0, record, kEndRecordSize)) return false;
    // Signature PK 5 6, then disk numbers, entry counts, directory size and
    // offset: all zero; then the comment's length, which must end the source.
    static constexpr std::uint8_t kSignature[4] = {'P', 'K', 5, 6};
    if (std::memcmp(record, kSignature, sizeof kSignature) != 0) return false;
    for (std::size_t i = 4; i < kEndRecordSize - 2; ++i) {
        if (record[i] != 0) return false;
    }
    const std::uint32_t comment_size = record[kEndRecordSize - 2] | record[kEndRecordSize - 1] << 8;
    return source.size == kEndRecordSize + comment_size;
}

std::uint64_t load_le(const std::uint8_t* bytes, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[i];
    return value;
}

// Takes the sizes that the central directory entry marks 0xFFFFFFFF from its
// zip64 extra field. minizip 1.1 does this itself only where unsigned long
// has 32 bits: elsewhere it compares the field with (unsigned long)-1 and
// keeps the marker (Info-ZIP's zip writes the marker for an entry read from
// a pipe, or with -fz). The field's records are a 2-byte id and a 2-byte
// length, then the data; the zip64 record (id 1) holds 8-byte values, in
// order, for the uncompressed size and then the compressed size, each only
// when its 32-bit field holds the marker. A value missing from a short
// record leaves the marker, which no limit passes.
void take_zip64_sizes(const std::uint8_t* extra, std::size_t size, ZipEntry& entry) {
    std::size_t at = 0;
    while (size - at >= 4) {
        const auto id = static_cast<std::uint16_t>(load_le(extra + at, 2));
        const std::size_t length = static_cast<std::size_t>(load_le(extra + at + 2, 2));
        at += 4;
        if (length > size - at) return;
        if (id == kZip64ExtraId) {
            std::size_t value = at;
            for (std::uint64_t* field : {&entry.uncompressed_size, &entry.compressed_size}) {
                if (*field != kZip64Marker) continue;
                if (value + 8 > at + length) return;
                *field = load_le(extra + value, 8);
                value += 8;
            }
            return;
        }
        at += length;
    }
}

bool read_memory(void* context, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    std::memcpy(out, static_cast<const std::uint8_t*>(context) + offset, size);
    return true;
}

}  // namespace

// One open archive: minizip's handle over the source, the listed entries
// and, for each, where minizip finds it again in the central directory; the
// stream's windows, and the two blocks an entry is read through (made at
// the first read, kept for every entry after it; never cleared, as every
// byte used is written first).
struct ZipReaderState {
    SourceStream stream;
    unzFile archive = nullptr;
    bool listed = false;  // the whole central directory was read
    std::vector<ZipEntry> entries;
    std::vector<unz64_file_pos> positions;
    std::unique_ptr<std::uint8_t[]> window_bytes;
    std::unique_ptr<char[]> compressed;
    std::unique_ptr<char[]> inflated;
    // One inflater for every deflated entry, reset before each (its state
    // and window are made once).
    z_stream inflater{};
    bool inflater_ready = false;
    // The stored bytes of each entry read since the archive was opened:
    // their first offset, and the end and the entry number.
    struct StoredBytes {
        std::uint64_t end;
        std::size_t entry;
    };
    std::map<std::uint64_t, StoredBytes> read_bytes;

    explicit ZipReaderState(std::size_t window_size)
        : window_bytes(std::make_unique_for_overwrite<std::uint8_t[]>(2 * window_size)) {
        stream.window_size = window_size;
        stream.windows[0].bytes = window_bytes.get();
        stream.windows[1].bytes = window_bytes.get() + window_size;
    }
    ~ZipReaderState() {
        close();
        if (inflater_ready) inflateEnd(&inflater);
    }

    void close() {
        if (archive != nullptr) unzClose(archive);
        archive = nullptr;
        listed = false;
        entries.clear();
        positions.clear();
        read_bytes.clear();
    }

    // True when [begin, end) shares a byte with the stored bytes of another
    // entry read before; otherwise notes them as entry `number`'s.
    bool overlaps_another_entry(std::size_t number, std::uint64_t begin, std::uint64_t end) {
        if (begin == end) return false;
        const auto next = read_bytes.lower_bound(begin);
        if (next != read_bytes.end() && next->first == begin && next->second.entry == number) return false;
        if (next != read_bytes.end() && next->first < end) return true;
        if (next != read_bytes.begin() && std::prev(next)->second.end > begin) return true;
        read_bytes.emplace_hint(next, begin, StoredBytes{end, number});
        return false;
    }

    // An input error when read_at failed, `fault` otherwise.
    ZipError fault_or_input(ZipError fault) const { return stream.failed ? ZipError::read_failed : fault; }

    ZipStatus list();
    ZipStatus read_data(std::size_t number, std::string& out);
};

// Reads each central directory entry in turn, never trusting the declared
// count for an allocation: the list grows only by entries actually read.
ZipStatus ZipReaderState::list() {
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) return {fault_or_input(ZipError::damaged_directory), 0};
    if (global.number_entry == 0) return {};
    std::string name(kMaxFieldSize, '\0');
    std::vector<std::uint8_t> extra(kMaxFieldSize);
    int status = unzGoToFirstFile(archive);
    while (true) {
        const std::size_t number = entries.size();
        unz_file_info64 info{};
        unz64_file_pos position{};
        if (status != UNZ_OK ||
            unzGetCurrentFileInfo64(archive, &info, name.data(), kMaxFieldSize, extra.data(), kMaxFieldSize, nullptr,
                                    0) != UNZ_OK ||
            unzGetFilePos64(archive, &position) != UNZ_OK)
            return {fault_or_input(ZipError::damaged_directory), number};
        ZipEntry entry;
        entry.name.assign(name.data(), info.size_filename);
        entry.utf8_flag = (info.flag & kUtf8NameFlag) != 0;
        entry.encrypted = (info.flag & kEncryptedFlag) != 0;
        entry.is_directory = !entry.name.empty() && entry.name.back() == '/';
        entry.method = static_cast<std::uint16_t>(info.compression_method);
        entry.crc = static_cast<std::uint32_t>(info.crc);
        entry.compressed_size = info.compressed_size;
        entry.uncompressed_size = info.uncompressed_size;
        take_zip64_sizes(extra.data(), info.size_file_extra, entry);
        entries.push_back(std::move(entry));
        positions.push_back(position);
        // The count ends the list (a directory of exactly 65,535 entries
        // declares 0xFFFF, which minizip does not take as the end).
        if (entries.size() == global.number_entry) return {};
        status = unzGoToNextFile(archive);
        if (status == UNZ_END_OF_LIST_OF_FILE) return {};
    }
}

// minizip finds the entry, checks its local header against the directory
// and says where its compressed bytes start (opened raw: minizip inflates
// nothing). They are read from there, as many as the central directory
// says the entry has, through the stream's windows (minizip's own raw
// reading copies a byte at a time); zlib inflates them here, so that the data is checked
// against the directory at every block: never past the declared size,
// ending exactly there with deflate's last block, with the declared CRC-32.
// (minizip's own inflating stops at the declared size without saying
// whether more followed, and checks no CRC when the data ends early.)
// Compressed bytes after the block in which the deflate stream ends are
// not read. Before any is read, the entry's stored bytes must lie within
// the source (else a damaged entry) and share none with an entry read
// before (else an overlapping one).
ZipStatus ZipReaderState::read_data(std::size_t number, std::string& out) {
    const ZipEntry& entry = entries[number];
    const bool deflated = entry.method == kDeflated;
    if (compressed == nullptr) compressed = std::make_unique_for_overwrite<char[]>(kBlockSize);
    if (deflated && inflated == nullptr) inflated = std::make_unique_for_overwrite<char[]>(kBlockSize);
    const auto damaged = [&] { return ZipStatus{fault_or_input(ZipError::entry_damaged), number}; };
    int method = 0;
    int level = 0;
    if (unzGoToFilePos64(archive, &positions[number]) != UNZ_OK) return damaged();
    if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK) return damaged();
    std::uint64_t at = unzGetCurrentFileZStreamPos64(archive);
    // The directory's size, its zip64 value where the 32-bit field holds the
    // marker (as minizip 1.1 leaves it on 64-bit hosts): the same on every host.
    std::uint64_t left = entry.compressed_size;
    unzCloseCurrentFile(archive);
    if (at > stream.source.size || left > stream.source.size - at) return damaged();
    if (overlaps_another_entry(number, at, at + left)) return {ZipError::overlapping, number};

    if (deflated) {
        if (!inflater_ready) {
            inflater = z_stream{};
            if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) return damaged();
            inflater_ready = true;
        } else if (inflateReset(&inflater) != Z_OK) {
            return damaged();
        }
    }
    uLong crc = crc32(0, nullptr, 0);
    bool good = true;
    bool ended = !deflated;  // a stored entry ends with its compressed bytes
    // Appends a block of data unless it would run past the declared size.
    // Out of memory (within the caller's limit) ends the reading; no
    // exception crosses minizip's and zlib's C code.
    const auto take = [&](const char* data, std::size_t size) {
        if (size > entry.uncompressed_size - out.size()) return false;
        try {
            out.append(data, size);
        } catch (...) {
            return false;
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        return true;
    };
    while (good && left > 0) {
        const std::size_t got = left < kBlockSize ? static_cast<std::size_t>(left) : kBlockSize;
        if (!read_through_windows(stream, at, reinterpret_cast<std::uint8_t*>(compressed.get()), got)) {
            stream.failed = true;
            good = false;
            break;
        }
        at += got;
        left -= got;
        if (!deflated) {
            good = take(compressed.get(), got);
            continue;
        }
        inflater.next_in = reinterpret_cast<Bytef*>(compressed.get());
        inflater.avail_in = static_cast<uInt>(got);
        // inflate returns having used all its input or filled its output;
        // a full output may hide more, so it is called again.
        do {
            inflater.next_out = reinterpret_cast<Bytef*>(inflated.get());
            inflater.avail_out = static_cast<uInt>(kBlockSize);
            const int status = inflate(&inflater, Z_NO_FLUSH);
            good = (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR) &&
                   take(inflated.get(), kBlockSize - inflater.avail_out);
            ended = status == Z_STREAM_END;
        } while (good && !ended && (inflater.avail_in > 0 || inflater.avail_out == 0));
        if (ended) break;
    }
    if (!good || !ended || out.size() != entry.uncompressed_size) return damaged();
    if (crc != entry.crc) return {ZipError::bad_crc, number};
    return {};
}

RandomAccessSource memory_source(std::string_view bytes) {
    return {const_cast<char*>(bytes.data()), bytes.size(), read_memory};
}

ZipReader::ZipReader(std::size_t window_size) : state_(new ZipReaderState(window_size)) {}
ZipReader::~ZipReader() = default;

ZipStatus ZipReader::open(const RandomAccessSource& source) {
    ZipReaderState& state = *state_;
    state.close();
    state.stream.restart(source);
    zlib_filefunc64_def functions{};
    functions.zopen64_file = open_source;
    functions.zread_file = read_source;
    functions.zwrite_file = write_nothing;
    functions.ztell64_file = tell_source;
    functions.zseek64_file = seek_source;
    functions.zclose_file = close_source;
    functions.zerror_file = short_read_error;
    functions.opaque = &state.stream;
    state.archive = unzOpen2_64(nullptr, &functions);
    if (state.archive == nullptr) {
        const ZipError error = state.fault_or_input(ZipError::not_a_zip);
        state.listed = error == ZipError::not_a_zip && is_empty_archive(source);
        return state.listed ? ZipStatus{} : ZipStatus{error, 0};
    }
    ZipStatus status{};
    try {
        status = state.list();
    } catch (...) {  // no memory for the list: no exception leaves the room
        status = {ZipError::damaged_directory, state.entries.size()};
    }
    state.listed = status.ok();
    return status;
}

const std::vector<ZipEntry>& ZipReader::entries() const { return state_->entries; }

ZipStatus ZipReader::read(std::size_t entry, std::uint64_t limit, std::string& out) {
    ZipReaderState& state = *state_;
    out.clear();
    if (!state.listed || entry >= state.entries.size()) return {ZipError::entry_damaged, entry};
    const ZipEntry& listed = state.entries[entry];
    if (listed.encrypted) return {ZipError::encrypted, entry};
    if (listed.method != kStored && listed.method != kDeflated) return {ZipError::unsupported_method, entry};
    if (listed.uncompressed_size > limit) return {ZipError::too_large, entry};
    state.stream.failed = false;
    ZipStatus status{};
    try {
        status = state.read_data(entry, out);
    } catch (...) {  // no memory for the blocks, before anything was opened
        status = {ZipError::entry_damaged, entry};
    }
    if (!status.ok()) out.clear();
    return status;
}

}  // namespace skedmill
