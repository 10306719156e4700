#pragma once

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace devbench::platform {

// Gives `staged`, a copy of `source` about to be renamed over `replaced` in the installation, the
// permissions the installed file should have: those of the file it replaces; for a new file,
// readable by everyone and runnable where `source` is, within the user's umask. Nothing to do
// where files carry no permission bits (Windows).
std::error_code SetInstalledFileMode(const std::filesystem::path& staged,
                                     const std::filesystem::path& source,
                                     const std::filesystem::path& replaced);

// Makes a file that an archive recorded as a program runnable, within the user's umask.
std::error_code MarkRunnable(const std::filesystem::path& file);

// Writes the data of the files through to the disk, so that a manifest saved after this never
// names bytes that a power cut could still take. One call per batch of copied files.
std::error_code FlushFiles(const std::vector<std::filesystem::path>& files);

// Asks the system to start writing the data of an open, flushed file to the disk and returns at
// once. Downloaded files are given to it as they complete: on Linux FlushFiles writes out the
// whole file system, the download folder with it, and then finds that part done.
void StartWritingOut(std::FILE* file);

}  // namespace devbench::platform
