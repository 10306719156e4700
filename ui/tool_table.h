#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace devbench {

// How a tool button starts its target.
enum class StartMethod {
  kProgram,      // run the target with the parameters
  kOpen,         // hand the document or folder to the desktop
  kFileManager,  // show the folder in the file manager
};

// Where a button's paths start.
enum class ToolBase { kInstallPath, kVqInstallDir };

// One of the ten tool buttons of the main window. The paths are suffixes written the way the
// installation lays them out (Windows separators); ToolPath joins them to a folder.
struct ToolButton {
  std::string_view name;
  std::string_view target;
  std::string_view enabledWhen;  // the file or folder that must exist for the button to work
  std::string_view params;
  StartMethod method;
  ToolBase base;
};

// A version text of a tool page and the file it is read from.
struct ToolVersion {
  std::string_view control;
  std::string_view file;
};

// A description control and its topic in the rich-text documents.
struct ToolDescription {
  std::string_view control;
  std::string_view topic;
};

std::span<const ToolButton> ToolButtons();
std::span<const ToolVersion> ToolVersions();
std::span<const ToolDescription> ToolDescriptions();

// `base` + `suffix` as text, with no separator added or removed (a base ending in a separator
// gives a doubled one, which the file system reads as one); "\" counts as a separator. An empty
// base (nothing configured) gives an empty path rather than one under the root folder.
std::filesystem::path ToolPath(const std::string& base, std::string_view suffix);

}  // namespace devbench
