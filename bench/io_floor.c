/* The I/O floor of one conversion: a static C program that does only the
 * run's file I/O and prints two lines. It reads each input file whole in
 * 64 KiB blocks, then creates (or truncates) each output file and writes the
 * given number of bytes into it in 64 KiB blocks, all through one 64 KiB
 * buffer, so it touches no more fresh memory than that buffer. A conversion
 * has to do at least this much, so it is timed against it.
 *   io_floor [-r INPUT]... [-w OUTPUT BYTES]...
 * Exits 0, or 1 (with a message on standard error) when a file cannot be
 * read or written. */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { kBlock = 64 * 1024 };
static unsigned char buffer[kBlock];

static int read_whole(const char* path) {
    const int file = open(path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    ssize_t got;
    while ((got = read(file, buffer, kBlock)) > 0) {
    }
    close(file);
    return got == 0;
}

static int write_bytes(const char* path, unsigned long long size) {
    const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) return 0;
    while (size > 0) {
        const size_t block = size < kBlock ? (size_t)size : kBlock;
        if (write(file, buffer, block) != (ssize_t)block) {
            close(file);
            return 0;
        }
        size -= block;
    }
    return close(file) == 0;
}

/* Messages go out with write(2): no stdio in the floor. */
static int complain(const char* what, const char* path) {
    const char* parts[] = {"io_floor: ", what, path, "\n"};
    for (int i = 0; i < 4; ++i) {
        if (write(2, parts[i], strlen(parts[i])) < 0) break;
    }
    return 1;
}

static const char kBanner[] = "I/O floor: a static C program that reads and writes a run's bytes\r\n";
static const char kLast[] = "and exits\r\n";

int main(int argc, char** argv) {
    /* The inputs first, as a conversion needs them before it can write. */
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            if (!read_whole(argv[++i])) return complain("cannot read ", argv[i]);
        } else if (strcmp(argv[i], "-w") == 0 && i + 2 < argc) {
            i += 2;
        } else {
            return complain("usage: io_floor [-r INPUT]... [-w OUTPUT BYTES]...", "");
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-r") == 0) {
            ++i;
        } else {
            if (!write_bytes(argv[i + 1], strtoull(argv[i + 2], NULL, 10))) {
                return complain("cannot write ", argv[i + 1]);
            }
            i += 2;
        }
    }
    if (write(1, kBanner, sizeof kBanner - 1) < 0) return 1;
    if (write(1, kLast, sizeof kLast - 1) < 0) return 1;
    return 0;
}
