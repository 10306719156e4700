/*
 * Lists the folders devbench shares below the application-data root, makes any that are missing
 * and returns the first one whose owner, rights or link status another user could use to change or
 * redirect what is written there. SharedFolders fixes the order, CheckSharedFolders walks it with
 * a probe and MayUseSharedFolder judges each standing. GuardSharedFolders runs that check only in
 * an elevated process, with the real root and probe.
 */
#include "core/shared_folders.h"

#include "core/translator.h"
#include "platform/folders.h"
#include "platform/privileges.h"

namespace devbench {

std::vector<SharedFolder> SharedFolders(const std::filesystem::path& root) {
  const std::filesystem::path tarnvale = root / "tarnvale";
  const std::filesystem::path temp = root / "temp";
  return {{tarnvale},
          {tarnvale / "sdk"},
          {tarnvale / "sdk" / "log"},
          {temp, false},
          {temp / "tarnvale"}};
}

bool MayUseSharedFolder(const platform::Standing& standing, bool own) {
  if (standing.link || standing.owner == platform::Standing::Owner::kOther ||
      standing.others.replace) {
    return false;
  }
  // Example: temp, whose own is false, passes with others.add set, while tarnvale/sdk with
  // others.add set is refused.
  return !own || !standing.others.add;
}

std::optional<std::filesystem::path> CheckSharedFolders(const std::filesystem::path& root,
                                                        const StandingProbe& probe) {
  for (const SharedFolder& folder : SharedFolders(root)) {
    std::optional<platform::Standing> standing = probe(folder.path);
    if (!standing) {
      // Made by us; made by somebody else first is what the probe that follows sees.
      platform::MakeSharedFolder(folder.path);
      standing = probe(folder.path);
    }
    // A folder the probe still cannot see after being made is not refused.
    if (standing && !MayUseSharedFolder(*standing, folder.own)) return folder.path;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> GuardSharedFolders() {
  if (!platform::RunsElevated()) return std::nullopt;
  return CheckSharedFolders(platform::CommonAppDataFolder(), platform::ProbeStanding);
}

std::string RefusedSharedFolderText(const std::filesystem::path& folder) {
  return FormatText(Tr("文件夹%s由其他用户创建，或其他用户可以修改其中的文件，以管理员权限运行的"
                       "devbench不使用它。请删除该文件夹后再试，devbench会重新创建它。"),
                    {folder.string()});
}

}  // namespace devbench
