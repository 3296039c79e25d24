#include "xmltv_cli/output.hpp"

#include "platform/ascii.hpp"
#include "platform/files.hpp"

namespace skedmill {
namespace {

// Temporary names carry the process number; a few attempts step past a name
// that a crashed run of the same number left behind.
constexpr std::uint32_t kNameAttempts = 100;

// Creates `path`, which must not exist, with `bytes`, on the disk before the
// rename that will follow; on a failure after creating it, removes it again.
// `reason` takes the system's reason for a failure.
bool write_new_file(const std::string& path, const std::string& bytes, std::string& reason) {
    platform::File file = platform::create_new_file(path);
    if (!file.is_open()) {
        reason = platform::last_failure_reason();
        return false;
    }
    const bool written = platform::write_all(file, bytes.data(), bytes.size()) && platform::sync_to_disk(file);
    if (!written) reason = platform::last_failure_reason();
    if (file.close() && written) return true;
    if (written) reason = platform::last_failure_reason();
    platform::remove_file(path);
    return false;
}

}  // namespace

bool has_guide_extension(const std::string& name) {
    if (name.size() < 4) return false;
    const std::string_view extension = std::string_view(name).substr(name.size() - 4);
    return platform::equals_ignoring_ascii_case(extension, ".ndx") ||
           platform::equals_ignoring_ascii_case(extension, ".pdt");
}

namespace {

// Removes the files named in `names` from `directory`, then the directory.
bool remove_flat_directory(const std::string& directory, const std::vector<std::string>& names) {
    bool removed = true;
    for (const std::string& name : names) removed = platform::remove_file(directory + "/" + name) && removed;
    return platform::remove_empty_directory(directory) && removed;
}

// The names of a directory when it holds only guide files.
bool only_guide_files(const std::string& directory, std::vector<std::string>& names) {
    if (!platform::list_directory(directory, names)) return false;
    for (const std::string& name : names) {
        if (!has_guide_extension(name) || platform::path_kind(directory + "/" + name) != platform::PathKind::file) {
            return false;
        }
    }
    return true;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

std::string without_trailing_slashes(std::string path) {
    while (path.size() > 1 && is_separator(path.back())) path.pop_back();
    return path;
}

// The directory that `target` (less trailing separators) is in; a root with
// its separator ("/", "C:\\"), which the system finds only so.
std::string parent_of(const std::string& target) {
    const std::string path = without_trailing_slashes(target);
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos) return ".";
    const bool root = separator == 0 || (separator == 2 && path[1] == ':');
    return path.substr(0, root ? separator + 1 : separator);
}

// check_output_target, keeping the names of the guide files that an
// existing directory output holds in `old_names`.
OutputResult check_target(const std::string& target, bool directory, std::vector<std::string>& old_names) {
    const std::string path = without_trailing_slashes(target);
    const platform::PathKind existing = platform::path_kind(path);
    if (directory) {
        if (platform::is_link(path)) return OutputResult::directory_is_link;
        if (existing == platform::PathKind::directory && !only_guide_files(path, old_names)) {
            return OutputResult::directory_not_ours;
        }
        if (existing != platform::PathKind::directory && existing != platform::PathKind::missing) {
            return OutputResult::unwritable;
        }
    } else if (existing == platform::PathKind::directory) {
        return OutputResult::unwritable;
    }
    const std::string parent = parent_of(target);
    const platform::PathKind parent_kind = platform::path_kind(parent);
    if (parent_kind == platform::PathKind::directory) return OutputResult::written;
    // The root of a network share (\\server\share) is not found by every
    // system's look-up: left to the writing.
    const bool share = parent.size() > 2 && is_separator(parent[0]) && is_separator(parent[1]);
    return parent_kind == platform::PathKind::missing && share ? OutputResult::written : OutputResult::unwritable;
}

// The mode to make a replacement with before it has the target's group: the
// target's without the group's bits; `otherwise` for an output made anew.
std::uint32_t mode_to_make(const platform::Permissions& kept, std::uint32_t otherwise) {
    return kept.known ? kept.mode & 0707 : otherwise;
}

}  // namespace

OutputResult check_output_target(const std::string& target, bool directory) {
    std::vector<std::string> names;
    return check_target(target, directory, names);
}

std::array<GuideFile, 2> files_of(const ChannelPair& pair) {
    return {GuideFile{pair.name + ".ndx", &pair.index_file}, GuideFile{pair.name + ".pdt", &pair.program_data_file}};
}

bool is_special_file(const std::string& target) {
    return platform::path_kind(without_trailing_slashes(target)) == platform::PathKind::other;
}

PendingFile::~PendingFile() { abandon(); }

void PendingFile::note_failure() {
    if (failure_reason_.empty()) failure_reason_ = platform::last_failure_reason();
}

bool PendingFile::open(const std::string& target) {
    abandon();
    failure_reason_.clear();
    // A file replaced keeps who may read it: the temporary file is made with
    // no more permissions than the target's for its owner and others, none
    // for its group (not yet the target's), then given the target's group
    // and mode before a byte is written. A new one has the default permissions.
    const platform::Permissions kept = platform::permissions_of(target);
    // Over a file or where nothing is; never over a directory, a device or a
    // pipe (the front ends say so of the last two before anything is read).
    const platform::PathKind existing = platform::path_kind(target);
    if (existing != platform::PathKind::file && existing != platform::PathKind::missing) return false;
    if (platform::is_standard_stream(target)) return false;
    for (std::uint32_t attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string temporary = platform::name_beside(target, "tmp", attempt);
        if (platform::path_kind(temporary) != platform::PathKind::missing) continue;
        file_ = platform::create_new_file(temporary, mode_to_make(kept, 0666));
        if (!file_.is_open()) {
            note_failure();
            return false;
        }
        platform::set_permissions(file_, kept);
        platform::remove_when_interrupted(temporary);
        target_ = target;
        temporary_ = temporary;
        written_ = 0;
        return true;
    }
    return false;
}

bool PendingFile::write(std::string_view bytes) {
    if (file_.is_open() && platform::write_all(file_, bytes.data(), bytes.size())) {
        platform::start_writing_out(file_, written_, bytes.size());
        written_ += bytes.size();
        return true;
    }
    if (file_.is_open()) note_failure();
    abandon();
    return false;
}

bool PendingFile::commit() {
    if (!file_.is_open()) return false;
    const bool written = platform::sync_to_disk(file_);
    if (!written) note_failure();
    if (file_.close() && written) {
        if (platform::rename_replacing(temporary_, target_)) {
            platform::remove_when_interrupted({});
            temporary_.clear();
            return true;
        }
    }
    note_failure();
    abandon();
    return false;
}

void PendingFile::abandon() {
    file_.close();
    if (!temporary_.empty()) {
        platform::remove_file(temporary_);
        platform::remove_when_interrupted({});
    }
    temporary_.clear();
}

OutputResult write_file_whole(const std::string& target, const std::vector<std::string>& blocks,
                              std::string& reason) {
    PendingFile file;
    bool written = file.open(target);
    for (std::size_t i = 0; written && i < blocks.size(); ++i) written = file.write(blocks[i]);
    if (written && file.commit()) return OutputResult::written;
    reason = file.failure_reason();
    return OutputResult::unwritable;
}

OutputResult write_directory_whole(const std::string& given_target, const std::vector<ChannelPair>& pairs,
                                   std::string& left_at, std::string& reason) {
    const std::string target = without_trailing_slashes(given_target);
    // Looked at again (the target may have changed since the front end
    // asked): the swap below moves the name aside and empties what it names,
    // so a link or a directory of other files is never swapped.
    std::vector<std::string> old_names;  // the guide files the old directory holds, removed at the end
    const OutputResult in_the_way = check_target(target, true, old_names);
    if (in_the_way != OutputResult::written) return in_the_way;
    const platform::PathKind existing = platform::path_kind(target);
    // A directory replaced keeps who may look into it: the new one is made
    // with no more permissions than the old for others and none for its
    // group, then given the old one's group and mode (a set-group-ID bit
    // then gives its files that group too) with all of its owner's to fill
    // it, and the old mode exactly when it is full.
    const platform::Permissions kept =
        existing == platform::PathKind::directory ? platform::permissions_of(target) : platform::Permissions{};
    platform::Permissions filling = kept;
    filling.mode |= 0700;
    std::string temporary;
    for (std::uint32_t attempt = 0; attempt < kNameAttempts && temporary.empty(); ++attempt) {
        const std::string candidate = platform::name_beside(target, "tmp", attempt);
        if (platform::path_kind(candidate) != platform::PathKind::missing) continue;
        if (platform::make_directory(candidate, mode_to_make(kept, 0777) | 0700)) {
            temporary = candidate;
            platform::set_permissions(temporary, filling);
        } else {
            reason = platform::last_failure_reason();
        }
    }
    if (temporary.empty()) return OutputResult::unwritable;

    std::vector<std::string> written;
    for (const ChannelPair& pair : pairs) {
        for (const GuideFile& file : files_of(pair)) {
            if (!write_new_file(temporary + "/" + file.name, *file.bytes, reason)) {
                remove_flat_directory(temporary, written);
                return OutputResult::unwritable;
            }
            written.push_back(file.name);
        }
    }

    if (existing == platform::PathKind::missing) {
        if (platform::rename_to_free_name(temporary, target)) return OutputResult::written;
        reason = platform::last_failure_reason();
        remove_flat_directory(temporary, written);
        return OutputResult::unwritable;
    }
    platform::set_permissions(temporary, kept);
    // Swap, in one step where the system can: the old directory takes the
    // temporary name, and goes.
    if (platform::exchange_names(temporary, target)) {
        if (remove_flat_directory(temporary, old_names)) return OutputResult::written;
        left_at = temporary;
        return OutputResult::old_left;
    }
    // Else in two: the old directory steps aside, the new one takes its name, the old one goes.
    std::string aside;
    for (std::uint32_t attempt = 0; attempt < kNameAttempts && aside.empty(); ++attempt) {
        const std::string candidate = platform::name_beside(target, "old", attempt);
        if (platform::rename_to_free_name(target, candidate)) aside = candidate;
    }
    if (aside.empty()) {
        reason = platform::last_failure_reason();
        remove_flat_directory(temporary, written);
        return OutputResult::unwritable;
    }
    if (!platform::rename_to_free_name(temporary, target)) {
        reason = platform::last_failure_reason();
        platform::rename_to_free_name(aside, target);
        remove_flat_directory(temporary, written);
        return OutputResult::unwritable;
    }
    if (remove_flat_directory(aside, old_names)) return OutputResult::written;
    left_at = aside;
    return OutputResult::old_left;
}

}  // namespace skedmill
