/*
 * Holds the fixed tables that tie the main window's tool buttons, version labels and description
 * controls to install-relative paths and topics, and turns those Windows-style suffixes into real
 * paths. The tables are constexpr arrays of string_views over literals, so the spans handed out
 * stay valid for the whole run. Callers join each suffix to the folder its ToolBase names with
 * ToolPath.
 */
#include "ui/tool_table.h"

#include <algorithm>
#include <array>

#include "platform/path_text.h"

namespace devbench {

namespace {

using enum StartMethod;
using enum ToolBase;

// Shared by both protection-tool buttons; their enabledWhen entries differ, so each button is
// enabled by its own executable.
constexpr std::string_view kStartup = "\\Tool\\KavrinProtect\\KavrinProtectorStartup.bat";

// The two protection-tool buttons start the same batch file hidden and name the executable it
// should run; whether they work depends on that executable, not on the batch file.
constexpr std::array<ToolButton, 10> kButtons = {{
    {"btn_start_net_tool", kStartup, "\\Tool\\KavrinProtect\\bin\\kavrinprotector.exe",
     "kavrinprotector.exe", kProgram, kInstallPath},
    {"btn_start_net_tool_qd", kStartup, "\\Tool\\KavrinProtect\\bin\\QDProtector.exe",
     "QDProtector.exe", kProgram, kInstallPath},
    {"btn_start_net_tool_doc", "\\Tool\\KavrinProtect\\help\\", "\\Tool\\KavrinProtect\\help\\", "",
     kOpen, kInstallPath},
    {"btn_start_developer_management_tool", "\\Tool\\LicMgr\\vendorconsole.exe",
     "\\Tool\\LicMgr\\vendorconsole.exe", "", kProgram, kInstallPath},
    {"btn_start_api_help_tool", "\\Tool\\AssistTool\\vqapihelptool.exe",
     "\\Tool\\AssistTool\\vqapihelptool.exe", "", kProgram, kInstallPath},
    {"btn_start_api_doc", "\\Doc\\TarnvaleAPIDocument.chm", "\\Doc\\TarnvaleAPIDocument.chm", "",
     kOpen, kInstallPath},
    {"btn_open_api_dir", "\\API\\", "\\API\\", "", kFileManager, kInstallPath},
    {"btn_open_doc_dir", "\\Doc\\", "\\Doc\\", "", kOpen, kInstallPath},
    {"btn_open_kavrin_vq_dir", "\\Service\\", "\\Service\\", "", kFileManager, kInstallPath},
    {"btn_start_kavrin_user_tool", "\\Tools\\vqclient.exe", "\\Tools\\vqclient.exe", "", kProgram,
     kVqInstallDir},
}};

// The API library's suffix really has a doubled separator; it is kept as it is.
constexpr std::array<ToolVersion, 5> kVersions = {{
    {"txt_net_tool_version", "\\Tool\\KavrinProtect\\bin\\kavrinprotector.exe"},
    {"txt_dev_tool_version", "\\Tool\\LicMgr\\vendorconsole.exe"},
    {"txt_api_help_tool_version", "\\Tool\\AssistTool\\vqapihelptool.exe"},
    {"txt_api_version", "\\API\\\\C\\dll\\x86\\libq2r.dll"},
    {"txt_kavrin_vq_version", "\\Service\\tarn_vale_installer_pub.exe"},
}};

// A topic fits DescriptionName: "api" with language 1 names "rtf:rtf_api_en".
constexpr std::array<ToolDescription, 7> kDescriptions = {{
    {"edit_net_description", "net_ProtectTool"},
    {"edit_dvlg_tool_description", "developer_tool"},
    {"edit_api_tool_description", "api_help_tool"},
    {"edit_api_description", "api"},
    {"edit_doc_description", "doc"},
    {"edit_kavrin_vq_description", "vq"},
    {"richedit_check_update_sdkversion", "update"},
}};

}  // namespace

// Each span views a namespace-scope array, so it never dangles.
std::span<const ToolButton> ToolButtons() { return kButtons; }
std::span<const ToolVersion> ToolVersions() { return kVersions; }
std::span<const ToolDescription> ToolDescriptions() { return kDescriptions; }

std::filesystem::path ToolPath(const std::string& base, std::string_view suffix) {
  if (base.empty()) return {};
  std::string text = base;
  text += suffix;
  // Backslashes become slashes so the suffixes work where "\" is an ordinary character: base
  // "/opt/db" with suffix "\API\" gives "/opt/db/API/".
  std::replace(text.begin(), text.end(), '\\', '/');
  return platform::PathFromUtf8(text);
}

}  // namespace devbench
