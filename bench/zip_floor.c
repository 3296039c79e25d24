/* The floor of `skedmill-xmltv to-xmltv` and `check`: a static C program that
 * does only what reading a jtv.zip cannot avoid. It opens the zip with
 * minizip's unzip API, inflates every entry (each guide's .ndx and .pdt) in
 * 64 KiB pieces into one buffer that is overwritten as it goes, and then
 * writes BYTES bytes to OUTPUT in 64 KiB blocks: the size of the XMLTV
 * document to-xmltv made from the same zip, or 0 for the floor of check
 * (inflating only; OUTPUT is then not opened). It prints nothing on
 * standard output.
 *   zip_floor ZIP OUTPUT BYTES
 * Exits 0, or 1 (with a message on standard error) when the zip cannot be
 * opened, an entry cannot be inflated (a bad CRC included), or the output
 * cannot be written. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <minizip/unzip.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 64 * 1024 };
static unsigned char block[kBlock];

/* Messages go out with write(2): no stdio in the floor. */
static int complain(const char* what, const char* detail) {
    const char* parts[] = {"zip_floor: ", what, detail, "\n"};
    for (int i = 0; i < 4; ++i) {
        if (write(2, parts[i], strlen(parts[i])) < 0) break;
    }
    return 0;
}

/* Inflates the entry the zip is at to its end; unzCloseCurrentFile checks
 * its CRC once all of it is read. */
static int inflate_entry(unzFile zip, const char* path) {
    if (unzOpenCurrentFile(zip) != UNZ_OK) return complain("cannot open an entry of ", path);
    int read;
    while ((read = unzReadCurrentFile(zip, block, kBlock)) > 0) {
    }
    if (unzCloseCurrentFile(zip) != UNZ_OK || read < 0) return complain("cannot inflate an entry of ", path);
    return 1;
}

static int inflate_all(const char* path) {
    unzFile zip = unzOpen64(path);
    if (!zip) return complain("cannot open ", path);
    int status = unzGoToFirstFile(zip);
    int ok = status == UNZ_OK;
    while (ok && status == UNZ_OK) {
        ok = inflate_entry(zip, path);
        status = unzGoToNextFile(zip);
    }
    if (ok && status != UNZ_END_OF_LIST_OF_FILE) ok = complain("cannot list the entries of ", path);
    unzClose(zip);
    return ok;
}

static int write_bytes(const char* path, unsigned long long bytes) {
    if (bytes == 0) return 1;
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file < 0) return complain("cannot create ", path);
    memset(block, 'x', kBlock);
    int ok = 1;
    while (ok && bytes > 0) {
        size_t size = bytes < kBlock ? (size_t)bytes : kBlock;
        ok = write(file, block, size) == (ssize_t)size;
        bytes -= size;
    }
    if (close(file) != 0) ok = 0;
    return ok ? 1 : complain("cannot write ", path);
}

int main(int argc, char** argv) {
    if (argc != 4) {
        complain("usage: zip_floor ZIP OUTPUT BYTES", "");
        return 1;
    }
    unsigned long long bytes = strtoull(argv[3], NULL, 10);
    return inflate_all(argv[1]) && write_bytes(argv[2], bytes) ? 0 : 1;
}
