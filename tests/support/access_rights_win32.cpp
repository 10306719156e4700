/*
 * Reads a file's owner and access list to judge whether any allow entry reaches an account beyond
 * the owner, SYSTEM and the administrators, and replaces a file's list with one parsed from a
 * fixed descriptor string.
 */
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include "tests/support/access_rights.h"

namespace devbench::test {
namespace {

// Whether `sid` is the owner of the file, SYSTEM or the administrators.
bool Privileged(PSID sid, PSID owner) {
  if (owner != nullptr && EqualSid(sid, owner)) return true;
  return IsWellKnownSid(sid, WinLocalSystemSid) || IsWellKnownSid(sid, WinBuiltinAdministratorsSid);
}

}  // namespace

bool OthersHaveAccess(const std::filesystem::path& path) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT,
                            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                            &dacl, nullptr, &descriptor) != ERROR_SUCCESS) {
    // A descriptor that cannot be read counts as open to others.
    return true;
  }
  bool others = dacl == nullptr;  // no list at all lets everybody in
  for (DWORD i = 0; dacl != nullptr && i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    // Deny entries and other entry types are skipped; only an allow entry granting some right to
    // an unprivileged account counts.
    if (!GetAce(dacl, i, &ace) ||
        static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) {
      continue;
    }
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    if (allowed->Mask != 0 && !Privileged(&allowed->SidStart, owner)) others = true;
  }
  LocalFree(descriptor);
  return others;
}

void LetEveryoneChange(const std::filesystem::path& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    // A failed parse leaves the rights unchanged, with no report.
    return;
  }
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted)) {
    // The protected flag keeps entries inherited from parent folders out, so this list alone
    // decides access.
    SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, dacl, nullptr);
  }
  // The list points into the descriptor, so the descriptor is freed only after
  // SetNamedSecurityInfoW has used it.
  LocalFree(descriptor);
}

}  // namespace devbench::test
