// Writing a zip archive in memory, as set-top boxes and IPTV players take a
// jtv.zip: deflated entries, one fixed timestamp, names as given, no extra
// fields, no comments, no data descriptors, nothing of zip64 (so every
// reader takes it) up to 65,534 entries. Pure: the archive's bytes are
// returned, in blocks that are never copied to make room for more (an
// archive is never held twice over); the caller writes them to a file. The
// same entries in the same order with the same timestamps always give the
// same bytes (for one zlib).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skedmill {

// The MS-DOS date and time that zip entries carry (two-second precision:
// an odd second is stored as the second before). A DOS date holds the years
// 1980..2107: an earlier time is stored as 1980-01-01 00:00:00, a later one
// as 2107-12-31 23:59:58.
struct ZipTimestamp {
    std::uint16_t year, month, day, hour, minute, second;
};

// The size of the blocks an archive is kept in while it is made.
constexpr std::size_t kZipBlockSize = 1u << 20;

// The most entries an archive without zip64 records holds: the end record
// counts them in 16 bits, and 65,535 there tells a reader to look for a
// zip64 record instead.
constexpr std::uint32_t kMaxZipEntries = 65'534;

struct ZipWriterState;  // the zip library's handle, hidden

class ZipWriter {
public:
    ZipWriter();
    // `block_size`: the size of the blocks the archive is kept in (a test
    // takes small ones, so that headers and data span blocks); 0 is taken as 1.
    explicit ZipWriter(std::size_t block_size);
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds one deflated entry. `name` is stored as its bytes; with
    // `name_is_utf8` the entry's UTF-8 flag (general purpose bit 11) is set,
    // otherwise it is clear (readers then decode the name in their DOS code
    // page: CP866 for jtv.zip). False, and nothing added, for a name that is
    // empty, holds a NUL byte or is longer than 65,535 bytes, or a timestamp
    // that is not on the calendar (month 13, February 30, second 60, ...),
    // or past kMaxZipEntries entries: the archive goes on. False also when
    // the library failed (out of memory, an entry of 4 GiB or more): the
    // archive is then unusable and finish fails.
    bool add(std::string_view name, bool name_is_utf8, std::string_view data, const ZipTimestamp& timestamp);

    // The entries added since the archive began (at most kMaxZipEntries).
    std::uint32_t entry_count() const;

    // Ends the archive and moves its bytes to `blocks`, one after another,
    // each block_size bytes long but the last (with no entry, the 22-byte
    // end record alone). False, and `blocks` untouched, when the library
    // failed, now or in an earlier add. Either way the writer is empty
    // afterwards and the next add starts a new archive.
    bool finish(std::vector<std::string>& blocks);
    // The same with the blocks joined into one string: for small archives
    // (a copy of the whole archive is made).
    bool finish(std::string& out);

private:
    std::unique_ptr<ZipWriterState> state_;
};

}  // namespace skedmill
