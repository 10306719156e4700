#pragma once

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

inline constexpr const char* kManifestFileName = "all_file_json.json";

// The installed manifest into context.files, every entry marked local only. Nothing is read when
// no SDK was installed through us yet: then every file of the new build counts as new.
ResultCode ReadLocalManifest(const UpdateEnvironment& env, UpdateContext& context);

// The entries of the installed manifest in `installFolder`, marked local only, their paths not yet
// composed. On failure `failText` says why, translated.
ResultCode ReadInstalledEntries(const std::filesystem::path& installFolder,
                                std::vector<FileEntry>& entries, std::string& failText);

// The new manifest (context.dataJson) into context.cloudFiles, every entry marked new.
ResultCode ReadCloudManifest(const UpdateEnvironment& env, UpdateContext& context);

// Stores the new manifest in the installation folder and records the installed version.
ResultCode SaveLocalManifest(const UpdateEnvironment& env, UpdateContext& context);

// After a hand-over to the updater failed: stores the installed manifest again without `self`
// (this program's executable, which was never replaced) and has the build offered again, so the
// next update fetches the executable and hands over anew.
ResultCode ForgetUninstalledSelf(const UpdateEnvironment& env, UpdateContext& context,
                                 const FileEntry& self);

}  // namespace devbench
