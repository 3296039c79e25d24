// Running the real program in a scratch directory for end-to-end tests. The
// program's path and an optional runner prefix (such as "wine", or
// "qemu-mips-static" for a Linux build of another architecture) come from the
// command line of the test executable, so the same cases run on every build.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "little_endian.hpp"
#include "test_vectors.hpp"

namespace skedmill::e2e {

struct ProgramUnderTest {
    std::string program;              // absolute path of the program
    std::vector<std::string> runner;  // words put before it, empty when run directly
    std::string skedmill;             // the classic program (--skedmill), for suites that judge with it
};

ProgramUnderTest& program_under_test();

// True when the program under test is a Windows program (its file starts with
// the "MZ" of an executable for Windows), run under Wine. The Windows program
// splits and expands its own command line and has no POSIX device files.
bool runs_windows_program();

struct RunResult {
    std::string output;  // everything written to standard output, byte for byte
    int exit_status = -1;
};

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

    // Runs the program with its working directory here. A nonzero
    // `file_size_limit` caps the size of files it writes (POSIX only): a
    // write past it fails as on a full disk.
    RunResult run(const std::vector<std::string>& arguments, std::uint64_t file_size_limit = 0) const {
        return run_process(arguments, file_size_limit, std::nullopt);
    }

    // Runs the program as `run` does, its file mode creation mask set to
    // `umask_bits` (POSIX only; the test's own mask stays as it is).
    RunResult run_with_umask(const std::vector<std::string>& arguments, unsigned umask_bits) const {
        return run_process(arguments, 0, umask_bits);
    }

    // Runs the program as `run` does, with these variables (NAME, value) added
    // to its environment.
    RunResult run_with_environment(const std::vector<std::string>& arguments,
                                   const std::vector<std::pair<std::string, std::string>>& variables) const {
        return run_process(arguments, 0, std::nullopt, variables);
    }

    // Runs the program as `run` does, with every close() of a file named
    // `failing` (in any directory) failing with EIO after closing it, as on a
    // network file system that reports a lost write only then. Only where
    // closes_can_fail().
    RunResult run_failing_close(const std::vector<std::string>& arguments, const std::string& failing) const;

    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Every name in the directory, sorted.
    std::vector<std::string> names() const;

private:
    // The settings apply in the program's own process, between fork and exec.
    RunResult run_process(const std::vector<std::string>& arguments, std::uint64_t file_size_limit,
                          std::optional<unsigned> umask_bits,
                          const std::vector<std::pair<std::string, std::string>>& variables = {}) const;

    std::string path_;
};

// Whether run_failing_close can make a close fail: a close() preloaded into
// the program (tests/fail_close_preload.cpp), which only a dynamically
// linked Linux program run directly (no runner) takes.
bool closes_can_fail();

// Makes a FIFO named `name` in `dir` and feeds it `pieces` from a thread of
// the test: each piece is written once the reader has taken everything before
// it, so each reaches the program as a read of its own (a short read), and
// the FIFO is closed after the last (the end of the file). POSIX only. Gives
// up after some seconds when no one opens the FIFO or reads on; destruction
// waits for the thread.
class FifoFeeder {
public:
    FifoFeeder(const ScratchDirectory& dir, const std::string& name, std::vector<std::string> pieces);
    ~FifoFeeder();
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

private:
    std::thread thread_;
};

// Whether the file is a regular one (not followed if a symbolic link), and
// its permission bits (07777).
std::pair<bool, unsigned> regular_file_mode(const ScratchDirectory& dir, const std::string& name);

// The banner line, as every run prints it first.
inline const std::string kBannerLine =
    "JTV 3.0 Quenmark generator v3 by Skedmill contributors <skedmill@example.org>\r\n";

// The complete standard output of a run that prints `message`.
inline std::string output_with(const std::string& message) { return kBannerLine + message + "\r\n"; }

std::string bytes(std::initializer_list<unsigned> values);

using tests::index_record;
using tests::le16;
using tests::le64;

// The numbers line of a known start time as the listing writes it (to the
// minute, weekday 1 = Monday .. 7 = Sunday), without its line break.
std::string numbers_line(const vectors::KnownStartTime& known);

// The one-entry guide (24 April 2000 18:30, "News") as its three files hold it.
const std::string& one_entry_listing();
const std::string& one_entry_index();
const std::string& one_entry_program_data();

// A run with its standard streams apart, for programs that write to
// standard error (skedmill-xmltv), and for the host tools that judge their output.
struct ProcessResult {
    std::string output;  // standard output, byte for byte
    std::string errors;  // standard error, byte for byte
    int exit_status = -1;
};

struct ProcessSettings {
    std::string standard_input;                                    // the bytes the program reads
    std::vector<std::pair<std::string, std::string>> environment;  // set in the program's process
    std::vector<std::string> unset;                                // removed from its environment
    std::uint64_t file_size_limit = 0;                             // as for ScratchDirectory::run
};

// Runs `words` (a program found on PATH or by its path, then its arguments)
// with its working directory `directory`.
ProcessResult run_command(const std::string& directory, const std::vector<std::string>& words,
                          const ProcessSettings& settings = {});

// True when a program of that name is on PATH.
bool on_path(const std::string& program);

}  // namespace skedmill::e2e
