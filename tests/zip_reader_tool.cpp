// Reads a zip archive with ZipReader, for archives that programs nobody here
// wrote make (tests/zip_reader_check.py runs Info-ZIP's zip and Python's
// zipfile):
//   skedmill_zip_reader_tool ARCHIVE OUT_DIR [cp866|cp1251|utf-8]
// The archive is read through a source that seeks in the file, never whole.
// Prints one line per entry, "entry N FLAG DIR METHOD SIZE NAME" (the name
// decoded, under the page given or the usual rule) or "error N CODE", and
// writes each entry's data to OUT_DIR/N; then the pairing: "pair NAME
// CHANNEL I D", "lone NAME HALF I", "ambiguous NAME I,J...", "ignored K".
// Exits 0, or 1 when the archive does not open.
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "codepages/code_pages.hpp"
#include "zip/guide_entries.hpp"
#include "zip/zip_reader.hpp"

namespace {

const char* const kErrors[] = {"none",       "not_a_zip",          "damaged_directory", "read_failed", "encrypted",
                               "unsupported_method", "too_large", "entry_damaged",     "bad_crc"};

bool read_file_at(void* context, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    auto& file = *static_cast<std::ifstream*>(context);
    file.seekg(static_cast<std::streamoff>(offset));
    file.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size));
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s ARCHIVE OUT_DIR [cp866|cp1251|utf-8]\n", argv[0]);
        return 1;
    }
    std::optional<skedmill::CodePage> forced;
    if (argc == 4) forced = skedmill::code_page_named(argv[3]);
    std::ifstream file(argv[1], std::ios::binary | std::ios::ate);
    const auto size = static_cast<std::uint64_t>(file.tellg());
    skedmill::ZipReader reader;
    const skedmill::ZipStatus opened = reader.open({&file, size, read_file_at});
    if (!opened.ok()) {
        std::printf("open %s %zu\n", kErrors[static_cast<int>(opened.error)], opened.entry);
        return 1;
    }
    std::vector<std::string> names;
    std::string data;
    for (std::size_t i = 0; i < reader.entries().size(); ++i) {
        const skedmill::ZipEntry& entry = reader.entries()[i];
        names.push_back(skedmill::decode_entry_name(entry.name, entry.utf8_flag, forced));
        const skedmill::ZipStatus status = reader.read(i, 1u << 30, data);
        if (!status.ok()) {
            std::printf("error %zu %s\n", i, kErrors[static_cast<int>(status.error)]);
            continue;
        }
        std::printf("entry %zu %d %d %u %llu %s\n", i, entry.utf8_flag ? 1 : 0, entry.is_directory ? 1 : 0,
                    static_cast<unsigned>(entry.method), static_cast<unsigned long long>(entry.uncompressed_size),
                    names.back().c_str());
        std::ofstream out(std::string(argv[2]) + "/" + std::to_string(i), std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    const skedmill::GuideEntries guides = skedmill::find_guide_entries(names);
    for (const auto& pair : guides.pairs)
        std::printf("pair %s %s %zu %zu\n", pair.name.c_str(), pair.channel.c_str(), pair.index_entry, pair.data_entry);
    for (const auto& lone : guides.lone_halves)
        std::printf("lone %s %s %zu\n", lone.entry_name.c_str(),
                    lone.half == skedmill::GuideHalf::index ? "index" : "program_data", lone.entry);
    for (const auto& ambiguous : guides.ambiguous) {
        std::printf("ambiguous %s ", ambiguous.name.c_str());
        for (std::size_t i = 0; i < ambiguous.entries.size(); ++i) std::printf(i == 0 ? "%zu" : ",%zu", ambiguous.entries[i]);
        std::printf("\n");
    }
    std::printf("ignored %zu\n", guides.ignored);
    return 0;
}
