#pragma once

#include <windows.h>

namespace devbench::platform {

// What mode 0600 is on Linux: a security descriptor whose access list lets only the current
// user, SYSTEM and the administrators at a file, and which takes nothing over from the folder
// (under ProgramData every user may read what the folder passes on).
class PrivateSecurity {
 public:
  PrivateSecurity();
  ~PrivateSecurity();
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // False when the descriptor could not be made; GetLastError says why.
  bool valid() const { return descriptor_ != nullptr; }
  // For CreateFileW.
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  // Puts the access list on an existing file. A Windows error code, 0 on success.
  DWORD ApplyTo(const wchar_t* file) const;

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace devbench::platform
