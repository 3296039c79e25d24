// Files and standard output, the same on Linux and Windows: binary mode
// everywhere, directories refused where a file is expected, reads and writes
// that carry on after partial transfers and interruptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skedmill::platform {

struct Permissions;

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
    friend File create_new_file(const std::string& path, std::uint32_t mode);
    friend File standard_input();
    friend bool sync_to_disk(File& file);
    friend void start_writing_out(File& file, std::uint64_t offset, std::uint64_t size);
    friend bool read_at(File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t size);
    friend bool file_size(File& file, std::uint64_t& size);
    friend void set_permissions(File& file, const Permissions& permissions);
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

// Reads exactly `size` bytes at `offset` without moving the file's position
// for other reads, carrying on after partial reads; false on an error or when
// the file ends first.
bool read_at(File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t size);

// The open file's size in bytes; false when the system cannot tell.
bool file_size(File& file, std::uint64_t& size);

// Writes to standard output unchanged (no line-end translation on any host)
// and at once. False when not all of it could be written. (skedmill has
// nowhere to report that: nothing of it ever goes to standard error, and its
// exit status still tells the conversion's outcome.)
bool write_standard_output(std::string_view text);

// Standard input in binary mode, as a File of its own (closing it leaves the
// process's standard input open). Not open when there is none.
File standard_input();

// Creates a file that must not exist yet, in binary mode, for writing, with
// the permission bits `mode` less the umask (POSIX). Not open when the name
// is taken (by anything) or cannot be created.
File create_new_file(const std::string& path, std::uint32_t mode = 0666);

// Asks the system to put the file's bytes on the disk before it returns, so
// that a rename after it never exposes a file whose bytes a crash lost.
bool sync_to_disk(File& file);

// Asks the system to start putting the `size` bytes at `offset` on the disk
// now, without waiting for it, so that sync_to_disk at the end finds them
// written (or on their way) while the program made the rest. On Linux
// (sync_file_range); elsewhere nothing. Failures are not reported:
// sync_to_disk still puts everything on the disk and says how it went.
void start_writing_out(File& file, std::uint64_t offset, std::uint64_t size);

// The system's words for why the last of the calls above that failed did
// ("No space left on device"), for a message. Empty where the system gives
// none: on Windows, whose calls report in two ways, so that a reason taken
// there could be another call's.
std::string last_failure_reason();

// Writes to standard error unchanged (no line-end translation) and at once.
// A failure has nowhere to be reported and is ignored.
void write_standard_error(std::string_view text);

// True when standard error is a terminal (a person is watching the run).
bool standard_error_is_terminal();

enum class PathKind : std::uint8_t { missing, file, directory, other };

// What the name stands for, following symbolic links; `missing` also when it
// cannot be looked at.
PathKind path_kind(const std::string& path);

// True when the name itself is a symbolic link (on Windows, any reparse
// point: a symbolic link or a junction), whatever it points to.
bool is_link(const std::string& path);

// Made once at the start of a run that writes outputs beside their targets:
// a write past the file-size limit (ulimit -f) then fails as that write
// (EFBIG), which the run reports and cleans up after, instead of ending the
// process by a signal (SIGXFSZ) that leaves its temporary output behind.
// POSIX; nothing on Windows.
void fail_writes_past_the_file_size_limit();

// The temporary output file being written: removed if the process is ended
// by SIGINT, SIGTERM or SIGHUP (whose default action then ends it; a signal
// the process was started to ignore stays ignored). One at a time; an empty
// name forgets it. POSIX; nothing on Windows.
void remove_when_interrupted(const std::string& path);

// Who may use a file or directory (POSIX): its permission bits (read,
// write and search for owner, group and others; for a directory also the
// set-group-ID bit, which gives its new files its group, and the sticky
// bit) and its group.
struct Permissions {
    bool known = false;  // false when they could not be looked at, and always on Windows
    std::uint32_t mode = 0;
    std::uint32_t group = 0;
};

// The permissions of `path`, through links.
Permissions permissions_of(const std::string& path);

// Gives `path`, or the open `file`, those permissions: the group where this
// process may, and the mode (when the group cannot be given, the mode less
// the group's bits: they were meant for another group). Nothing when they
// are not known.
void set_permissions(const std::string& path, const Permissions& permissions);
void set_permissions(File& file, const Permissions& permissions);

// True when the name, through links, is the file that this process's
// standard input, output or error is (/dev/stdout while standard output
// goes to a file, or a link to that file). On Windows, false.
bool is_standard_stream(const std::string& path);

// True when both names, through links, are one existing file (the same
// device and file number; on Windows, volume and file index).
bool same_file(const std::string& first, const std::string& second);

// Makes a new directory (`mode` less the umask on POSIX); false when the
// name is taken or the directory cannot be made.
bool make_directory(const std::string& path, std::uint32_t mode = 0777);

// Removes a file (never a directory); false when it could not.
bool remove_file(const std::string& path);

// Removes an empty directory; false when it could not.
bool remove_empty_directory(const std::string& path);

// The names in a directory, "." and ".." left out, in the system's order.
// False when the directory cannot be read.
bool list_directory(const std::string& path, std::vector<std::string>& names);

// Renames `from` to `to` in one step, replacing a file at `to` (never a
// directory): readers of `to` see the old file or the new one, nothing between.
bool rename_replacing(const std::string& from, const std::string& to);

// Renames a file or directory to a name that is not taken.
bool rename_to_free_name(const std::string& from, const std::string& to);

// Swaps the names of two existing files or directories in one step, so that
// a reader of either name finds the one or the other, never nothing. Linux
// (renameat2 with RENAME_EXCHANGE); false where the system or the file
// system cannot, and elsewhere always: nothing has changed then.
bool exchange_names(const std::string& first, const std::string& second);

// A name beside `target` (in the same directory, so that a rename moves it
// over the target without copying) that no one else running now would pick:
// the target, ".tmp", this process's number and `attempt`. Trailing slashes
// of `target` are left out first.
std::string name_beside(const std::string& target, std::string_view what, std::uint32_t attempt);

// The value of an environment variable, or nothing when it is not set. On
// Windows through the wide call, so the value arrives as WTF-8.
bool environment_variable(const char* name, std::string& value);

}  // namespace skedmill::platform
