// skedmill-xmltv, the bridge between XMLTV and jtv.zip. For now it only
// answers --version: its own version and those of the expat and zlib it is
// linked with, on stdout, exit 0. Anything else: a usage line on stderr, exit 1.
#include <cstdio>
#include <cstring>

#include <expat.h>
#include <minizip/zip.h>
#include <zlib.h>

int main(int argc, char** argv) {
  if (argc != 2 || std::strcmp(argv[1], "--version") != 0) {
    std::fputs("usage: skedmill-xmltv --version\n", stderr);
    return 1;
  }
  // Closing no archive is refused without touching a file: one real call
  // into minizip, so a build that lost the library cannot link.
  if (zipClose(nullptr, nullptr) != ZIP_PARAMERROR) {
    return 1;
  }
  const XML_Expat_Version expat = XML_ExpatVersionInfo();
  std::printf("skedmill-xmltv 1.0.0\nexpat %d.%d.%d\nzlib %s\n", expat.major, expat.minor, expat.micro,
              zlibVersion());
  return 0;
}
