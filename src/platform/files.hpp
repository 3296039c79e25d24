// Files and standard output, the same on Linux and Windows: binary mode
// everywhere, directories refused where a file is expected, reads and writes
// that carry on after partial transfers and interruptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace skedmill::platform {

// An open file that closes itself when it goes, so that no return path
// leaves it open (on Windows an open file stays locked). Move-only.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool is_open() const { return descriptor_ >= 0; }

    // Closes now and reports whether the system took it without an error
    // (a write that could not be completed may first show here). Empty after.
    bool close();

private:
    explicit File(int descriptor) : descriptor_(descriptor) {}
    int descriptor_ = -1;

    friend File open_for_reading(const std::string& path);
    friend File create_or_truncate(const std::string& path, bool also_read);
    friend std::int64_t read_some(File& file, std::uint8_t* buffer, std::size_t capacity);
    friend bool write_all(File& file, const void* bytes, std::size_t size);
    friend bool seek_to_start(File& file);
};

// Opens an existing file read-only in binary mode. Not open when it cannot be
// opened or is a directory (POSIX would let a directory be opened).
File open_for_reading(const std::string& path);

// Creates or truncates a file in binary mode, for writing (and reading when
// `also_read`). A new file is an ordinary file: 0666 less the umask on POSIX,
// readable and writable on Windows.
File create_or_truncate(const std::string& path, bool also_read);

// Reads up to `capacity` bytes; returns the count (0 at the end) or -1 on error.
std::int64_t read_some(File& file, std::uint8_t* buffer, std::size_t capacity);

// Reads until `capacity` bytes or the end. Returns the count read; sets
// `failed` when a read error, not the end, stopped it.
std::size_t read_up_to(File& file, std::uint8_t* buffer, std::size_t capacity, bool& failed);

// Writes every byte, carrying on after partial writes; false on any failure.
bool write_all(File& file, const void* bytes, std::size_t size);

bool seek_to_start(File& file);

// Writes to standard output unchanged (no line-end translation on any host)
// and at once. A failure has nowhere to be reported: nothing ever goes to
// standard error, and the exit status still tells the outcome.
void write_standard_output(std::string_view text);

}  // namespace skedmill::platform
