/*
 * Keeps issued access tokens, refresh tokens and session ids in maps guarded by one mutex. Each
 * token is 32 hex digits taken from OpenSSL's random generator. Refresh consumes a refresh token
 * and issues a new pair for the same account. Check reports a token as valid, expired or unknown,
 * and ExpireAll moves every stored expiry to now.
 */
#include "tools/vendor-sim/token_store.h"

#include <openssl/rand.h>

#include <vector>

namespace devbench::sim {
namespace {

// Random hexadecimal text of 2 * bytes digits.
std::string RandomHex(std::size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  RAND_bytes(raw.data(), static_cast<int>(raw.size()));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : raw) {
    // High nibble first, so byte 0xA5 becomes "a5".
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 0x0F]);
  }
  return hex;
}

}  // namespace

TokenGrant TokenStore::Issue(const std::string& account, std::int64_t expires_in) {
  // The random text is made before locking, so the lock is held only for the map updates.
  TokenGrant grant{RandomHex(16), RandomHex(16), expires_in};
  std::lock_guard lock(mutex_);
  access_[grant.access_token] = {
      account, std::chrono::steady_clock::now() + std::chrono::seconds(expires_in)};
  refresh_[grant.refresh_token] = account;
  return grant;
}

std::optional<TokenGrant> TokenStore::Refresh(const std::string& refresh_token,
                                              std::int64_t expires_in, std::string& account) {
  {
    std::lock_guard lock(mutex_);
    const auto it = refresh_.find(refresh_token);
    if (it == refresh_.end()) return std::nullopt;
    account = it->second;
    // Erasing before issuing makes the refresh token single-use. The old access token stays in
    // access_ until its own expiry.
    refresh_.erase(it);
  }
  return Issue(account, expires_in);
}

TokenState TokenStore::Check(const std::string& access_token, std::string& account) const {
  std::lock_guard lock(mutex_);
  const auto it = access_.find(access_token);
  if (it == access_.end()) return TokenState::kUnknown;
  account = it->second.account;
  // The comparison is strict: a token checked at exactly expires_at counts as expired, which
  // ExpireAll relies on.
  return std::chrono::steady_clock::now() < it->second.expires_at ? TokenState::kValid
                                                                  : TokenState::kExpired;
}

void TokenStore::ExpireAll() {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  for (auto& [token, entry] : access_) entry.expires_at = now;
}

std::string TokenStore::NewSession() {
  std::string session = RandomHex(16);
  std::lock_guard lock(mutex_);
  sessions_.insert(session);
  return session;
}

bool TokenStore::HasSession(const std::string& session) const {
  std::lock_guard lock(mutex_);
  return sessions_.count(session) != 0;
}

}  // namespace devbench::sim
