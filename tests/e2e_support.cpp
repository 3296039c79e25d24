/*
 * Runs the real program for the end-to-end tests and gives them helpers around it. main fills the
 * process-wide ProgramUnderTest once, before any test runs. Every run builds its command line from
 * it, forks, applies its settings in the child, execs, and collects the output and exit status in
 * the parent. ScratchDirectory owns a temporary directory that is the working directory and holds
 * the input and output files, and FifoFeeder feeds a FIFO there from a thread while a run reads
 * it. run_command runs other tools with standard input from a temporary file and the two output
 * streams kept apart.
 */
#include "e2e_support.hpp"

#include "test_vectors.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skedmill::e2e {

// A function-local static, made on first use, so the values main writes are the ones every test
// reads.
ProgramUnderTest& program_under_test() {
    static ProgramUnderTest instance;
    return instance;
}

bool runs_windows_program() {
    // Decided once and cached, so the first call must come after main has set the program's path.
    // A file that cannot be read, or holds fewer than two bytes, leaves `in` failed and gives
    // false.
    static const bool windows = [] {
        std::ifstream in(program_under_test().program, std::ios::binary);
        char magic[2] = {};
        in.read(magic, sizeof magic);
        return in && magic[0] == 'M' && magic[1] == 'Z';
    }();
    return windows;
}

ScratchDirectory::ScratchDirectory() {
    // mkdtemp replaces the trailing XXXXXX in place, hence the writable buffer, and creates the
    // directory under the name it settles on.
    std::string pattern = (std::filesystem::temp_directory_path() / "skedmill-e2e-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
    std::error_code ignored;
    // Gives the owner full access to the directory itself again, so remove_all can list and unlink
    // its entries even after a test took those permissions away. Both calls report into `ignored`,
    // so the destructor never throws.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ignored);
    std::filesystem::remove_all(path_, ignored);
}

RunResult ScratchDirectory::run_process(const std::vector<std::string>& arguments, std::uint64_t file_size_limit,
                                        std::optional<unsigned> umask_bits,
                                        const std::vector<std::pair<std::string, std::string>>& variables) const {
    const ProgramUnderTest& under_test = program_under_test();
    // The command line is the runner words, then the program, then the arguments. With the runner
    // {"wine"} and the arguments {"tv", "/extract"}, it is wine PROGRAM tv /extract. argv points
    // into `words`, which lives until execvp.
    std::vector<std::string> words = under_test.runner;
    words.push_back(under_test.program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        // Standard input is the null device, so a program that reads it sees end of file at once
        // instead of waiting.
        const int null_device = open("/dev/null", O_RDWR);
        dup2(null_device, STDIN_FILENO);
        // The program writes nothing to standard error, so it joins the output
        // and any stray line fails the comparison. Wine writes its own notes
        // there; qemu-user writes only when the guest program dies.
        if (!runs_windows_program()) dup2(pipe_ends[1], STDERR_FILENO);
        else dup2(null_device, STDERR_FILENO);
        close(pipe_ends[0]);
        close(pipe_ends[1]);
        // The statuses 126, 125 and 127 mark a failed chdir, setrlimit and exec in the child, and
        // reach exit_status like any other status.
        if (chdir(path_.c_str()) != 0) _exit(126);
        if (file_size_limit != 0) {
            signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec: the write fails with EFBIG instead
            // The soft and hard limits are equal, so the program cannot raise its own limit.
            const rlimit limit{file_size_limit, file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        if (umask_bits) umask(static_cast<mode_t>(*umask_bits));
        for (const auto& [name, value] : variables) setenv(name.c_str(), value.c_str(), 1);
        // execvp searches PATH when the first word has no slash, as for a runner word such as
        // wine.
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or the read below would never return 0.
    close(pipe_ends[1]);
    RunResult result;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A program ended by a signal reports 128 plus the signal's number, as shells do: SIGSEGV, 11,
    // gives 139.
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool closes_can_fail() {
#ifdef SKEDMILL_FAIL_CLOSE_PRELOAD
    // A runner prefix rules the preload out, because it reaches only a program that is exec'd
    // directly.
    return program_under_test().runner.empty();
#else
    return false;
#endif
}

RunResult ScratchDirectory::run_failing_close(const std::vector<std::string>& arguments,
                                              const std::string& failing) const {
#ifdef SKEDMILL_FAIL_CLOSE_PRELOAD
    const std::string preload = SKEDMILL_FAIL_CLOSE_PRELOAD;
#else
    const std::string preload;
#endif
    // AddressSanitizer wants its runtime loaded first; the preloaded close() comes before it.
    const char* asan_options = std::getenv("ASAN_OPTIONS");
    // Existing ASAN_OPTIONS are kept and the option is appended after a colon. "detect_leaks=0"
    // becomes "detect_leaks=0:verify_asan_link_order=0"; an unset variable gives the option alone.
    const std::string sanitizer_options =
        std::string(asan_options ? asan_options : "") + (asan_options ? ":" : "") + "verify_asan_link_order=0";
    return run_process(arguments, 0, std::nullopt,
                       {{"LD_PRELOAD", preload}, {"SKEDMILL_FAIL_CLOSE", failing}, {"ASAN_OPTIONS", sanitizer_options}});
}

FifoFeeder::FifoFeeder(const ScratchDirectory& dir, const std::string& name, std::vector<std::string> pieces) {
    const std::string path = dir.file(name);
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + name);
    // This holds for the whole test process from here on. A write to a FIFO whose reader has gone
    // then fails with EPIPE, which ends the feeding loop.
    std::signal(SIGPIPE, SIG_IGN);  // a program that stops reading early must not end the test
    // The thread owns a copy of the path and the moved pieces. The constructor returns at once, so
    // the test can start the program that opens the FIFO.
    thread_ = std::thread([path, pieces = std::move(pieces)] {
        using Clock = std::chrono::steady_clock;
        // One deadline bounds both the wait for a reader and every wait for a piece to be taken.
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        const auto pause = std::chrono::milliseconds(1);
        int fifo;
        // Opening for writing without waiting fails until the program opens it for reading.
        while ((fifo = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            // Any error other than ENXIO (no reader yet), or a deadline that has passed, ends the
            // thread without writing.
            if (errno != ENXIO || Clock::now() > deadline) return;
            std::this_thread::sleep_for(pause);
        }
        // Clearing the status flags drops O_NONBLOCK, so a piece larger than the pipe's free space
        // is written whole and not cut short.
        fcntl(fifo, F_SETFL, 0);  // writes wait again
        for (const std::string& piece : pieces) {
            // A short or failed write stops the feeding; the FIFO is still closed below.
            if (write(fifo, piece.data(), piece.size()) != static_cast<ssize_t>(piece.size())) break;
            // The pipe's lock is held through a read, so no bytes left means
            // that read has returned: the next piece comes to another one.
            // POLLERR: the program closed its end without reading on.
            int unread = 0;
            pollfd writer{fifo, POLLOUT, 0};
            // FIONREAD gives the bytes the reader has not yet taken. The poll has a zero timeout,
            // so it only checks for POLLERR and never waits.
            while (ioctl(fifo, FIONREAD, &unread) == 0 && unread > 0 && Clock::now() < deadline &&
                   !(poll(&writer, 1, 0) == 1 && (writer.revents & POLLERR))) {
                std::this_thread::sleep_for(pause);
            }
        }
        // Closing the only write end makes the program's next read return end of file.
        close(fifo);
    });
}

FifoFeeder::~FifoFeeder() { thread_.join(); }

std::pair<bool, unsigned> regular_file_mode(const ScratchDirectory& dir, const std::string& name) {
    struct stat status;
    // lstat examines a symbolic link itself. A name that cannot be examined gives {false, 0}.
    if (lstat(dir.file(name).c_str(), &status) != 0) return {false, 0};
    // The 07777 mask keeps the setuid, setgid and sticky bits along with the permission bits, so
    // any of them set fails a comparison with 0666 less the umask.
    return {S_ISREG(status.st_mode), static_cast<unsigned>(status.st_mode & 07777)};
}

void ScratchDirectory::write(const std::string& name, const std::string& contents) const {
    std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ScratchDirectory::read(const std::string& name) const {
    std::ifstream in(file(name), std::ios::binary);
    // A missing file reads as "<missing>", which can never equal an expected empty listing.
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool ScratchDirectory::exists(const std::string& name) const {
    std::error_code ignored;
    // symlink_status does not follow links, so a dangling symbolic link still counts as existing.
    return std::filesystem::symlink_status(file(name), ignored).type() != std::filesystem::file_type::not_found;
}

std::vector<std::string> ScratchDirectory::names() const {
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        result.push_back(entry.path().filename().string());
    }
    // Sorted, because directory_iterator gives the entries in no set order.
    std::sort(result.begin(), result.end());
    return result;
}

std::string bytes(std::initializer_list<unsigned> values) {
    std::string result;
    for (unsigned value : values) result.push_back(static_cast<char>(value));
    return result;
}

std::string numbers_line(const vectors::KnownStartTime& known) {
    const auto& f = known.fields;  // year, month, day of week (0 = Sunday), day, hour, minute, ...
    // Sunday, 0 in the fields, becomes 7. The fields {2000, 4, 1, 24, 18, 30} give "24 4 2000 18
    // 30 1": day, month, year, hour, minute, weekday. Fields past the minute are left out.
    const unsigned weekday = f[2] == 0 ? 7 : f[2];
    return std::to_string(f[3]) + " " + std::to_string(f[1]) + " " + std::to_string(f[0]) + " " +
           std::to_string(f[4]) + " " + std::to_string(f[5]) + " " + std::to_string(weekday);
}

const std::string& one_entry_listing() {
    // Each guide string is built once, on the first call, and the same object is returned after
    // that.
    static const std::string listing{vectors::kOneEntryListing};
    return listing;
}

const std::string& one_entry_index() {
    // The iterator range copies every element of the array, zero bytes included.
    static const std::string index(std::begin(vectors::kOneEntryIndex), std::end(vectors::kOneEntryIndex));
    return index;
}

const std::string& one_entry_program_data() {
    static const std::string program_data =
        std::string(vectors::kHeader) +
        std::string(std::begin(vectors::kOneEntryTitleRecord), std::end(vectors::kOneEntryTitleRecord));
    return program_data;
}

namespace {

// A file under the temporary directory that goes with the object: the
// program's standard input.
class CaptureFile {
public:
    // mkstemp creates the file and opens it for reading and writing. Input from a regular file
    // means the parent does not have to feed a pipe while it also drains the output.
    CaptureFile() {
        std::string pattern = (std::filesystem::temp_directory_path() / "skedmill-capture-XXXXXX").string();
        descriptor_ = mkstemp(pattern.data());
        if (descriptor_ < 0) throw std::runtime_error("cannot make a capture file");
        path_ = pattern;
    }
    ~CaptureFile() {
        close(descriptor_);
        unlink(path_.c_str());
    }
    CaptureFile(const CaptureFile&) = delete;
    CaptureFile& operator=(const CaptureFile&) = delete;

    int descriptor() const { return descriptor_; }

private:
    int descriptor_ = -1;
    std::string path_;
};

}  // namespace

ProcessResult run_command(const std::string& directory, const std::vector<std::string>& words,
                          const ProcessSettings& settings) {
    CaptureFile input;
    // All of the input is written before the fork, and the offset goes back to 0. The child's
    // standard input shares this open file and its offset, so it reads from the first byte.
    if (::write(input.descriptor(), settings.standard_input.data(), settings.standard_input.size()) !=
            static_cast<ssize_t>(settings.standard_input.size()) ||
        lseek(input.descriptor(), 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot write the standard input");
    }
    // Copies, because execvp takes char* pointers and `words` is const.
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    for (std::string& word : copies) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Pipes, not files, for the output: a file size limit must not cut them.
    int output_pipe[2], error_pipe[2];
    if (pipe(output_pipe) != 0 || pipe(error_pipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child == 0) {
        dup2(input.descriptor(), STDIN_FILENO);
        dup2(output_pipe[1], STDOUT_FILENO);
        dup2(error_pipe[1], STDERR_FILENO);
        // Once the dup2 calls are done, the four original ends are closed, so only standard output
        // and standard error hold the write ends.
        for (int end : {output_pipe[0], output_pipe[1], error_pipe[0], error_pipe[1]}) close(end);
        if (chdir(directory.c_str()) != 0) _exit(126);
        for (const auto& [name, value] : settings.environment) setenv(name.c_str(), value.c_str(), 1);
        // Removals come after additions, so a name that is in both lists ends up absent.
        for (const std::string& name : settings.unset) unsetenv(name.c_str());
        if (settings.file_size_limit != 0) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{settings.file_size_limit, settings.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(125);
        }
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // The parent closes its write ends, or neither pipe would ever report end of file.
    close(output_pipe[1]);
    close(error_pipe[1]);
    ProcessResult result;
    // Both pipes are polled together. Reading one to its end first could block for good while the
    // child waits for room in the other.
    pollfd ends[2] = {{output_pipe[0], POLLIN, 0}, {error_pipe[0], POLLIN, 0}};
    std::string* targets[2] = {&result.output, &result.errors};
    int open_ends = 2;
    char buffer[4096];
    while (open_ends > 0) {
        if (poll(ends, 2, -1) < 0) {
            // A signal that interrupts the wait is no failure; the poll is repeated.
            if (errno == EINTR) continue;
            throw std::runtime_error("poll failed");
        }
        for (int i = 0; i < 2; ++i) {
            // An end set to -1 is skipped here and ignored by poll. POLLHUP, like POLLIN, leads to
            // a read, and that read returns 0 at end of file.
            if (ends[i].fd < 0 || ends[i].revents == 0) continue;
            const ssize_t got = ::read(ends[i].fd, buffer, sizeof buffer);
            // A read of 0 or an error closes that end and counts it off; the loop ends when both
            // ends are closed.
            if (got > 0) {
                targets[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(ends[i].fd);
                ends[i].fd = -1;
                --open_ends;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

bool on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        // find gives npos when no colon is left, and min turns that into the length of the rest.
        const std::size_t colon = std::min(rest.find(':'), rest.size());
        // With PATH "/usr/bin:/bin" and the program wine, the candidates are /usr/bin/wine and
        // then /bin/wine. The first one that access() finds executable decides.
        const std::string candidate = std::string(rest.substr(0, colon)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        // Drops the component and its colon, or only the component when it was the last.
        rest.remove_prefix(colon == rest.size() ? colon : colon + 1);
    }
    return false;
}

}  // namespace skedmill::e2e
