// Writes a zip archive with ZipWriter, for readers nobody here wrote
// (tests/zip_writer_check.py runs zipinfo and Python's zipfile on it):
//   skedmill_zip_writer_tool OUT YYYYMMDDhhmmss [NAME UTF8(0|1) DATA_FILE]...
// Each entry's name is the argument's bytes; its data is DATA_FILE's bytes.
// Exits 0, or 1 with a line on standard error.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "zip/zip_writer.hpp"

namespace {

bool parse_time(const char* text, skedmill::ZipTimestamp& time) {
    if (std::strlen(text) != 14 || std::strspn(text, "0123456789") != 14) return false;
    auto field = [text](int at, int size) { return static_cast<std::uint16_t>(std::stoi(std::string(text + at, size))); };
    time = {field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2)};
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    skedmill::ZipTimestamp time{};
    if (argc < 3 || (argc - 3) % 3 != 0 || !parse_time(argv[2], time)) {
        std::fprintf(stderr, "usage: %s OUT YYYYMMDDhhmmss [NAME UTF8(0|1) DATA_FILE]...\n", argv[0]);
        return 1;
    }
    skedmill::ZipWriter writer;
    for (int i = 3; i < argc; i += 3) {
        std::ifstream in(argv[i + 2], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", argv[i + 2]);
            return 1;
        }
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!writer.add(argv[i], std::strcmp(argv[i + 1], "1") == 0, data, time)) {
            std::fprintf(stderr, "add failed for entry %d\n", (i - 3) / 3 + 1);
            return 1;
        }
    }
    std::string archive;
    if (!writer.finish(archive)) {
        std::fprintf(stderr, "finish failed\n");
        return 1;
    }
    std::ofstream out(argv[1], std::ios::binary);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
