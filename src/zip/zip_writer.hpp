// Writing a zip archive in memory, as set-top boxes and IPTV players take a
// jtv.zip: deflated entries, one fixed timestamp, names as given. Pure: the
// archive's bytes are returned; the caller writes them to a file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace skedmill {

// The MS-DOS date and time that zip entries carry (two-second precision:
// an odd second is stored as the second before). Years 1980..2107.
struct ZipTimestamp {
    std::uint16_t year, month, day, hour, minute, second;
};

struct ZipWriterState;  // the zip library's handle, hidden

class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds one deflated entry. `name` is stored as its bytes; with
    // `name_is_utf8` the entry's UTF-8 flag (general purpose bit 11) is set,
    // otherwise it is clear (readers then decode the name as CP866). False
    // when the library failed (the archive is then unusable).
    bool add(std::string_view name, bool name_is_utf8, std::string_view data, const ZipTimestamp& timestamp);

    // Ends the archive and moves its bytes to `out`. False when the library
    // failed. The writer is empty afterwards.
    bool finish(std::string& out);

private:
    std::unique_ptr<ZipWriterState> state_;
};

}  // namespace skedmill
