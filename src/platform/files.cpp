/*
 * Wraps file and path operations for POSIX and the Windows C runtime. A per-platform set of sys_
 * calls in the anonymous namespace does the raw work, and everything above it is written once:
 * File owns one descriptor, is moved and never shared, and closes it on destruction. The free
 * functions loop over partial transfers, query and compare paths, carry permissions across,
 * rename, and build temporary names. On Windows every name goes through windows_name to the wide
 * API, and several calls are no-ops that report nothing known or return false.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstdio>

#include <cstdlib>
#include <limits>

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "platform/windows_names.hpp"
#else
#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstring>
#endif

namespace skedmill::platform {
namespace {

#ifdef _WIN32
// Binary mode keeps the C runtime from translating CR LF on reads and writes; POSIX has no such
// flag, so it is 0 there.
constexpr int kBinary = _O_BINARY;
// The C runtime counts bytes in an unsigned int and a signed return value.
constexpr std::size_t kLargestTransfer = INT_MAX;
// Only read and write permission exist for a new file under the C runtime.
constexpr int kNewFileMode = _S_IREAD | _S_IWRITE;
// The wide call: an ANSI one would see the name through the system's code page.
int sys_open(const std::string& path, int flags, int mode) { return _wopen(windows_name(path).c_str(), flags, mode); }
// The cast to unsigned is only exact because callers cap `size` at kLargestTransfer first.
int sys_read(int file, void* buffer, std::size_t size) { return _read(file, buffer, static_cast<unsigned>(size)); }
int sys_write(int file, const void* bytes, std::size_t size) {
    return _write(file, bytes, static_cast<unsigned>(size));
}
// The call returns the new position, so 0 means the file now stands at its start.
bool sys_seek_to_start(int file) { return _lseeki64(file, 0, SEEK_SET) == 0; }
// The C runtime has no positional read: seek, then read (a File is used by one thread).
std::int64_t sys_read_at(int file, void* buffer, std::size_t size, std::uint64_t offset) {
    // An offset above INT64_MAX cannot become an __int64, and a seek that lands anywhere but
    // `offset` would read the wrong bytes; both give -1, like a failed read.
    if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
        _lseeki64(file, static_cast<__int64>(offset), SEEK_SET) != static_cast<__int64>(offset)) {
        return -1;
    }
    return _read(file, buffer, static_cast<unsigned>(size));
}
bool sys_file_size(int file, std::uint64_t& size) {
    // A negative size counts as failure, so the cast to unsigned can never wrap.
    struct _stat64 status;
    if (_fstat64(file, &status) != 0 || status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}
int sys_close(int file) { return _close(file); }
// A failed fstat also counts as a directory, so open_for_reading closes a file it cannot examine.
bool is_directory(int file) {
    struct _stat64 status;
    return _fstat64(file, &status) != 0 || (status.st_mode & _S_IFMT) == _S_IFDIR;
}
#else
constexpr int kBinary = 0;
constexpr std::size_t kLargestTransfer = SSIZE_MAX;
constexpr int kNewFileMode = 0666;  // less the umask, as for any new file
// Makes a call again when a signal interrupted it before it did anything.
template <typename SystemCall>
auto retrying_interrupted(SystemCall call) {
    // The result takes the call's own type (int or ssize_t), and only a negative result with EINTR
    // makes it try again.
    decltype(call()) result;
    do result = call();
    while (result < 0 && errno == EINTR);
    return result;
}
int sys_open(const std::string& path, int flags, int mode) {
    // O_CLOEXEC keeps the descriptor from passing to programs this process runs.
    return retrying_interrupted([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}
ssize_t sys_read(int file, void* buffer, std::size_t size) {
    return retrying_interrupted([&] { return ::read(file, buffer, size); });
}
ssize_t sys_write(int file, const void* bytes, std::size_t size) {
    return retrying_interrupted([&] { return ::write(file, bytes, size); });
}
bool sys_seek_to_start(int file) { return ::lseek(file, 0, SEEK_SET) == 0; }
std::int64_t sys_read_at(int file, void* buffer, std::size_t size, std::uint64_t offset) {
    // An offset beyond off_t's range would turn negative in the cast, so it fails before the call.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return -1;
    return retrying_interrupted([&] { return ::pread(file, buffer, size, static_cast<off_t>(offset)); });
}
bool sys_file_size(int file, std::uint64_t& size) {
    struct stat status;
    if (::fstat(file, &status) != 0 || status.st_size < 0) return false;
    size = static_cast<std::uint64_t>(status.st_size);
    return true;
}
int sys_close(int file) { return ::close(file); }
bool is_directory(int file) {
    struct stat status;
    return ::fstat(file, &status) != 0 || S_ISDIR(status.st_mode);
}
#endif

}  // namespace

File::~File() { close(); }

// The moved-from File is left at -1, so only one of the two ever closes the descriptor.
File::File(File&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without the check a self-move would close the descriptor it is about to keep.
    if (this != &other) {
        close();
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

bool File::close() {
    if (descriptor_ < 0) return true;
    const int descriptor = descriptor_;
    // The descriptor is forgotten before closing, so a failed close is never retried by a later
    // close or the destructor; with nothing open the result is true.
    descriptor_ = -1;
    return sys_close(descriptor) == 0;
}

File open_for_reading(const std::string& path) {
    // Opening a directory read-only can succeed on POSIX, so it is closed here and the caller sees
    // a File that is not open.
    File file(sys_open(path, O_RDONLY | kBinary, 0));
    if (file.is_open() && is_directory(file.descriptor_)) file.close();
    return file;
}

File create_or_truncate(const std::string& path, bool also_read) {
    const int access = also_read ? O_RDWR : O_WRONLY;
    return File(sys_open(path, access | O_CREAT | O_TRUNC | kBinary, kNewFileMode));
}

std::int64_t read_some(File& file, std::uint8_t* buffer, std::size_t capacity) {
    // The request is capped per call: on Windows a 3 GiB capacity reads at most INT_MAX bytes, and
    // the caller sees the shorter count. Any negative result becomes -1.
    const auto got = sys_read(file.descriptor_, buffer, capacity < kLargestTransfer ? capacity : kLargestTransfer);
    return got < 0 ? -1 : static_cast<std::int64_t>(got);
}

std::size_t read_up_to(File& file, std::uint8_t* buffer, std::size_t capacity, bool& failed) {
    failed = false;
    std::size_t total = 0;
    // Stops when full, at the end (0) or on error, and still returns what it got: capacity 100
    // read as 60 then 40 gives 100, while 60 then 0 gives 60 with `failed` false.
    while (total < capacity) {
        const std::int64_t got = read_some(file, buffer + total, capacity - total);
        if (got < 0) failed = true;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
    }
    return total;
}

bool write_all(File& file, const void* bytes, std::size_t size) {
    const auto* next = static_cast<const std::uint8_t*>(bytes);
    while (size > 0) {
        const auto put = sys_write(file.descriptor_, next, size < kLargestTransfer ? size : kLargestTransfer);
        // A write of 0 bytes counts as failure, or the loop could spin forever.
        if (put <= 0) return false;
        next += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool seek_to_start(File& file) { return sys_seek_to_start(file.descriptor_); }

bool read_at(File& file, std::uint64_t offset, std::uint8_t* buffer, std::size_t size) {
    while (size > 0) {
        const std::int64_t got = sys_read_at(file.descriptor_, buffer, size < kLargestTransfer ? size : kLargestTransfer,
                                             offset);
        // Reaching the end before `size` bytes (a read of 0) is a failure, as is any error.
        if (got <= 0) return false;
        buffer += got;
        offset += static_cast<std::uint64_t>(got);
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

bool file_size(File& file, std::uint64_t& size) { return sys_file_size(file.descriptor_, size); }

bool write_standard_output(std::string_view text) {
#ifdef _WIN32
    // The static sets binary mode once, on the first call; the comma makes its value true.
    static const bool binary = (_setmode(_fileno(stdout), _O_BINARY), true);
    (void)binary;
#endif
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // The flush makes a failed write show now rather than at exit, and both must succeed.
    return std::fflush(stdout) == 0 && written;
}

File standard_input() {
#ifdef _WIN32
    // A duplicate, so closing the File leaves the process's own standard input open.
    File file(_dup(_fileno(stdin)));
    if (file.is_open()) _setmode(file.descriptor_, _O_BINARY);
    return file;
#else
    // F_DUPFD_CLOEXEC duplicates to the lowest free descriptor from 0 up and marks it
    // close-on-exec.
    return File(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
#endif
}

File create_new_file(const std::string& path, [[maybe_unused]] std::uint32_t mode) {
#ifdef _WIN32
    // O_EXCL makes the open fail when the name already exists; the mode is not used on Windows.
    return File(sys_open(path, O_WRONLY | O_CREAT | O_EXCL | kBinary, kNewFileMode));
#else
    // Only the permission bits of `mode` are passed, and the umask applies as usual.
    return File(sys_open(path, O_WRONLY | O_CREAT | O_EXCL | kBinary, static_cast<int>(mode & 0777)));
#endif
}

bool sync_to_disk(File& file) {
#ifdef _WIN32
    return _commit(file.descriptor_) == 0;
#else
    // fsync is tried again when a signal interrupts it.
    return retrying_interrupted([&] { return ::fsync(file.descriptor_); }) == 0;
#endif
}

void start_writing_out(File& file, std::uint64_t offset, std::uint64_t size) {
#ifdef __linux__
    constexpr auto kLargestOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    // A size of 0 would mean "to the end of the file" to sync_file_range.
    if (size == 0 || offset > kLargestOffset || size > kLargestOffset - offset) return;
    ::sync_file_range(file.descriptor_, static_cast<off_t>(offset), static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)file;
    (void)offset;
    (void)size;
#endif
}

void write_standard_error(std::string_view text) {
#ifdef _WIN32
    static const bool binary = (_setmode(_fileno(stderr), _O_BINARY), true);
    (void)binary;
#endif
    // Failures are ignored here, as there is nowhere left to report them.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

#ifdef _WIN32
bool standard_error_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

// The C runtime's stat refuses a directory named with a separator at its
// end ("guides/"), which POSIX takes: the name without them (a drive's root
// keeps its own).
static std::string without_trailing_separators(std::string path) {
    // Trims "guides//" to "guides", but "/" stays and "C:\" (three bytes, colon second) keeps its
    // separator.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\') && !(path.size() == 3 && path[1] == ':')) {
        path.pop_back();
    }
    return path;
}

PathKind path_kind(const std::string& given_path) {
    const std::string path = without_trailing_separators(given_path);
    struct _stat64 status;
    // Any failure of stat, not only a missing name, reads as missing.
    if (_wstat64(windows_name(path).c_str(), &status) != 0) return PathKind::missing;
    if ((status.st_mode & _S_IFMT) == _S_IFDIR) return PathKind::directory;
    return (status.st_mode & _S_IFMT) == _S_IFREG ? PathKind::file : PathKind::other;
}

bool is_link(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(windows_name(without_trailing_separators(path)).c_str());
    // Symbolic links and junctions are both reparse points, so either counts as a link.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// These Windows versions know nothing: no stream match, no failure text, no limit to set, no
// cleanup on interrupt, and permissions that are never known or applied.
bool is_standard_stream(const std::string&) { return false; }

std::string last_failure_reason() { return {}; }

void fail_writes_past_the_file_size_limit() {}
void remove_when_interrupted(const std::string&) {}
Permissions permissions_of(const std::string&) { return {}; }
void set_permissions(const std::string&, const Permissions&) {}
void set_permissions(File&, const Permissions&) {}

static bool file_identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    // FILE_FLAG_BACKUP_SEMANTICS lets the handle open a directory too; sharing every mode keeps
    // the query from blocking other users of the file.
    const HANDLE file = CreateFileW(windows_name(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(file, &information) != 0;
    CloseHandle(file);
    return known;
}

bool same_file(const std::string& first, const std::string& second) {
    BY_HANDLE_FILE_INFORMATION a, b;
    // The volume serial number and the 64-bit file index together identify one file, whatever name
    // reached it.
    return file_identity(first, a) && file_identity(second, b) && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

bool make_directory(const std::string& path, std::uint32_t) { return _wmkdir(windows_name(path).c_str()) == 0; }
bool remove_file(const std::string& path) { return _wremove(windows_name(path).c_str()) == 0; }
bool remove_empty_directory(const std::string& path) { return _wrmdir(windows_name(path).c_str()) == 0; }

bool list_directory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    WIN32_FIND_DATAW found;
    // The wildcard after a separator lists every entry of `path`.
    const HANDLE search = FindFirstFileW(windows_name(path + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        std::string name = name_from_windows(found.cFileName);
        if (name != "." && name != "..") names.push_back(std::move(name));
    } while (FindNextFileW(search, &found));
    // Read before FindClose, which could change it: only the normal end of the enumeration counts
    // as a complete listing.
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    return complete;
}

bool rename_replacing(const std::string& from, const std::string& to) {
    return MoveFileExW(windows_name(from).c_str(), windows_name(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool rename_to_free_name(const std::string& from, const std::string& to) {
    // With no flags the move fails when `to` already exists.
    return MoveFileExW(windows_name(from).c_str(), windows_name(to).c_str(), 0) != 0;
}

// Windows never exchanges names; callers get false.
bool exchange_names(const std::string&, const std::string&) { return false; }

static std::uint32_t process_number() { return static_cast<std::uint32_t>(_getpid()); }

bool environment_variable(const char* name, std::string& value) {
    const std::string wide_name(name);
    // The name is turned into a wide string through the same WTF-8 conversion as paths, and the
    // value comes back the same way.
    const wchar_t* found = _wgetenv(windows_name(wide_name).c_str());
    if (!found) return false;
    value = name_from_windows(found);
    return true;
}
#else
bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

PathKind path_kind(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return PathKind::missing;
    if (S_ISDIR(status.st_mode)) return PathKind::directory;
    return S_ISREG(status.st_mode) ? PathKind::file : PathKind::other;
}

bool is_link(const std::string& given_path) {
    // lstat follows a link named with a slash at its end ("guides/").
    std::string path = given_path;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // Keeps "/" itself.
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Ignoring SIGXFSZ makes a write past the size limit fail with an error instead of ending the
// process.
void fail_writes_past_the_file_size_limit() { ::signal(SIGXFSZ, SIG_IGN); }

// The name the handler removes: fixed memory, as a signal handler may touch
// nothing else; `interrupted_path_set` says whether it holds one.
static char interrupted_path[4096];
static volatile std::sig_atomic_t interrupted_path_set = 0;

static void on_interrupt(int signal_number) {
    // unlink may be called from a signal handler. Restoring the default action and raising the
    // signal again ends the process as that signal would.
    if (interrupted_path_set != 0) ::unlink(interrupted_path);
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void remove_when_interrupted(const std::string& path) {
    static const bool installed = [] {
        for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
            struct sigaction before {};
            // A signal already ignored (as under nohup) stays ignored.
            if (::sigaction(signal_number, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = on_interrupt;
            sigemptyset(&action.sa_mask);
            ::sigaction(signal_number, &action, nullptr);
        }
        return true;
    }();
    (void)installed;
    // Cleared first, so a signal during the copy never sees a half-written name.
    interrupted_path_set = 0;
    // The handler sees the name whole or not at all: no store to it moves
    // across the flag's.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    // An empty name, or one of 4096 bytes or more, leaves no name to remove; an empty name thus
    // cancels the last one.
    if (path.empty() || path.size() >= sizeof interrupted_path) return;
    // The copy includes the terminating NUL.
    std::memcpy(interrupted_path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    interrupted_path_set = 1;
}

bool same_file(const std::string& first, const std::string& second) {
    struct stat a, b;
    // The same device and inode mean one file, even under two names or through a link.
    return ::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

// True when `path` names the file behind standard input, output or error, such as /dev/stdout or a
// file the shell redirected.
bool is_standard_stream(const std::string& path) {
    struct stat named;
    if (::stat(path.c_str(), &named) != 0) return false;
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream;
        if (::fstat(descriptor, &stream) == 0 && stream.st_dev == named.st_dev && stream.st_ino == named.st_ino) {
            return true;
        }
    }
    return false;
}

Permissions permissions_of(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return {};
    // A directory keeps its setgid and sticky bits as well; a file keeps only the rwx bits. A
    // failed stat gives Permissions with nothing known.
    const mode_t bits = S_ISDIR(status.st_mode) ? (0777 | S_ISGID | S_ISVTX) : 0777;
    return {true, static_cast<std::uint32_t>(status.st_mode & bits), static_cast<std::uint32_t>(status.st_gid)};
}

// The group first: a change of group may clear bits of the mode.
static mode_t mode_after_group(int changed, const Permissions& permissions) {
    const auto mode = static_cast<mode_t>(permissions.mode);
    // When chown failed, the file keeps a group other than the recorded one, so the group's rwx
    // bits are left off.
    return changed == 0 ? mode : mode & ~static_cast<mode_t>(S_IRWXG);
}

void set_permissions(const std::string& path, const Permissions& permissions) {
    if (!permissions.known) return;
    // An owner of -1 leaves the owner as it is; only the group changes.
    const int changed = ::chown(path.c_str(), static_cast<uid_t>(-1), static_cast<gid_t>(permissions.group));
    ::chmod(path.c_str(), mode_after_group(changed, permissions));
}

void set_permissions(File& file, const Permissions& permissions) {
    if (!permissions.known) return;
    const int changed = ::fchown(file.descriptor_, static_cast<uid_t>(-1), static_cast<gid_t>(permissions.group));
    ::fchmod(file.descriptor_, mode_after_group(changed, permissions));
}

bool make_directory(const std::string& path, std::uint32_t mode) {
    // Special bits may pass here, but the umask still applies.
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}
bool remove_file(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool remove_empty_directory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool list_directory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    DIR* directory = ::opendir(path.c_str());
    if (!directory) return false;
    // readdir tells the end from an error only by errno, which anything in
    // between may set (malloc does, when it falls back from brk to mmap, as
    // under qemu-user): cleared right before each call, read right after.
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(directory);
        if (entry == nullptr) break;
        const std::string_view name(entry->d_name);
        if (name != "." && name != "..") names.emplace_back(name);
    }
    // A null entry with errno still 0 is the end; anything else is an error.
    const bool complete = errno == 0;
    ::closedir(directory);
    return complete;
}

std::string last_failure_reason() {
    const int error = errno;
    // Empty when errno holds no error.
    return error == 0 ? std::string() : std::string(std::strerror(error));
}

bool rename_replacing(const std::string& from, const std::string& to) {
    // A directory at `to` is never replaced: rename would take an empty one.
    if (path_kind(to) == PathKind::directory) {
        errno = EISDIR;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool rename_to_free_name(const std::string& from, const std::string& to) {
    // Any existing name refuses the rename, with errno set so last_failure_reason can describe it.
    if (path_kind(to) != PathKind::missing) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool exchange_names(const std::string& first, const std::string& second) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // RENAME_EXCHANGE swaps the two names in one step; both must exist.
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)first;
    (void)second;
    return false;
#endif
}

static std::uint32_t process_number() { return static_cast<std::uint32_t>(::getpid()); }

bool environment_variable(const char* name, std::string& value) {
    const char* found = std::getenv(name);
    if (!found) return false;
    value = found;
    return true;
}
#endif

// Trailing separators are dropped, then the process number and attempt are added: "out/" with
// "tmp", process 1234, attempt 2 gives "out.tmp-1234-2".
std::string name_beside(const std::string& target, std::string_view what, std::uint32_t attempt) {
    std::string name = target;
    while (name.size() > 1 && (name.back() == '/' || name.back() == '\\')) name.pop_back();
    name.append(".").append(what).append("-");
    name.append(std::to_string(process_number())).append("-").append(std::to_string(attempt));
    return name;
}

}  // namespace skedmill::platform
