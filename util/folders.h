#pragma once

#include <filesystem>

namespace devbench {

// Makes sure the folder that `file` goes into exists, creating every missing folder on the way.
// "/" and "\" both separate components; "." and ".." are resolved lexically first, so "a/../b/f"
// creates only "b". A path that ends with a separator names a folder, and that whole folder is
// created. Letter case is kept as given. Failures are silent: the write that follows reports them.
void CreateParentFolders(const std::filesystem::path& file);

// Removes every file and sub-folder inside `folder` and keeps the folder itself. An entry that
// cannot be removed (and the folders holding it) stays; the rest goes on. Symbolic links inside
// are removed as links and never followed, so nothing outside `folder` is touched.
// 0, or -1 when `folder` cannot be listed.
int DeleteFolderContents(const std::filesystem::path& folder);

}  // namespace devbench
