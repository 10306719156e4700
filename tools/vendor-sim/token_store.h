#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace devbench::sim {

struct TokenGrant {
  std::string access_token;
  std::string refresh_token;
  std::int64_t expires_in = 0;
};

enum class TokenState { kValid, kExpired, kUnknown };

// Issued tokens and session cookies. Refresh tokens are single-use: a refresh replaces the
// pair, so a client that keeps using an old refresh token is caught.
class TokenStore {
 public:
  TokenGrant Issue(const std::string& account, std::int64_t expires_in);
  // The new grant, or nullopt when the refresh token is unknown or already used.
  std::optional<TokenGrant> Refresh(const std::string& refresh_token, std::int64_t expires_in,
                                    std::string& account);
  TokenState Check(const std::string& access_token, std::string& account) const;
  // Makes every access token issued so far count as expired.
  void ExpireAll();

  std::string NewSession();
  bool HasSession(const std::string& session) const;

 private:
  struct AccessEntry {
    std::string account;
    std::chrono::steady_clock::time_point expires_at;
  };
  mutable std::mutex mutex_;
  std::map<std::string, AccessEntry> access_;
  std::map<std::string, std::string> refresh_;  // refresh token -> account
  std::set<std::string> sessions_;
};

}  // namespace devbench::sim
