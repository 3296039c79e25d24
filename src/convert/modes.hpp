// The two modes over real files: generate mode (text listing -> guide pair)
// and extract mode (guide pair -> text listing). Each opens its files in a
// fixed order, runs its in-memory conversion over them and says how it
// ended; printing and the exit status are the front end's.
#pragma once

#include <string>

#include "convert/outcome.hpp"

namespace skedmill {

// The three file names of one guide, each the base name plus its extension.
struct FileNameSet {
    std::string listing;       // ".txt"
    std::string index;         // ".ndx"
    std::string program_data;  // ".pdt"
};

// The names used verbatim: "tv.txt" gives "tv.txt.txt", "tv.txt.ndx", "tv.txt.pdt".
inline FileNameSet file_names_for(const std::string& base_name) {
    return FileNameSet{base_name + ".txt", base_name + ".ndx", base_name + ".pdt"};
}

// Text listing -> guide pair. On a failure the run stops at once and the
// index file keeps its placeholder count 0, so the pair reads as an empty guide.
ModeOutcome generate_guide(const FileNameSet& names);

// Guide pair -> text listing. On a failure the listing holds every complete
// record before the failing one and nothing of that one.
ModeOutcome extract_guide(const FileNameSet& names);

}  // namespace skedmill
