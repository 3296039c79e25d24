/*
 * Decodes zip entry names to UTF-8 and sorts the decoded names into guide pairs. Each name ending
 * in .ndx or .pdt is grouped under its name without the extension in a byte-ordered map, so every
 * outcome list comes out sorted by that name. Each group then becomes exactly one of three things:
 * an ambiguous name, a lone half, or a pair.
 */
#include "zip/guide_entries.hpp"

#include <algorithm>
#include <map>

namespace skedmill {

namespace {

// The length of ".ndx" and ".pdt".
constexpr std::size_t kExtensionSize = 4;

// Lowers ASCII letters only; bytes of multibyte UTF-8 sequences pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The half of a guide that the name's extension names, if any.
std::optional<GuideHalf> half_named(std::string_view name) {
    // A name shorter than four bytes cannot hold an extension, so "ndx" is ignored.
    if (name.size() < kExtensionSize) return std::nullopt;
    std::string extension;
    for (const char c : name.substr(name.size() - kExtensionSize)) extension += lower(c);
    if (extension == ".ndx") return GuideHalf::index;
    if (extension == ".pdt") return GuideHalf::program_data;
    return std::nullopt;
}

// The entries of one name, by half, in the archive's order.
struct Halves {
    std::vector<std::size_t> index;
    std::vector<std::size_t> program_data;
};

}  // namespace

std::string decode_entry_name(std::string_view bytes, bool utf8_flag, std::optional<CodePage> forced) {
    // CP866 is used only when no page is forced, the flag is clear and the bytes are not multibyte
    // UTF-8.
    CodePage page = CodePage::cp866;
    if (forced) page = *forced;
    else if (utf8_flag || is_multibyte_utf8(bytes)) page = CodePage::utf_8;
    std::string out;
    if (page == CodePage::utf_8) append_utf8_or_replacement(bytes, out);
    else append_decoded(bytes, page, out);
    return out;
}

GuideEntries find_guide_entries(const std::vector<std::string>& names) {
    GuideEntries found;
    std::map<std::string, Halves> by_name;  // ordered by the names' bytes
    for (std::size_t entry = 0; entry < names.size(); ++entry) {
        const std::string& name = names[entry];
        const std::optional<GuideHalf> half = half_named(name);
        if (!half) {
            ++found.ignored;
            continue;
        }
        // Drops the last four bytes and keeps the folders and letter case: "tv/1tv.NDX" groups as
        // "tv/1tv".
        Halves& halves = by_name[name.substr(0, name.size() - kExtensionSize)];
        (*half == GuideHalf::index ? halves.index : halves.program_data).push_back(entry);
    }
    for (const auto& [name, halves] : by_name) {
        // Checked before the lone case, so two .ndx entries with no .pdt count as ambiguous.
        if (halves.index.size() > 1 || halves.program_data.size() > 1) {
            AmbiguousGuideName ambiguous{name, halves.index};
            ambiguous.entries.insert(ambiguous.entries.end(), halves.program_data.begin(), halves.program_data.end());
            // The merged lists are sorted back into archive order.
            std::sort(ambiguous.entries.begin(), ambiguous.entries.end());
            found.ambiguous.push_back(std::move(ambiguous));
        } else if (halves.index.empty() || halves.program_data.empty()) {
            const bool index = !halves.index.empty();
            const std::size_t entry = index ? halves.index.front() : halves.program_data.front();
            found.lone_halves.push_back({names[entry], index ? GuideHalf::index : GuideHalf::program_data, entry});
        } else {
            // Takes the part after the last '/' or '\': "tv/1tv" gives "1tv".
            const std::size_t folder_end = name.find_last_of("/\\");
            std::string channel = folder_end == std::string::npos ? name : name.substr(folder_end + 1);
            found.pairs.push_back({name, std::move(channel), halves.index.front(), halves.program_data.front()});
        }
    }
    return found;
}

}  // namespace skedmill
