#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

namespace devbench::platform {

// Writes `staged`, a new file about to be renamed over an installed file, with the bytes of
// `source`, handing each block to `written` once it is written (the caller digests them, so
// what is checked is exactly what the file holds), and closes it. An old file of that name is
// replaced. Its permissions are those the installed file should have: of `replaced`, the installed
// file it replaces; for a new file (an empty `replaced`), readable by everyone and runnable where
// `source` is, within the user's umask (Windows files carry no permission bits: the folder's access
// list applies). Where the system flushes file by file (Windows) it is written through before it is
// closed, so FlushFiles finds nothing left; elsewhere its writing out is begun before it is
// closed, so FlushFiles finds little left. The system's reason when it could not be written;
// `staged` may then hold part of the bytes.
using WrittenBlock = std::function<void(const char* data, std::size_t size)>;
std::error_code WriteInstalledCopy(const std::filesystem::path& source,
                                   const std::filesystem::path& staged,
                                   const std::filesystem::path& replaced,
                                   const WrittenBlock& written);

// Renames `from` over `to`, a file of the same folder, replacing a file of that name in one step.
// One call to the system: std::filesystem::rename on Windows first looks `to` up, a name lookup
// per file that a step over thousands of files pays for nothing. The system's reason, or none.
std::error_code MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes a file that an archive recorded as a program runnable, within the user's umask.
std::error_code MarkRunnable(const std::filesystem::path& file);

// Writes the data of the files WriteInstalledCopy made through to the disk, so that a manifest
// saved after this never names bytes that a power cut could still take. One call per batch of
// copied files.
std::error_code FlushFiles(const std::vector<std::filesystem::path>& files);

// Asks the system to start writing the data of an open, flushed file to the disk and returns at
// once. Downloaded and unpacked files are given to it as they complete: on Linux FlushFiles
// writes out the whole file system, the download folder with it, and then finds that part done.
void StartWritingOut(std::FILE* file);

}  // namespace devbench::platform
