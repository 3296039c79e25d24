// Preloaded into the program by an end-to-end test (Linux, a dynamically
// linked program): close() of the file whose name ends in the value of
// SKEDMILL_FAIL_CLOSE closes it, then reports EIO, as a network file system
// does when data written earlier could not be stored. Every other call is
// passed on unchanged; the program itself is not changed at all.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool names_the_failing_file(int descriptor) {
    const char* failing = std::getenv("SKEDMILL_FAIL_CLOSE");
    if (!failing || !*failing) return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    char target[4096];
    const ssize_t length = readlink(link, target, sizeof target - 1);
    if (length <= 0) return false;
    target[length] = '\0';
    const char* base = std::strrchr(target, '/');
    return base && std::strcmp(base + 1, failing) == 0;
}

}  // namespace

extern "C" int close(int descriptor) {
    using Close = int (*)(int);
    static const Close next_close = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const bool fail = names_the_failing_file(descriptor);
    const int result = next_close(descriptor);
    if (!fail) return result;
    errno = EIO;
    return -1;
}
