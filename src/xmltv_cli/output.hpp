// Putting a run's output in place, all or nothing: everything is written
// beside the target under a temporary name first and renamed over it only
// when complete, so a failed run leaves an existing output as it was.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bridge/to_jtv.hpp"
#include "platform/files.hpp"

namespace skedmill {

// One file of a guide pair as it is stored: its name (UTF-8) and its bytes.
struct GuideFile {
    std::string name;
    const std::string* bytes;
};

// True when `name` ends in .ndx or .pdt, in any letter case.
bool has_guide_extension(const std::string& name);

// NAME.ndx and NAME.pdt of a pair, in that order (the order of a jtv.zip).
std::array<GuideFile, 2> files_of(const ChannelPair& pair);

enum class OutputResult : std::uint8_t {
    written,
    unwritable,          // nothing changed at the target
    directory_not_ours,  // the target directory holds other things than guide pairs; untouched
    directory_is_link,   // the target is a symbolic link: the directory it points to is not ours to swap; untouched
    old_left,            // written, but the previous directory stayed under `left_at`
};

// What writing `target` (a directory when `directory`, else a file) would run
// into, looked at before any work, so that a long conversion never ends in
// it: a directory output that is a link or holds other files than guide
// pairs, a file output that is a directory, a parent that is no directory.
// `written` when nothing is in the way (the writing looks again: the target
// may change meanwhile).
OutputResult check_output_target(const std::string& target, bool directory);

// True when `target` (less trailing separators) exists and is neither a file
// nor a directory (a device, a pipe, a socket; through links, as /dev/stdout
// is). An output never takes the place of such a thing (the rename would put
// a file where the device was): the front ends refuse it before reading, and
// the writing below takes it as unwritable.
bool is_special_file(const std::string& target);

// A file written in blocks under a temporary name beside `target` and put
// in its place only by commit: until then the target stays as it was, and a
// pending file that goes without commit is removed.
class PendingFile {
public:
    PendingFile() = default;
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file; false when `target` is a directory or a
    // special file, or nothing can be created beside it.
    bool open(const std::string& target);
    // Appends the bytes and has the system start putting them on the disk
    // (commit then waits for less); false on a write error (the file is then
    // abandoned).
    bool write(std::string_view bytes);
    // Puts the bytes on the disk and renames the file over the target.
    bool commit();
    // Removes the temporary file; the target is untouched.
    void abandon();
    // The system's reason for the first failure (platform::last_failure_reason),
    // empty when there was none or it gave none.
    const std::string& failure_reason() const { return failure_reason_; }

private:
    // Takes the system's reason for a failure just seen, unless one was taken.
    void note_failure();

    platform::File file_;
    std::uint64_t written_ = 0;  // bytes written so far
    std::string target_;
    std::string temporary_;
    std::string failure_reason_;
};

// Writes `blocks`, one after another, as the file `target`, replacing a file
// there in one rename. When unwritable, `reason` is the system's reason, if
// it gave one.
OutputResult write_file_whole(const std::string& target, const std::vector<std::string>& blocks,
                              std::string& reason);

// Writes NAME.ndx and NAME.pdt of every pair into the directory `target`
// (made when missing). An existing directory is replaced as a whole, and only
// when it holds nothing but files named *.ndx and *.pdt (a previous output),
// so that no other file is ever lost. `left_at` names the old directory when
// it could not be removed afterwards; when unwritable, `reason` is the
// system's reason, if it gave one.
OutputResult write_directory_whole(const std::string& target, const std::vector<ChannelPair>& pairs,
                                   std::string& left_at, std::string& reason);

}  // namespace skedmill
