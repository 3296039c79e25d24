#include "xmltv_cli/guide_inputs.hpp"

#include <algorithm>

#include "platform/ascii.hpp"
#include "platform/files.hpp"
#include "xmltv_cli/messages.hpp"
#include "zip/zip_reader.hpp"

namespace skedmill {

struct ZipInput {
    std::string name;
    platform::File file;
    RandomAccessSource source{};
    ZipReader reader;
};

namespace {

// A guide file is a few hundred kilobytes; anything past this is not one,
// and reading it whole would only cost memory.
constexpr std::uint64_t kLargestGuideFile = 64 * 1024 * 1024;
static_assert(kLargestGuideFile == 64 << 20, "guide_file_too_large and zip_entry_unreadable say 64 MiB");

void print_error(XmltvMessage message, std::initializer_list<std::string_view> values = {}) {
    platform::write_standard_error(xmltv_error_line(message, values));
}

bool read_from_file(void* context, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    return platform::read_at(*static_cast<platform::File*>(context), offset, out, size);
}

bool ends_with_ignoring_case(const std::string& name, std::string_view ending) {
    return name.size() >= ending.size() &&
           platform::equals_ignoring_ascii_case(std::string_view(name).substr(name.size() - ending.size()), ending);
}

// The whole of a file of at most kLargestGuideFile bytes. False after printing why.
bool read_whole_file(const std::string& path, std::string& out) {
    platform::File file = platform::open_for_reading(path);
    if (!file.is_open()) {
        print_error(XmltvMessage::input_unopenable, {path});
        return false;
    }
    std::uint64_t size = 0;
    bool failed = !platform::file_size(file, size);
    if (!failed && size > kLargestGuideFile) {
        print_error(XmltvMessage::guide_file_too_large, {path});
        return false;
    }
    if (!failed) {
        out.resize(static_cast<std::size_t>(size));
        const std::size_t got = platform::read_up_to(file, reinterpret_cast<std::uint8_t*>(out.data()), out.size(), failed);
        out.resize(got);
    }
    if (failed) print_error(XmltvMessage::input_read_error, {path});
    return !failed;
}

// The files named `base` and `lower` (".ndx") in any letter case of the
// extension, as a directory's halves are found: its folder listed, the name
// before the extension compared byte for byte. A file system that ignores
// letter case lists one of them. When the listing gives none (there, the base
// typed in another letter case; or a folder that cannot be listed), the
// extension in `lower` and in `upper` case is tried by name, the first file taken.
std::vector<std::string> files_named(const std::string& base, std::string_view lower, std::string_view upper) {
    const std::size_t slash = base.find_last_of("/\\");
    const std::string prefix = slash == std::string::npos ? std::string() : base.substr(0, slash + 1);
    const std::string_view leaf = std::string_view(base).substr(prefix.size());
    std::vector<std::string> names, found;
    if (platform::list_directory(prefix.empty() ? "." : prefix, names)) {
        for (const std::string& name : names) {
            if (name.size() == leaf.size() + lower.size() && std::string_view(name).substr(0, leaf.size()) == leaf &&
                platform::equals_ignoring_ascii_case(std::string_view(name).substr(leaf.size()), lower) &&
                platform::path_kind(prefix + name) == platform::PathKind::file) {
                found.push_back(prefix + name);
            }
        }
    }
    if (!found.empty()) return found;
    for (std::string_view extension : {lower, upper}) {
        const std::string path = base + std::string(extension);
        if (platform::path_kind(path) == platform::PathKind::file) return {path};
    }
    return {};
}

// A channel's name from the name of its files: file names are bytes as the
// system gives them, read as a zip's names without their UTF-8 flag are (a
// zip's names unpacked where the system does not decode them stay CP866).
std::string channel_of_file_name(std::string_view name) { return decode_entry_name(name, false, std::nullopt); }

std::string last_part(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

GuideInputs::GuideInputs() = default;
GuideInputs::~GuideInputs() = default;

bool GuideInputs::add(const std::string& input, std::optional<CodePage> zip_names) {
    const platform::PathKind kind = platform::path_kind(input);
    if (kind == platform::PathKind::directory) return add_directory(input);
    if (kind == platform::PathKind::missing) return add_pair(input);
    // A pipe or a device: a zip is read in place, and the bytes a look at its
    // first two took would not be there again (a second open of a pipe waits
    // for a writer that has gone).
    if (kind == platform::PathKind::other) {
        print_error(XmltvMessage::input_not_a_file, {input});
        return false;
    }
    if (ends_with_ignoring_case(input, ".zip")) return add_zip(input, zip_names);
    platform::File file = platform::open_for_reading(input);
    if (!file.is_open()) {
        print_error(XmltvMessage::input_unopenable, {input});
        return false;
    }
    std::uint8_t magic[2] = {};
    bool failed = false;
    const bool is_zip = platform::read_up_to(file, magic, 2, failed) == 2 && magic[0] == 'P' && magic[1] == 'K';
    if (failed) {
        print_error(XmltvMessage::input_read_error, {input});
        return false;
    }
    return is_zip ? add_zip(input, zip_names) : add_pair(input);
}

bool GuideInputs::add_zip(const std::string& input, std::optional<CodePage> zip_names) {
    auto zip = std::make_unique<ZipInput>();
    zip->name = input;
    zip->file = platform::open_for_reading(input);
    if (!zip->file.is_open()) {
        print_error(XmltvMessage::input_unopenable, {input});
        return false;
    }
    if (!platform::file_size(zip->file, zip->source.size)) {
        print_error(XmltvMessage::input_read_error, {input});
        return false;
    }
    zip->source.context = &zip->file;
    zip->source.read_at = read_from_file;
    if (!zip->reader.open(zip->source).ok()) {
        print_error(XmltvMessage::zip_unreadable, {input});
        return false;
    }
    std::vector<std::string> names;
    for (const ZipEntry& entry : zip->reader.entries()) {
        names.push_back(decode_entry_name(entry.name, entry.utf8_flag, zip_names));
    }
    const GuideEntries found = find_guide_entries(names);
    if (found.pairs.empty() && found.lone_halves.empty() && found.ambiguous.empty()) {
        print_error(XmltvMessage::no_guides, {input});
        return false;
    }
    add_found(found, names, input + ":", true, zips_.size());
    zips_.push_back(std::move(zip));
    return true;
}

bool GuideInputs::add_directory(const std::string& input) {
    std::vector<std::string> names;
    if (!platform::list_directory(input, names)) {
        print_error(XmltvMessage::input_unopenable, {input});
        return false;
    }
    std::sort(names.begin(), names.end());
    const GuideEntries found = find_guide_entries(names);
    if (found.pairs.empty() && found.lone_halves.empty() && found.ambiguous.empty()) {
        print_error(XmltvMessage::no_guides, {input});
        return false;
    }
    std::string prefix = input;
    if (prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    add_found(found, names, prefix, false, 0);
    return true;
}

bool GuideInputs::add_pair(const std::string& input) {
    std::string base = input;
    std::optional<GuideHalf> named;
    if (ends_with_ignoring_case(input, ".ndx")) named = GuideHalf::index;
    else if (ends_with_ignoring_case(input, ".pdt")) named = GuideHalf::program_data;
    if (named) base.resize(base.size() - 4);
    // The half named is taken as named; the other is looked for as a
    // directory's halves are, and so is a half named that is no file.
    const bool input_is_file = platform::path_kind(input) == platform::PathKind::file;
    const auto halves = [&](GuideHalf half, std::string_view lower, std::string_view upper) {
        return input_is_file && named && half == *named ? std::vector<std::string>{input} : files_named(base, lower, upper);
    };
    const std::vector<std::string> index_paths = halves(GuideHalf::index, ".ndx", ".NDX");
    const std::vector<std::string> data_paths = halves(GuideHalf::program_data, ".pdt", ".PDT");
    if (index_paths.empty() && data_paths.empty()) {
        // A file that is neither a zip nor a half of a pair (an XMLTV document, say).
        print_error(input_is_file ? XmltvMessage::no_guides : XmltvMessage::input_unopenable, {input});
        return false;
    }
    if (index_paths.size() > 1 || data_paths.size() > 1) {
        ambiguous_.push_back(base);
        return true;
    }
    if (index_paths.empty() || data_paths.empty()) {
        lone_halves_.push_back({index_paths.empty() ? data_paths.front() : index_paths.front(),
                                index_paths.empty() ? GuideHalf::program_data : GuideHalf::index});
        return true;
    }
    GuideSource guide;
    guide.channel = channel_of_file_name(last_part(base));
    guide.shown = base;
    guide.index_path = index_paths.front();
    guide.data_path = data_paths.front();
    const auto at = std::upper_bound(guides_.begin(), guides_.end(), guide.channel,
                                     [](const std::string& name, const GuideSource& g) { return name < g.channel; });
    guides_.insert(at, std::move(guide));
    return true;
}

void GuideInputs::add_found(const GuideEntries& found, const std::vector<std::string>& names, const std::string& prefix,
                            bool in_zip, std::size_t zip) {
    for (const GuidePairEntries& pair : found.pairs) {
        GuideSource guide;
        guide.channel = in_zip ? pair.channel : channel_of_file_name(pair.channel);
        guide.shown = prefix + pair.name;
        guide.in_zip = in_zip;
        guide.zip = zip;
        guide.index_entry = pair.index_entry;
        guide.data_entry = pair.data_entry;
        if (!in_zip) {
            guide.index_path = prefix + names[pair.index_entry];
            guide.data_path = prefix + names[pair.data_entry];
        }
        const auto at = std::upper_bound(guides_.begin(), guides_.end(), guide.channel,
                                         [](const std::string& name, const GuideSource& g) { return name < g.channel; });
        guides_.insert(at, std::move(guide));
    }
    for (const LoneGuideHalf& lone : found.lone_halves) lone_halves_.push_back({prefix + lone.entry_name, lone.half});
    for (const AmbiguousGuideName& name : found.ambiguous) ambiguous_.push_back(prefix + name.name);
}

bool GuideInputs::read(const GuideSource& guide, std::string& index_file, std::string& program_data_file) {
    if (!guide.in_zip) return read_whole_file(guide.index_path, index_file) && read_whole_file(guide.data_path, program_data_file);
    ZipInput& zip = *zips_[guide.zip];
    for (const auto& [entry, out] : {std::pair<std::size_t, std::string*>{guide.index_entry, &index_file},
                                     std::pair<std::size_t, std::string*>{guide.data_entry, &program_data_file}}) {
        if (!zip.reader.read(entry, kLargestGuideFile, *out).ok()) {
            print_error(XmltvMessage::zip_entry_unreadable,
                        {zip.name, decode_entry_name(zip.reader.entries()[entry].name,
                                                     zip.reader.entries()[entry].utf8_flag, std::nullopt)});
            return false;
        }
    }
    return true;
}

}  // namespace skedmill
