#pragma once

#include <windows.h>

#include <string>

namespace devbench::platform {

// A security descriptor with a protected access list for what we create: it takes nothing over
// from the folder it is made in (under ProgramData every user may read what the folder passes
// on, and add files and folders and own them).
class OwnSecurity {
 public:
  OwnSecurity(const OwnSecurity&) = delete;
  OwnSecurity& operator=(const OwnSecurity&) = delete;

  // False when the descriptor could not be made; GetLastError says why.
  bool valid() const { return descriptor_ != nullptr; }
  // For CreateFileW and CreateDirectoryW.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  // Puts the access list on an existing file or folder. A Windows error code, 0 on success.
  DWORD ApplyTo(const wchar_t* file) const;

 protected:
  // `entries`: the access list's entries in SDDL, after "D:P" (protected).
  explicit OwnSecurity(const std::wstring& entries);
  ~OwnSecurity();

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// What mode 0600 is on Linux: a file that only the current user, SYSTEM and the administrators
// may get at.
class PrivateSecurity : public OwnSecurity {
 public:
  PrivateSecurity();
};

// A folder devbench shares between its programs and the users of the machine: SYSTEM, the
// administrators and the current user (who makes it, and whose programs without elevation write
// config.ini and the log there) have full control, every other user may read; what is made in it
// takes the same.
class SharedFolderSecurity : public OwnSecurity {
 public:
  SharedFolderSecurity();
};

// A SID as text ("S-1-5-21-..."), empty when it cannot be had.
std::wstring SidText(PSID sid);
// The current user's SID as text, empty when it cannot be had.
std::wstring CurrentUserSid();

}  // namespace devbench::platform
