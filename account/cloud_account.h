#pragma once

#include <atomic>
#include <string>

#include "account/clock.h"
#include "account/http_request.h"
#include "config/config_store.h"
#include "core/message_sink.h"
#include "util/result_code.h"

namespace devbench {

// The developer's account with the vendor: the three account-service requests and the one
// place every update-service request gets its access token from. Runs on worker threads only.
class CloudAccount {
 public:
  // `frame` hears that the stored identity changed after a sign-in asked for by a worker; it may
  // be null. `prompts` answers the sign-in question in place of the store's (a check nobody asked
  // for must not open the login dialog); null means the store's. Every request is abandoned as
  // soon as `cancel` is set (Ctrl+C at the terminal); null: none is.
  CloudAccount(CConfigStore& store, const Clock& clock = LocalClock(), MessageSink* frame = nullptr,
               Prompts* prompts = nullptr, const std::atomic<bool>* cancel = nullptr);

  // Password grant; on success sets target's tokens and end time.
  ResultCode RequestToken(const std::string& name, const std::string& password,
                          DeveloperIdentity& target) const;
  // Refresh grant; same effect as RequestToken.
  ResultCode RefreshToken(const std::string& refreshToken, DeveloperIdentity& target) const;
  // Turns an access token into target.id.
  ResultCode QueryDeveloperId(const std::string& accessToken, DeveloperIdentity& target) const;

  // A token that has not expired yet: the stored one (as the file holds it now, another process
  // may have renewed it), a renewed one, or one from a new sign-in that the user is asked for
  // (not after a cancelled renewal). Keeps the store and its file current.
  ResultCode GetValidAccessToken(std::string& token) const;

  CConfigStore& Store() const { return store_; }

 private:
  // Both grants: a form POST to the token endpoint with the client credential.
  ResultCode GrantToken(RequestKind kind, std::string body, DeveloperIdentity& target) const;
  // Copies the identity's access token when it has not expired yet.
  bool TakeUnexpired(const DeveloperIdentity& identity, std::string& token) const;
  // A request of `kind` to `url` with this account's cancel flag and time limit.
  HttpRequest Request(RequestKind kind, std::string url) const;
  bool Cancelled() const { return cancel_ && cancel_->load(); }

  CConfigStore& store_;
  const Clock& clock_;
  MessageSink* frame_;
  Prompts* prompts_;
  const std::atomic<bool>* cancel_;
};

}  // namespace devbench
