// The JTV guides a to-xmltv or check run reads, found in what the command
// line names: jtv.zip files (read in place, one entry at a time), directories
// of pairs, and pairs by base name or by their .ndx or .pdt file. Every
// failure is printed here, in the message table's words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "codepages/code_pages.hpp"
#include "zip/guide_entries.hpp"

namespace skedmill {

// One guide pair found: where its two halves are.
struct GuideSource {
    std::string channel;  // the name without folders and extension, as UTF-8: the channel's name
    std::string shown;    // how messages name it: "jtv.zip:tv/1tv", "guides/1tv"
    std::size_t zip = 0;  // in a zip: its number among the zips opened
    bool in_zip = false;
    std::size_t index_entry = 0;
    std::size_t data_entry = 0;
    std::string index_path;  // otherwise the two files
    std::string data_path;
};

struct LoneHalfFound {
    std::string shown;  // the half's whole name: "jtv.zip:tv/1tv.NDX"
    GuideHalf half;
};

struct ZipInput;  // an open zip: its file, its source, its reader

class GuideInputs {
public:
    GuideInputs();
    ~GuideInputs();
    GuideInputs(const GuideInputs&) = delete;
    GuideInputs& operator=(const GuideInputs&) = delete;

    // Finds the guides of one INPUT: a zip (the bytes "PK" first, or a name
    // ending in .zip), a directory, a .ndx or .pdt file, or a base name.
    // `zip_names` forces the code page of zip entry names. False, after
    // printing why, when the input cannot be opened or read, or holds no
    // guide at all.
    bool add(const std::string& input, std::optional<CodePage> zip_names);

    // Every pair found, sorted by channel name (bytes), stable.
    const std::vector<GuideSource>& guides() const { return guides_; }
    const std::vector<LoneHalfFound>& lone_halves() const { return lone_halves_; }
    // The names, as messages show them ("jtv.zip:tv/1tv"), that have more
    // than one index or program data file: none of their files is read. Not
    // printed here: each command reports them its own way.
    const std::vector<std::string>& ambiguous() const { return ambiguous_; }

    // Reads a pair's two files whole, each at most 64 MiB. False after
    // printing why.
    bool read(const GuideSource& guide, std::string& index_file, std::string& program_data_file);

private:
    bool add_zip(const std::string& input, std::optional<CodePage> zip_names);
    bool add_directory(const std::string& input);
    bool add_pair(const std::string& input);
    void add_found(const GuideEntries& found, const std::vector<std::string>& names, const std::string& prefix,
                   bool in_zip, std::size_t zip);

    std::vector<std::unique_ptr<ZipInput>> zips_;
    std::vector<GuideSource> guides_;
    std::vector<LoneHalfFound> lone_halves_;
    std::vector<std::string> ambiguous_;
};

}  // namespace skedmill
