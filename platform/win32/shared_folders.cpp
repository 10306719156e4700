#include "platform/shared_folders.h"

#include <windows.h>

#include <aclapi.h>

#include <string>
#include <vector>

#include "platform/win32/private_security.h"
#include "platform/win32/reparse_point.h"

namespace devbench::platform {
namespace {

// The system's accounts: SYSTEM, the administrators, and TrustedInstaller, which owns what
// Windows itself installs.
constexpr const wchar_t* kSystemAccounts[] = {
    L"S-1-5-18", L"S-1-5-32-544",
    L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464"};
// CREATOR OWNER: an entry for it only passes on to what is made in the folder, to its maker.
constexpr const wchar_t* kCreatorOwner = L"S-1-3-0";

bool SystemAccount(const std::wstring& sid) {
  for (const wchar_t* account : kSystemAccounts) {
    if (sid == account) return true;
  }
  return false;
}

// The rights an allowed entry gives, with the generic ones spelled out as a file system takes
// them.
Standing::Rights EntryRights(ACCESS_MASK mask) {
  GENERIC_MAPPING mapping = {FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                             FILE_ALL_ACCESS};
  MapGenericMask(&mask, &mapping);
  // FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY are FILE_WRITE_DATA and FILE_APPEND_DATA of a file.
  constexpr ACCESS_MASK kAdd = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_WRITE_EA;
  constexpr ACCESS_MASK kReplace = DELETE | FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER;
  return {(mask & kAdd) != 0, (mask & kReplace) != 0};
}

void Grant(Standing::Rights& to, const Standing::Rights& rights) {
  to.add = to.add || rights.add;
  to.replace = to.replace || rights.replace;
}

// What the allowed entries of `dacl` let the user and the other accounts do.
void JudgeEntries(const ACL* dacl, const std::wstring& user, Standing& standing) {
  if (dacl == nullptr) {  // no list at all lets everybody do everything
    standing.user = standing.others = {true, true};
    return;
  }
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(const_cast<ACL*>(dacl), i, &ace) ||
        static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    const std::wstring sid = SidText(&allowed->SidStart);
    if (SystemAccount(sid) || sid == kCreatorOwner) continue;
    Grant(sid == user ? standing.user : standing.others, EntryRights(allowed->Mask));
  }
}

}  // namespace

std::error_code MakeSharedFolder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (std::filesystem::path at = folder; !at.empty(); at = at.parent_path()) {
    if (GetFileAttributesW(at.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  SharedFolderSecurity security;
  if (!missing.empty() && !security.valid())
    return {static_cast<int>(GetLastError()), std::system_category()};
  for (auto at = missing.rbegin(); at != missing.rend(); ++at) {
    if (!CreateDirectoryW(at->c_str(), security.attributes()) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return {static_cast<int>(GetLastError()), std::system_category()};
    }
  }
  return {};
}

std::optional<Standing> ProbeStanding(const std::filesystem::path& path) {
  Standing standing;
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return std::nullopt;
  }
  // A link leads elsewhere; what cannot be looked at cannot be vouched for.
  if (attributes == INVALID_FILE_ATTRIBUTES || IsLinkAttributes(attributes)) {
    standing.link = true;
    return standing;
  }
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    standing.user = standing.others = {true, true};
    return standing;
  }
  const std::wstring user = CurrentUserSid();
  const std::wstring ownerSid = SidText(owner);
  if (SystemAccount(ownerSid)) {
    standing.owner = Standing::Owner::kSystem;
  } else if (!user.empty() && ownerSid == user) {
    // An owner may always change the rights, and with them everything else.
    standing.owner = Standing::Owner::kUser;
    standing.user = {true, true};
  }
  JudgeEntries(dacl, user, standing);
  LocalFree(descriptor);
  return standing;
}

}  // namespace devbench::platform
