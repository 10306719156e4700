#pragma once

#include <cstdint>

namespace devbench {

// Every service request, worker step and task returns one of these; 0 is success. The numbers
// are shared with the vendor's tools and support staff, so they never change.
using ResultCode = std::int32_t;

inline constexpr ResultCode ResultOk = 0x0000;
inline constexpr ResultCode ResultHostUnresolved = 0x0200;
inline constexpr ResultCode ResultConnectFailed = 0x0201;
inline constexpr ResultCode ResultInvalidGrant = 0x0300;
inline constexpr ResultCode ResultDeveloperIdFailed = 0x0400;
inline constexpr ResultCode ResultDeveloperChanged = 0x0401;
inline constexpr ResultCode ResultNewVersion = 0x0500;
inline constexpr ResultCode ResultTokenInvalid = 0x0600;
inline constexpr ResultCode ResultAccessDenied = 0x0601;
inline constexpr ResultCode ResultManifestMissing = 0x0700;
inline constexpr ResultCode ResultManifestUnreadable = 0x0701;
inline constexpr ResultCode ResultManifestIncomplete = 0x0702;
inline constexpr ResultCode ResultCloudManifestInvalid = 0x0703;
inline constexpr ResultCode ResultDownloadFailed = 0x0801;
inline constexpr ResultCode ResultMd5Mismatch = 0x0802;
inline constexpr ResultCode ResultCopyFailed = 0x0803;
inline constexpr ResultCode ResultFileCreateFailed = 0x0804;
// Files of the installation (or of a package) are missing, changed or unreadable.
inline constexpr ResultCode ResultInstallationDamaged = 0x0805;
inline constexpr ResultCode ResultUnzipFailed = 0x0900;
inline constexpr ResultCode ResultUninstallerMissing = 0x1000;
inline constexpr ResultCode ResultFailed = 0x1001;
inline constexpr ResultCode ResultBadResponse = 0x1002;
inline constexpr ResultCode ResultFieldMissing = 0x1003;
inline constexpr ResultCode ResultInstallPathUnavailable = 0x1004;

}  // namespace devbench
