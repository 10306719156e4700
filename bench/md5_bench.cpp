// Prints FileMd5Hex of the file named on the command line, for bench/md5.sh to time against
// openssl dgst -md5.
#include <cstdio>

#include "util/md5.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  const std::string digest = devbench::FileMd5Hex(argv[1]);
  if (digest.empty()) {
    std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
    return 1;
  }
  std::printf("%s\n", digest.c_str());
  return 0;
}
