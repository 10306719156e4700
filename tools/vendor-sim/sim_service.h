#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "tools/vendor-sim/bandwidth_cap.h"
#include "tools/vendor-sim/catalog.h"
#include "tools/vendor-sim/digest_cache.h"
#include "tools/vendor-sim/fault_rule.h"
#include "tools/vendor-sim/http_request.h"
#include "tools/vendor-sim/http_response.h"
#include "tools/vendor-sim/package_builder.h"
#include "tools/vendor-sim/request_log.h"
#include "tools/vendor-sim/scenario.h"
#include "tools/vendor-sim/token_store.h"

namespace devbench::sim {

// Who sent a request, as far as its access token tells.
struct Caller {
  const Account* account = nullptr;  // set whenever the token was ever issued
  TokenState state = TokenState::kUnknown;
  bool Valid() const { return account != nullptr && state == TokenState::kValid; }
};

// The simulated account and update services: routes requests, applies faults, logs.
class SimService {
 public:
  SimService(const Catalog& catalog, Scenario& scenario, RequestLog& log,
             std::filesystem::path package_dir);

  void SetPorts(std::uint16_t http_port, std::uint16_t https_port);
  HttpResponse Handle(const HttpRequest& received);
  // Digests every catalog file ahead of the first check, so that check answers at once.
  void PrewarmDigests(const std::atomic<bool>& stopping);

  // For the route handlers.
  const Catalog& catalog() const { return catalog_; }
  Scenario& scenario() { return scenario_; }
  TokenStore& tokens() { return tokens_; }
  DigestCache& digests() { return digests_; }
  PackageCache& packages() { return packages_; }
  Caller Authenticate(const std::string& access_token, const FaultRule* fault) const;
  // The build offered to a client that asks about `requested` (see Settings::offer_version).
  const SdkBuild* OfferedBuild(const std::string& requested);
  // "scheme://host:port" of the listener this request came in on.
  std::string BaseUrl(const HttpRequest& request) const;
  std::string BaseUrl(const std::string& scheme) const;

 private:
  HttpResponse Dispatch(const std::string& route, const HttpRequest& request,
                        const FaultRule* fault);
  HttpResponse Redirect(const HttpRequest& request, const FaultRule& fault) const;
  // Logs the request and has the answer fill in its log line once it is over.
  void Log(const HttpRequest& received, const std::string& route, const std::string& fault,
           HttpResponse& response);
  // Puts the answer on the emulated link of the current settings.
  void Emulate(const Settings& settings, HttpResponse& response);

  const Catalog& catalog_;
  Scenario& scenario_;
  RequestLog& log_;
  TokenStore tokens_;
  DigestCache digests_;
  PackageCache packages_;
  BandwidthCap bandwidth_;
  std::uint16_t http_port_ = 0;
  std::uint16_t https_port_ = 0;
};

}  // namespace devbench::sim
