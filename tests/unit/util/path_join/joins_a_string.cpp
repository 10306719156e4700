// Must not compile with the engine's join guard: a folder joined with a std::string.
#include <filesystem>
#include <string>

namespace devbench {

std::filesystem::path Join(const std::filesystem::path& folder, const std::string& name) {
  return folder / name;
}

}  // namespace devbench
