/*
 * Helpers for the simulator's state files: one writes content to a temporary file beside the
 * target, flushes and fsyncs it, closes it, then renames it over the target; the other reads a
 * whole file into a string. Both return false with a readable message in error when they fail.
 */
#include "tools/vendor-sim/state_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace devbench::sim {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                         std::string& error) {
  // The process id in the temporary name keeps two simulator processes that write the same path
  // from sharing one temporary file.
  const std::filesystem::path temp = path.string() + ".tmp" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temp.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size() &&
                       std::fflush(file) == 0 && ::fsync(fileno(file)) == 0;
  const bool closed = std::fclose(file) == 0;
  // The rename is reached only after a complete write, flush, fsync and close, so on failure path
  // keeps its old content and the temporary is removed.
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot open " + path.string();
    return false;
  }
  std::ostringstream out;
  out << in.rdbuf();
  content = out.str();
  return true;
}

}  // namespace devbench::sim
