/*
 * Dispatches each request. It strips the redirect prefix and sends /__sim/ paths to the control
 * handler; otherwise it finds the route by path, takes at most one fault rule for it and runs the
 * route handler or builds a redirect. Answer faults, byte ranges and link emulation (latency and
 * the shared bandwidth cap) are then layered onto the response. Each answer gets a request-log
 * line whose end slots the response's on_finished callback fills. The service also checks tokens,
 * picks offered builds, builds base URLs and prewarms file digests.
 */
#include "tools/vendor-sim/sim_service.h"

#include <json/json.h>

#include <algorithm>
#include <limits>
#include <string_view>

#include "tools/vendor-sim/byte_range.h"
#include "tools/vendor-sim/json_answer.h"
#include "tools/vendor-sim/manifest_builder.h"
#include "tools/vendor-sim/route_handlers.h"

namespace devbench::sim {
namespace {

// A scheme-switching redirect sends the client here; the rest of the path is the original
// target, served without another redirect so the two listeners do not bounce it for ever.
constexpr std::string_view kRedirectedPrefix = "/__sim/redirected";
constexpr std::uint64_t kDefaultHugeBody = 64ull * 1024 * 1024;
constexpr int kDefaultStallMs = 10000;
constexpr int kDefaultDripMs = 500;  // two bytes a second

struct Route {
  std::string_view name;
  std::string_view path;
  bool prefix;
  HttpResponse (*handler)(SimService&, const HttpRequest&, const FaultRule*);
};

// Searched in order, and the first exact path or prefix match wins; name is what fault rules and
// the log use.
constexpr Route kRoutes[] = {
    {"token", "/oauth/token", false, HandleToken},
    {"developer_info", "/developer/info.do", false, HandleDeveloperInfo},
    {"update_check", "/sdk/getUpdateJson.do", false, HandleUpdateCheck},
    {"download_info", "/sdk/getDownloadInfoList.do", false, HandleDownloadInfo},
    {"offline_info", "/sdk/getOfflineSetupInfo.do", false, HandleOfflineInfo},
    {"files", "/files/", true, HandleFileDownload},
    {"package", "/packages/", true, HandlePackageDownload},
};

const Route* FindRoute(const std::string& path) {
  for (const Route& route : kRoutes) {
    if (route.prefix ? path.rfind(route.path, 0) == 0 : path == route.path) return &route;
  }
  return nullptr;
}

bool IsDownload(std::string_view route) { return route == "files" || route == "package"; }

// Faults that change the answer after the route produced it.
void ApplyAnswerFault(const FaultRule& fault, std::string_view route, HttpResponse& response) {
  switch (fault.kind) {
    case FaultKind::kStatus:
      response.status = fault.status;
      if (!fault.body.empty()) {
        // A service error page with a body of the test's choosing (JSON or not).
        response.file.clear();
        response.body = fault.body;
      } else if (IsDownload(route)) {
        response.file.clear();
        response.content_type = "text/plain;charset=UTF-8";
        response.body = "simulated status " + std::to_string(fault.status) + "\n";
      }
      break;
    case FaultKind::kBody:
      response.file.clear();
      response.body = fault.body;
      break;
    case FaultKind::kNotJson:
      response.file.clear();
      response.content_type = "text/html;charset=UTF-8";
      response.body = "<html><body><h1>503 Service Temporarily Unavailable</h1></body></html>\n";
      break;
    case FaultKind::kHugeBody:
      // Without a byte count, the generated body is 64 MiB.
      response.generated_size = fault.bytes.value_or(kDefaultHugeBody);
      break;
    case FaultKind::kTruncate:
      // Truncate and drop pass the rule's byte count and wait through unchanged; neither gets a
      // default.
      response.delivery.kind = Delivery::Kind::kTruncate;
      response.delivery.cut_at = fault.bytes;
      response.delivery.stall_ms = fault.ms;
      break;
    case FaultKind::kDrop:
      response.delivery.kind = Delivery::Kind::kDrop;
      response.delivery.cut_at = fault.bytes;
      response.delivery.stall_ms = fault.ms;
      break;
    case FaultKind::kStall:
      response.delivery.kind = Delivery::Kind::kStall;
      response.delivery.stall_ms = fault.ms > 0 ? fault.ms : kDefaultStallMs;
      break;
    case FaultKind::kEndless:
      response.delivery.kind = Delivery::Kind::kEndless;
      break;
    case FaultKind::kDrip:
      response.delivery.kind = Delivery::Kind::kDrip;
      response.delivery.stall_ms = fault.ms > 0 ? fault.ms : kDefaultDripMs;
      break;
    default:
      break;  // content faults were applied by the route itself
  }
}

}  // namespace

SimService::SimService(const Catalog& catalog, Scenario& scenario, RequestLog& log,
                       std::filesystem::path package_dir)
    : catalog_(catalog), scenario_(scenario), log_(log), packages_(std::move(package_dir)) {}

void SimService::SetPorts(std::uint16_t http_port, std::uint16_t https_port) {
  http_port_ = http_port;
  https_port_ = https_port;
}

HttpResponse SimService::Handle(const HttpRequest& received) {
  HttpRequest redirected;
  // Example: /__sim/redirected/files/a becomes /files/a in both path and target, while the log
  // still gets the received request.
  const bool was_redirected = received.path.rfind(std::string(kRedirectedPrefix) + "/", 0) == 0;
  if (was_redirected) {
    redirected = received;
    redirected.path.erase(0, kRedirectedPrefix.size());
    redirected.target.erase(0, kRedirectedPrefix.size());
  }
  const HttpRequest& request = was_redirected ? redirected : received;
  // The control routes steer the test; they stay off the emulated link.
  if (request.path.rfind("/__sim/", 0) == 0) {
    HttpResponse response = HandleControl(*this, request);
    Log(received, "control", "", response);
    return response;
  }
  // Read once, so a request sees one set of settings even if the scenario file changes meanwhile.
  const Settings settings = scenario_.CurrentSettings();
  const Route* route = FindRoute(request.path);
  if (route == nullptr) {
    HttpResponse response = TextAnswer(404, "not found");
    // Unknown paths still get the latency, the bandwidth cap and a log line with an empty route.
    Emulate(settings, response);
    Log(received, "", "", response);
    return response;
  }
  const std::string name(route->name);
  std::optional<FaultRule> fault = scenario_.Take(name, request.path);
  // A redirected request is not redirected again, but Take has already taken the rule, so its use
  // still counts.
  if (was_redirected && fault && fault->kind == FaultKind::kRedirect) fault.reset();
  HttpResponse response;
  if (fault && fault->kind == FaultKind::kRedirect) {
    response = Redirect(request, *fault);
  } else {
    try {
      response = route->handler(*this, request, fault ? &*fault : nullptr);
    } catch (const Json::Exception& e) {
      // Only jsoncpp exceptions are turned into a 500 answer.
      response = TextAnswer(500, std::string("internal error: ") + e.what());
    }
    if (fault) ApplyAnswerFault(*fault, name, response);
    // After the faults, so that a cut, a stall or a flipped byte acts on the ranged body.
    if (IsDownload(name) && request.method == "GET" && response.status == 200 &&
        !response.file.empty() && !response.generated_size && settings.range) {
      AnswerRange(request.Header("Range"), response);
    }
  }
  Emulate(settings, response);
  Log(received, name, fault ? std::string(FaultKindName(fault->kind)) : std::string(), response);
  return response;
}

void SimService::Log(const HttpRequest& received, const std::string& route,
                     const std::string& fault, HttpResponse& response) {
  const std::int64_t line = log_.Write(received, route, response.status, fault);
  // The callback captures this, so the service must outlive every response it produced; a line of
  // -1 makes Finish do nothing.
  response.on_finished = [this, line](std::uint64_t body_bytes) { log_.Finish(line, body_bytes); };
}

void SimService::Emulate(const Settings& settings, HttpResponse& response) {
  response.link.latency_ms = static_cast<int>(
      std::min<std::int64_t>(settings.latency_ms, std::numeric_limits<int>::max()));
  // One limiter is shared by all answers and set to the rate in the settings this request read.
  bandwidth_.SetRate(static_cast<std::uint64_t>(settings.rate_kbps));
  response.link.cap = settings.rate_kbps > 0 ? &bandwidth_ : nullptr;
}

HttpResponse SimService::Redirect(const HttpRequest& request, const FaultRule& fault) const {
  std::string location = fault.location;
  if (location.empty()) location = request.scheme == "https" ? "http" : "https";
  if (location == "http" || location == "https") {
    location = BaseUrl(location) + std::string(kRedirectedPrefix) + request.target;
  }
  HttpResponse response = TextAnswer(fault.status != 0 ? fault.status : 302, "moved");
  response.headers.emplace_back("Location", location);
  return response;
}

Caller SimService::Authenticate(const std::string& access_token, const FaultRule* fault) const {
  Caller caller;
  std::string account;
  caller.state = tokens_.Check(access_token, account);
  caller.account = catalog_.FindAccount(account);
  // The fault overrides whatever the token check found; the account is looked up in either case.
  if (fault != nullptr && fault->kind == FaultKind::kExpiredToken)
    caller.state = TokenState::kExpired;
  if (fault != nullptr && fault->kind == FaultKind::kUnknownToken)
    caller.state = TokenState::kUnknown;
  return caller;
}

const SdkBuild* SimService::OfferedBuild(const std::string& requested) {
  const std::string offer = scenario_.CurrentSettings().offer_version;
  // A set offer_version names one build for every request, whatever line was requested.
  return offer.empty() ? catalog_.NewestInLine(requested) : catalog_.FindBuild(offer);
}

std::string SimService::BaseUrl(const HttpRequest& request) const {
  const std::string host = request.Header("Host");
  // The Host header keeps URLs on the address the client used; without it, the loopback address
  // and this scheme's port are used.
  return host.empty() ? BaseUrl(request.scheme) : request.scheme + "://" + host;
}

std::string SimService::BaseUrl(const std::string& scheme) const {
  return scheme + "://127.0.0.1:" + std::to_string(scheme == "https" ? https_port_ : http_port_);
}

void SimService::PrewarmDigests(const std::atomic<bool>& stopping) {
  for (const SdkBuild& build : catalog_.builds()) {
    for (const auto& [rel, file] : build.common) {
      // Checked before each file, so a stop waits for at most the digest in progress.
      if (stopping) return;
      digests_.Digest(file.full);
    }
    for (const auto& [developer, tree] : build.private_trees) {
      for (const auto& [rel, file] : tree) {
        if (stopping) return;
        digests_.Digest(file.full);
      }
    }
  }
}

}  // namespace devbench::sim
