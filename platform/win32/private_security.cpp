#include "platform/win32/private_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace devbench::platform {

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  std::wstring result = text;
  LocalFree(text);
  return result;
}

std::wstring CurrentUserSid() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::string buffer(size, '\0');
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

OwnSecurity::OwnSecurity(const std::wstring& entries) {
  if (entries.empty()) return;
  // "P": protected, nothing inherited.
  const std::wstring sddl = L"D:P" + entries;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

OwnSecurity::~OwnSecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

DWORD OwnSecurity::ApplyTo(const wchar_t* file) const {
  if (!descriptor_) return ERROR_INVALID_SECURITY_DESCR;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted)) return GetLastError();
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(file), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, dacl, nullptr);
}

namespace {

// The entries below, for the current user; none (no descriptor) when the user is unknown.
std::wstring ForCurrentUser(const std::wstring& before, const std::wstring& after) {
  const std::wstring user = CurrentUserSid();
  return user.empty() ? std::wstring() : before + user + after;
}

}  // namespace

// Full access for the user, SYSTEM (SY) and the administrators (BA) alone.
PrivateSecurity::PrivateSecurity()
    : OwnSecurity(ForCurrentUser(L"(A;;FA;;;", L")(A;;FA;;;SY)(A;;FA;;;BA)")) {}

// The same three with full control of the folder and everything made in it (OICI), and the users
// (BU) with read and execute (FRFX).
SharedFolderSecurity::SharedFolderSecurity()
    : OwnSecurity(ForCurrentUser(L"(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;FA;;;",
                                 L")(A;OICI;FRFX;;;BU)")) {}

}  // namespace devbench::platform
