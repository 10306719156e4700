#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>

namespace devbench {

// Makes sure the folder that `file` goes into exists, creating every missing folder on the way.
// "/" and "\" both separate components; "." and ".." are resolved lexically first, so "a/../b/f"
// creates only "b". A path that ends with a separator names a folder, and that whole folder is
// created. Letter case is kept as given. Failures are silent: the write that follows reports them.
void CreateParentFolders(const std::filesystem::path& file);

// CreateParentFolders for a step that puts many files into few folders: each folder is made or
// found once, and not looked at again for the files that follow it there.
class FolderMaker {
 public:
  void MakeParentOf(const std::filesystem::path& file);
  // The step removed folders: the next file of each is looked at again.
  void Forget() { made_.clear(); }

 private:
  std::unordered_set<std::filesystem::path::string_type> made_;
};

// Removes `path` with everything below it. A link (on Windows any reparse point: a junction, a
// symbolic link) is removed as a link and never entered, `path` itself included, so nothing
// outside the tree is touched; see platform::IsLink. An entry that cannot be removed (and the
// folders holding it) stays; the rest goes on. The first failure, or none; a `path` that does not
// exist is no failure. Every tree the engine removes goes through here.
std::error_code RemoveTree(const std::filesystem::path& path);

// Removes every file and sub-folder inside `folder` as RemoveTree does and keeps the folder
// itself. The first failure, or none; a folder that cannot be listed (missing, or a file) is one.
std::error_code DeleteFolderContents(const std::filesystem::path& folder);

}  // namespace devbench
