#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "update/update_context.h"
#include "update/update_environment.h"

namespace devbench {

// What an update would do, worked out without doing any of it.
struct UpdatePreview {
  std::vector<const FileEntry*> fetch;   // to be downloaded
  std::vector<const FileEntry*> cached;  // needed, and already whole in the download folder
  std::uint64_t cachedBytes = 0;
  std::vector<const FileEntry*> replace;  // changed files copied over the installed ones
  std::vector<const FileEntry*> add;      // new files
  std::vector<const FileEntry*> remove;   // installed files the new build no longer has
  std::vector<const FileEntry*> run;      // marked files run after the copy
  bool uninstaller = false;               // the installed build's uninstaller runs first
  bool setup = false;                     // the SDK setup runs with the developer identifier
  const FileEntry* handOver = nullptr;    // this program's new executable: the updater takes over
  std::string keptVersion;                // the installed build, kept to go back to; empty: none
};

// Runs the update's steps up to and including the download addresses (both manifests, the
// comparison, the difference upload) and says what the rest would do. Nothing is downloaded,
// copied, run or stored, beyond what a sign-in renewal stores. The entries point into `context`.
ResultCode PreviewUpdate(const UpdateEnvironment& env, UpdateContext& context,
                         UpdatePreview& preview);

// "path/name" as the manifest names the file.
std::string EntryText(const FileEntry& entry);

// The preview in a few translated lines: what is downloaded, replaced, added and removed, the
// programs that run, the hand-over, and which build is kept.
std::string PreviewSummaryText(const UpdatePreview& preview);

// The update check and, when it offers a build, the preview of updating to it (on a copy of the
// context, which the update itself then starts from afresh): the offer is shown with what
// accepting it would do. `summary` is the preview's summary, or why there is none (no
// installation folder chosen yet: the update asks for it, not the check). Sends
// CheckFinished once, after the preview; nothing else reaches env.window.
void CheckAndPreview(const UpdateEnvironment& env, UpdateContext& context, std::string& summary);

}  // namespace devbench
