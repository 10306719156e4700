#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_set>
#include <vector>

#include "util/folders.h"
#include "util/result_code.h"

namespace devbench {

enum class FileState : std::int32_t {
  Unchanged = 0,
  New = 1,        // only in the new manifest
  Changed = 2,    // in both, digests differ
  LocalOnly = 3,  // only in the installed manifest
};

// The live progress line of one file being downloaded.
struct FileProgress {
  std::uint64_t bytesWritten = 0;
  std::string displayText;   // path + "/" + name
  std::string progressText;  // the latest line, already translated
  int logRow = -1;           // the update-log row that shows it, -1 while there is none
  int total = 0;             // files to download in this update
  int done = 0;              // of those, finished before this one
};

// One file of a manifest.
struct FileEntry {
  std::int32_t kind = 0;  // 0 "common", 1 "private"
  std::string hash;
  std::string name;
  std::string path;  // the folder as the manifest wrote it, separators unchanged
  std::filesystem::path installPath;
  std::filesystem::path tempPath;
  FileProgress progress;
  std::string uri;
  // FileMd5Hex of tempPath, taken by the download once it had fetched the file whole; empty for
  // a file it did not fetch.
  std::string fetchedDigest;
  FileState state = FileState::New;
  bool op = false;      // run after installation
  bool isSelf = false;  // this program's own executable

  bool NeedsDownload() const { return state == FileState::New || state == FileState::Changed; }
};

// One update check and the update that may follow it. Texts meant for the user are stored
// translated.
struct UpdateContext {
  std::string chosenSdkVersion;
  ResultCode checkResult = ResultFailed;
  std::string checkFailText;
  std::string dataJson;  // the new manifest as the check answer's "data", styled
  std::string developerId;
  std::string sdkVersion;
  std::string changelog;
  std::string commonVersion;
  std::string privateVersion;
  ResultCode updateResult = ResultFailed;
  std::string updateFailText;
  std::vector<FileEntry> files;  // the installed manifest, then the merged list
  std::filesystem::path tempDir;
  std::vector<FileEntry> cloudFiles;
  std::string diffJson;
  std::string uriReply;
  std::string stepText;
  // Installed files a verification found damaged: a repair fetches them whatever the comparison
  // of the manifests says.
  std::vector<std::filesystem::path> damaged;
  // What a finished copy step stores in config.ini besides the version and the developer: a
  // rollback brings back the kept build's force_update, an offline import signs the developer out.
  std::int32_t forceUpdateAfter = 0;
  bool signOutAfter = false;
  // The copy step puts good copies of damaged files in place: the files it replaces are no build
  // worth keeping, and a copy stopped half-way is not undone (each placed file is a good one).
  bool repairsInstalledBuild = false;
  // The new build is the kept previous build, read from its folder: nothing comes from the cloud.
  bool fromKeptBuild = false;
  // The kept-build folder this run's copy step keeps the files it replaces in, set once that step
  // has begun; only then may a failure undo a copy.
  std::filesystem::path copyKeptFolder;
  bool CopyBegun() const { return !copyKeptFolder.empty(); }
  // The files of the installation, relative to it as the kept build's record names them, that
  // were there when this run's copy step began: it keeps each before it replaces it, and looks
  // at no other name to learn whether it is there.
  std::unordered_set<std::string> copyKeptFiles;
  // The folders the copy step put files into or kept files in.
  FolderMaker copyFolders;
  // Windows programs (uninstaller, marked files, setup) not run because Wine is not installed.
  int programsNotRun = 0;
};

}  // namespace devbench
