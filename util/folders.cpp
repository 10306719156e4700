#include "util/folders.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "platform/links.h"
#include "platform/path_text.h"

namespace devbench {

namespace fs = std::filesystem;

namespace {

// The folder that `file` goes into, as CreateParentFolders reads it; empty when there is none.
fs::path ParentFolder(const fs::path& file) {
  std::string text = file.generic_string();
  std::replace(text.begin(), text.end(), '\\', '/');
  const fs::path normal = platform::PathFromUtf8(text).lexically_normal();
  // lexically_normal keeps a trailing separator as an empty last component ("a/b/"), so the
  // parent of a folder path is the folder itself.
  return normal.parent_path();
}

}  // namespace

void CreateParentFolders(const fs::path& file) { FolderMaker().MakeParentOf(file); }

void FolderMaker::MakeParentOf(const fs::path& file) {
  const fs::path folder = ParentFolder(file);
  if (folder.empty() || made_.contains(folder.native())) return;
  std::error_code error;
  fs::create_directories(folder, error);
  // One that could not be made is tried again for the next file; this one's write fails.
  if (!error) made_.insert(folder.native());
}

std::error_code RemoveTree(const fs::path& path) {
  if (platform::IsLink(path)) return platform::RemoveLink(path);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (status.type() == fs::file_type::not_found) return {};
  if (status.type() == fs::file_type::directory) error = DeleteFolderContents(path);
  std::error_code removeError;
  fs::remove(path, removeError);
  return error ? error : removeError;
}

std::error_code DeleteFolderContents(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return error;
  std::error_code first;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (const std::error_code entryError = RemoveTree(it->path()); entryError && !first) {
      first = entryError;
    }
  }
  return first ? first : error;
}

}  // namespace devbench
