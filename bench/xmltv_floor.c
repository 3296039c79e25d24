/* The floor of `skedmill-xmltv to-jtv`: a static C program that does only
 * what a conversion of an XMLTV document cannot avoid. It reads the input in
 * 64 KiB blocks, inflates it when it is gzipped (the first two bytes 1F 8B
 * decide, as they do for the program; members one after another are one
 * stream), has expat parse every byte with empty handlers for start tags,
 * end tags and character data (the least a reader of XMLTV needs called),
 * and then writes BYTES bytes (the size of the zip the program made from the
 * same input) to OUTPUT in 64 KiB blocks. Bytes are read and inflated
 * straight into expat's own buffer (XML_GetBuffer), so nothing is copied on
 * the way. It prints nothing on standard output.
 *   xmltv_floor INPUT OUTPUT BYTES
 * Exits 0, or 1 (with a message on standard error) when the input cannot be
 * read, is not well-formed, or the output cannot be written. */
#define _POSIX_C_SOURCE 200809L
#include <expat.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <zlib.h>

enum { kBlock = 64 * 1024 };
static unsigned char input[kBlock];

static void start_tag(void* context, const XML_Char* name, const XML_Char** attributes) {
    (void)context;
    (void)name;
    (void)attributes;
}

static void end_tag(void* context, const XML_Char* name) {
    (void)context;
    (void)name;
}

static void text(void* context, const XML_Char* bytes, int size) {
    (void)context;
    (void)bytes;
    (void)size;
}

/* Messages go out with write(2): no stdio in the floor. */
static int complain(const char* what, const char* detail) {
    const char* parts[] = {"xmltv_floor: ", what, detail, "\n"};
    for (int i = 0; i < 4; ++i) {
        if (write(2, parts[i], strlen(parts[i])) < 0) break;
    }
    return 0;
}

static int parse_block(XML_Parser parser, size_t size, int last) {
    if (XML_ParseBuffer(parser, (int)size, last) == XML_STATUS_OK) return 1;
    return complain("not well-formed: ", XML_ErrorString(XML_GetErrorCode(parser)));
}

/* Reads the file as it is into expat's buffer, block by block; `first` holds
 * its first `first_size` bytes, already read. */
static int parse_plain(XML_Parser parser, int file, size_t first_size) {
    void* buffer = XML_GetBuffer(parser, kBlock);
    if (!buffer) return complain("out of memory", "");
    memcpy(buffer, input, first_size);
    if (!parse_block(parser, first_size, 0)) return 0;
    for (;;) {
        buffer = XML_GetBuffer(parser, kBlock);
        if (!buffer) return complain("out of memory", "");
        const ssize_t got = read(file, buffer, kBlock);
        if (got < 0) return complain("cannot read the input", "");
        if (!parse_block(parser, (size_t)got, got == 0)) return 0;
        if (got == 0) return 1;
    }
}

/* Inflates the gzip stream into expat's buffer, 64 KiB at a time. */
static int parse_gzipped(XML_Parser parser, int file, size_t first_size) {
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) return complain("cannot start zlib", "");
    stream.next_in = input;
    stream.avail_in = (uInt)first_size;
    int ended = 0; /* the last member's end marker was seen */
    int full = 0;  /* the last inflate filled its output: more may be pending without new input */
    for (;;) {
        if (stream.avail_in == 0 && !full) {
            const ssize_t got = read(file, input, kBlock);
            if (got < 0) return complain("cannot read the input", "");
            if (got == 0) break;
            stream.next_in = input;
            stream.avail_in = (uInt)got;
        }
        if (ended) {
            inflateReset(&stream);
            ended = 0;
        }
        void* buffer = XML_GetBuffer(parser, kBlock);
        if (!buffer) return complain("out of memory", "");
        stream.next_out = buffer;
        stream.avail_out = kBlock;
        const int status = inflate(&stream, Z_NO_FLUSH);
        full = stream.avail_out == 0;
        if (status == Z_STREAM_END) {
            ended = 1;
            full = 0;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            return complain("gzip stream damaged: ", stream.msg ? stream.msg : "");
        }
        if (!parse_block(parser, kBlock - stream.avail_out, 0)) return 0;
    }
    inflateEnd(&stream);
    if (!ended) return complain("gzip stream cut short", "");
    return parse_block(parser, 0, 1);
}

static int write_bytes(const char* path, unsigned long long size) {
    static const unsigned char zeros[kBlock];
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) return 0;
    while (size > 0) {
        const size_t block = size < kBlock ? (size_t)size : kBlock;
        if (write(file, zeros, block) != (ssize_t)block) {
            close(file);
            return 0;
        }
        size -= block;
    }
    return close(file) == 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        complain("usage: xmltv_floor INPUT OUTPUT BYTES", "");
        return 1;
    }
    const int file = open(argv[1], O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        complain("cannot open ", argv[1]);
        return 1;
    }
    XML_Parser parser = XML_ParserCreate(NULL);
    if (!parser) return 1;
    XML_SetElementHandler(parser, start_tag, end_tag);
    XML_SetCharacterDataHandler(parser, text);

    /* The first block, whole or up to the end of a short file, tells gzip from plain. */
    size_t first_size = 0;
    ssize_t got;
    while (first_size < kBlock && (got = read(file, input + first_size, kBlock - first_size)) > 0) {
        first_size += (size_t)got;
    }
    const int gzipped = first_size >= 2 && input[0] == 0x1F && input[1] == 0x8B;
    const int parsed = gzipped ? parse_gzipped(parser, file, first_size) : parse_plain(parser, file, first_size);
    XML_ParserFree(parser);
    close(file);
    if (!parsed) return 1;
    if (!write_bytes(argv[2], strtoull(argv[3], NULL, 10))) {
        complain("cannot write ", argv[2]);
        return 1;
    }
    return 0;
}
