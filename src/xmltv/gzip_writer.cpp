#include "xmltv/gzip_writer.hpp"

#include <zlib.h>

#include <cstdint>

namespace skedmill {

struct GzipWriterState {
    z_stream stream{};
    bool ready = false;
};

namespace {

// 15 window bits, plus 16 for a gzip wrapper in place of zlib's.
constexpr int kGzipWindowBits = 15 + 16;
constexpr int kMemoryLevel = 8;
constexpr std::size_t kChunk = 64 * 1024;

// Runs deflate over the stream's input until it is taken (or, at the end, the
// stream is complete), appending every output chunk.
bool drain(z_stream& stream, int flush, std::string& out) {
    std::uint8_t chunk[kChunk];
    while (true) {
        stream.next_out = chunk;
        stream.avail_out = kChunk;
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR) return false;
        out.append(reinterpret_cast<const char*>(chunk), kChunk - stream.avail_out);
        if (flush == Z_FINISH ? result == Z_STREAM_END : stream.avail_out != 0) return true;
        if (result != Z_OK && result != Z_BUF_ERROR) return false;
    }
}

}  // namespace

GzipWriter::GzipWriter() : state_(std::make_unique<GzipWriterState>()) {
    state_->ready = deflateInit2(&state_->stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                                 Z_DEFAULT_STRATEGY) == Z_OK;
}

GzipWriter::~GzipWriter() {
    if (state_->ready) deflateEnd(&state_->stream);
}

bool GzipWriter::append(std::string_view text, std::string& out) {
    if (!state_->ready) return false;
    z_stream& stream = state_->stream;
    // zlib counts input in a uInt: feed a block at a time.
    while (!text.empty()) {
        const std::size_t size = text.size() < kChunk ? text.size() : kChunk;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        stream.avail_in = static_cast<uInt>(size);
        if (!drain(stream, Z_NO_FLUSH, out)) {
            deflateEnd(&stream);
            state_->ready = false;
            return false;
        }
        text.remove_prefix(size);
    }
    return true;
}

bool GzipWriter::finish(std::string& out) {
    if (!state_->ready) return false;
    z_stream& stream = state_->stream;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    const bool finished = drain(stream, Z_FINISH, out);
    deflateEnd(&stream);
    state_->ready = false;
    return finished;
}

}  // namespace skedmill
