// Reading a zip archive (a jtv.zip as providers publish it) from any source
// that can read bytes at an offset, so a large archive need not be held in
// memory: the reader keeps the central directory's entries and reads one
// entry's data at a time. Pure: the caller hands over the bytes (a file, a
// buffer); nothing here opens a file.
//
// Whatever the archive says, the reader never reads outside the source and
// never holds more of an entry than the caller's limit: an entry is refused
// before it is read when its declared size is over the limit, and its data
// must inflate to exactly the declared size, deflate's end included, with
// the declared CRC-32. A zip bomb or a size field that lies is an error,
// never a larger or a shortened entry. No two entries may share stored
// bytes: the bombs whose directory points many entries at one deflate stream
// would have it inflated again for each, hours of work from a few kilobytes,
// so an entry whose bytes overlap those of an entry read before is refused
// unread. Each stored byte of the archive is inflated for one entry at most.
//
// Zip64: an uncompressed size given in the zip64 extra field is read on
// every host. Where unsigned long has 64 bits, minizip 1.1 reads neither a
// compressed size nor a local header's offset from that field, so such an
// entry (one of 4 GiB, or past 4 GiB into the archive; never a jtv.zip's)
// may read as entry_damaged there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skedmill {

// Bytes that can be read at any offset. read_at fills `out` with the `size`
// bytes at `offset` and returns true, or returns false when it cannot (an
// input error). The reader only asks for bytes within [0, size).
struct RandomAccessSource {
    void* context;
    std::uint64_t size;
    bool (*read_at)(void* context, std::uint64_t offset, std::uint8_t* out, std::size_t size);
};

// A source over bytes in memory. The bytes must outlive every reader that
// uses the source.
RandomAccessSource memory_source(std::string_view bytes);

enum class ZipError : std::uint8_t {
    none,
    not_a_zip,           // no end of central directory record, or one that points outside the source
    damaged_directory,   // a central directory entry cannot be read (its number is given)
    read_failed,         // the source's read_at failed
    encrypted,           // the entry is encrypted (general purpose bit 0)
    unsupported_method,  // the entry is neither stored (0) nor deflated (8)
    too_large,           // the entry's declared size is over the caller's limit
    entry_damaged,       // the local header, the data or its length do not match the directory
    bad_crc,             // the data has its declared length but another CRC-32
    overlapping,         // the entry's stored bytes overlap those of an entry read before
};

// What an operation gave: `entry` is the 0-based number of the entry it
// failed on (the entry read; for damaged_directory, the first entry that
// could not be listed), 0 when the error names none.
struct ZipStatus {
    ZipError error = ZipError::none;
    std::size_t entry = 0;

    bool ok() const { return error == ZipError::none; }
};

// One entry as the central directory describes it.
struct ZipEntry {
    std::string name;                 // the name's bytes as stored (decode with decode_entry_name)
    bool utf8_flag = false;           // general purpose bit 11: the name is UTF-8
    bool encrypted = false;           // general purpose bit 0
    bool is_directory = false;        // the name ends with '/'
    std::uint16_t method = 0;         // 0 stored, 8 deflated; anything else is not read
    std::uint32_t crc = 0;            // CRC-32 of the uncompressed data
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
};

struct ZipReaderState;  // the zip library's handle, hidden

// The zip library reads the archive's headers a field of a few bytes at a
// time; the reader serves such reads from two windows of this many bytes
// of the source each, so that the source sees few reads, of a window each.
constexpr std::size_t kZipReadWindowSize = 32 * 1024;

class ZipReader {
public:
    // `window_size`: the size of each window; reads of that size or more go
    // to the source as they are (0: every read does). Other sizes only for tests.
    explicit ZipReader(std::size_t window_size = kZipReadWindowSize);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Opens the archive in `source` (which must outlive the reader or the
    // next open) and lists its central directory. On not_a_zip, read_failed
    // and damaged_directory, entries() holds the entries listed before the
    // fault and read() refuses everything. Memory grows with the entries
    // actually present, never with a count the archive declares.
    ZipStatus open(const RandomAccessSource& source);

    // The central directory's entries, in the archive's order.
    const std::vector<ZipEntry>& entries() const;

    // Reads entry `entry` (0-based) into `out`, replacing its contents.
    // Refuses (too_large, nothing read) an entry whose declared uncompressed
    // size is over `limit`; stops as soon as the data would run past its
    // declared size. On success `out` holds exactly the declared size with
    // the declared CRC-32; on any error `out` is empty. An entry number past
    // the list, or an archive that did not open, is entry_damaged. Reading an
    // entry again is allowed; reading one whose stored bytes overlap those of
    // another entry read before (by this open) is `overlapping`.
    ZipStatus read(std::size_t entry, std::uint64_t limit, std::string& out);

private:
    std::unique_ptr<ZipReaderState> state_;
};

}  // namespace skedmill
