#pragma once

#include <filesystem>

namespace devbench::test {

// Whether accounts other than the owner, SYSTEM and the administrators may get at `path` at all,
// as the system reports it: on Linux by the group and other bits of its mode; on Windows by an
// allowed entry of its access list (read back with GetNamedSecurityInfoW) for any other account.
// Wine keeps rights as Linux mode bits and reads them back as such an access list.
bool OthersHaveAccess(const std::filesystem::path& path);

// Lets every account change `path`, as the default rights of a folder somebody else made might:
// mode 0777 on Linux, full control for Everyone on Windows (which Wine keeps as 0777).
void LetEveryoneChange(const std::filesystem::path& path);

}  // namespace devbench::test
