#include "util/folders.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/path_text.h"

namespace devbench {

namespace fs = std::filesystem;

void CreateParentFolders(const fs::path& file) {
  std::string text = file.generic_string();
  std::replace(text.begin(), text.end(), '\\', '/');
  const fs::path normal = platform::PathFromUtf8(text).lexically_normal();
  // lexically_normal keeps a trailing separator as an empty last component ("a/b/"), so the
  // parent of a folder path is the folder itself.
  const fs::path folder = normal.parent_path();
  if (folder.empty()) return;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
}

int DeleteFolderContents(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return -1;
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    const fs::path entry = it->path();
    std::error_code ignored;
    // symlink_status looks at the entry itself: a link to a folder is not a folder here.
    if (fs::symlink_status(entry, ignored).type() == fs::file_type::directory) {
      DeleteFolderContents(entry);
    }
    fs::remove(entry, ignored);
  }
  return 0;
}

}  // namespace devbench
