#include "util/product_version_text.h"

#include <optional>
#include <utility>

#include "platform/product_version.h"

namespace devbench {

std::string GetProductVersionText(const std::filesystem::path& executable) {
  std::optional<std::string> version = platform::ReadProductVersion(executable);
  // An empty stamp shows as unknown too: the tool pages never print a bare blank.
  if (!version || version->empty()) return "x.x.x.x";
  return *std::move(version);
}

}  // namespace devbench
