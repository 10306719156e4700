#include "platform/win32/private_security.h"

#include <aclapi.h>
#include <sddl.h>

#include <string>

#include "platform/win32/unique_handle.h"

namespace devbench::platform {
namespace {

// The current user's SID as text ("S-1-5-21-..."), empty when it cannot be had.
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
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return {};
  }
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

}  // namespace

PrivateSecurity::PrivateSecurity() {
  const std::wstring user = CurrentUserSid();
  if (user.empty()) return;
  // "P": protected, nothing inherited; full access for the user, SYSTEM (SY) and the
  // administrators (BA) alone.
  const std::wstring sddl = L"D:P(A;;FA;;;" + user + L")(A;;FA;;;SY)(A;;FA;;;BA)";
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

PrivateSecurity::~PrivateSecurity() {
  if (descriptor_) LocalFree(descriptor_);
}

DWORD PrivateSecurity::ApplyTo(const wchar_t* file) const {
  if (!descriptor_) return ERROR_INVALID_SECURITY_DESCR;
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(descriptor_, &present, &dacl, &defaulted)) return GetLastError();
  return SetNamedSecurityInfoW(const_cast<wchar_t*>(file), SE_FILE_OBJECT,
                               DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                               nullptr, nullptr, dacl, nullptr);
}

}  // namespace devbench::platform
