// Gzip compression of text that arrives in blocks (a .xml.gz being written):
// each block's compressed bytes are appended to the caller's string, so only
// what the caller has not yet written out is held. Pure: bytes in, bytes out.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace skedmill {

struct GzipWriterState;  // the compression library's stream, hidden

class GzipWriter {
public:
    GzipWriter();
    ~GzipWriter();
    GzipWriter(const GzipWriter&) = delete;
    GzipWriter& operator=(const GzipWriter&) = delete;

    // Compresses `text` and appends what the stream gives so far to `out`
    // (the gzip header comes with the first call). False when the library
    // failed (out of memory); the writer then refuses everything.
    bool append(std::string_view text, std::string& out);

    // Ends the stream: appends the rest, the CRC-32 and the length. After it
    // the writer refuses everything.
    bool finish(std::string& out);

private:
    std::unique_ptr<GzipWriterState> state_;
};

}  // namespace skedmill
