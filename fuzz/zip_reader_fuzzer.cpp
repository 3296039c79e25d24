// Bytes -> zip reader -> entry names -> guide pairs -> every entry's data.
// Whatever the archive says, the reader asks the source only for bytes it
// holds, never hands out more than the limit or than an entry declares,
// hands out nothing on an error, decodes every name to well-formed UTF-8
// under every rule, and the pairing accounts for every entry once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codepages/code_pages.hpp"
#include "fuzz_support.hpp"
#include "zip/guide_entries.hpp"
#include "zip/zip_reader.hpp"

namespace {

using namespace skedmill;

constexpr std::uint64_t kLimit = 1u << 20;

struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
};

bool read_checked(void* context, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
    const Bytes& bytes = *static_cast<const Bytes*>(context);
    FUZZ_CHECK(offset <= bytes.size && size <= bytes.size - offset);
    if (size != 0) std::memcpy(out, bytes.data + offset, size);
    return true;
}

void check_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::uint32_t code_point = 0;
        const std::size_t length = decode_utf8(text.substr(at), code_point);
        FUZZ_CHECK(length != 0);
        at += length;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes{data, size};
    ZipReader reader;
    const ZipStatus opened = reader.open({&bytes, size, read_checked});
    const std::vector<ZipEntry>& entries = reader.entries();
    if (!opened.ok()) FUZZ_CHECK(opened.entry == entries.size() || opened.error == ZipError::not_a_zip);

    std::vector<std::string> names;
    for (const ZipEntry& entry : entries) {
        names.push_back(decode_entry_name(entry.name, entry.utf8_flag, std::nullopt));
        check_utf8(names.back());
        for (const CodePage forced : {CodePage::cp866, CodePage::cp1251, CodePage::utf_8})
            check_utf8(decode_entry_name(entry.name, entry.utf8_flag, forced));
    }

    const GuideEntries guides = find_guide_entries(names);
    std::vector<int> seen(names.size(), 0);
    for (const GuidePairEntries& pair : guides.pairs) {
        ++seen[pair.index_entry];
        ++seen[pair.data_entry];
        FUZZ_CHECK(names[pair.index_entry].compare(0, pair.name.size(), pair.name) == 0);
        FUZZ_CHECK(names[pair.data_entry].compare(0, pair.name.size(), pair.name) == 0);
    }
    for (const LoneGuideHalf& lone : guides.lone_halves) {
        ++seen[lone.entry];
        FUZZ_CHECK(lone.entry_name == names[lone.entry]);
    }
    for (const AmbiguousGuideName& ambiguous : guides.ambiguous) {
        FUZZ_CHECK(ambiguous.entries.size() >= 2);
        for (const std::size_t entry : ambiguous.entries) ++seen[entry];
    }
    std::size_t ignored = 0;
    for (const int count : seen) {
        FUZZ_CHECK(count <= 1);
        ignored += count == 0 ? 1 : 0;
    }
    FUZZ_CHECK(ignored == guides.ignored);

    // Entries read share no stored bytes: what they hold together fits in the input.
    std::uint64_t stored_bytes_read = 0;
    std::string out;
    for (std::size_t i = 0; i <= entries.size(); ++i) {
        const ZipStatus status = reader.read(i, kLimit, out);
        if (status.ok()) {
            FUZZ_CHECK(opened.ok() && i < entries.size());
            FUZZ_CHECK(out.size() == entries[i].uncompressed_size && out.size() <= kLimit);
            stored_bytes_read += entries[i].compressed_size;
            FUZZ_CHECK(stored_bytes_read <= size);
        } else {
            FUZZ_CHECK(out.empty() && status.entry == i);
            if (i < entries.size() && opened.ok() && entries[i].uncompressed_size > kLimit && !entries[i].encrypted &&
                (entries[i].method == 0 || entries[i].method == 8))
                FUZZ_CHECK(status.error == ZipError::too_large);
        }
    }
    return 0;
}
