// Which entries of a jtv.zip are guides: their names decoded to UTF-8 by
// the rule archivers force on us, then paired, an index file (.ndx) with
// its program data file (.pdt). Pure: names in, names and entry numbers out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepages/code_pages.hpp"

namespace skedmill {

// The entry name's `bytes` as UTF-8. A `forced` page decodes every name
// (the flag is then ignored); otherwise a name with the UTF-8 flag
// (general purpose bit 11) is UTF-8, and a name without it is CP866 (what
// archivers on Windows write) unless its bytes are well-formed UTF-8 with a
// character beyond ASCII (what archivers elsewhere write without the flag).
// Always well-formed UTF-8: where UTF-8 is taken, each byte that is not part
// of a well-formed sequence becomes U+FFFD; a single-byte page's byte
// without a character becomes U+FFFD too.
std::string decode_entry_name(std::string_view bytes, bool utf8_flag, std::optional<CodePage> forced);

// An index file and a program data file of the same name.
struct GuidePairEntries {
    std::string name;        // the entries' names without the extension: "tv/1tv"
    std::string channel;     // its last part, after the last '/' or '\': "1tv" (empty for "tv/.ndx")
    std::size_t index_entry;  // entry numbers, as given to find_guide_entries
    std::size_t data_entry;
};

enum class GuideHalf : std::uint8_t { index, program_data };

// An index file without its program data file, or the other way round.
struct LoneGuideHalf {
    std::string entry_name;  // the whole name: "tv/1tv.NDX"
    GuideHalf half;
    std::size_t entry;
};

// A name with two or more index files, or two or more program data files
// (the extensions in different letter case, or the same name twice): which
// belong together cannot be told, so none is paired.
struct AmbiguousGuideName {
    std::string name;                  // without the extension, as in GuidePairEntries
    std::vector<std::size_t> entries;  // every .ndx and .pdt entry of the name, in the archive's order
};

struct GuideEntries {
    std::vector<GuidePairEntries> pairs;
    std::vector<LoneGuideHalf> lone_halves;
    std::vector<AmbiguousGuideName> ambiguous;
    std::size_t ignored = 0;  // entries that are neither .ndx nor .pdt (directories included)
};

// Pairs the decoded entry names `names` (entry i's name is names[i]). A
// name ending in ".ndx" or ".pdt", the extension in any letter case, is a
// half of a guide; its name is everything before that extension, folders
// included, compared byte for byte: "tv/1tv.NDX" pairs with "tv/1tv.pdt",
// not with "TV/1tv.pdt", "1tv.pdt" or "tv/1TV.pdt" (those are lone halves).
// Pairs, lone halves and ambiguous names are each sorted by the bytes of
// the name without its extension; every entry is counted in exactly one of
// the four outcomes.
GuideEntries find_guide_entries(const std::vector<std::string>& names);

}  // namespace skedmill
