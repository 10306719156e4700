/*
 * Serves the simulator's download routes: an offline_info answer that describes a developer's
 * package as JSON, and two streaming routes for single catalog files and whole packages. Each
 * route checks the access token through the service, and the fault rule is passed along to that
 * check. The streaming routes also require a session when the scenario asks for one, which
 * AdmitDownload checks. Paths are split into checked segments before anything is looked up, so a
 * malformed path answers 404 before the token is looked at. A wrong_digest fault alters the
 * advertised hash in offline_info and marks served files for a corrupted first byte in FileAnswer.
 */
#include <vector>

#include "tools/vendor-sim/form_decoding.h"
#include "tools/vendor-sim/json_answer.h"
#include "tools/vendor-sim/route_handlers.h"
#include "tools/vendor-sim/sim_service.h"

namespace devbench::sim {
namespace {

// Error codes carried in offline_info's ServiceError answers; only kOfflinePackFailed also changes
// the HTTP status, to 500.
constexpr int kOfflineBadRequest = 1;
constexpr int kOfflineUnknownVersion = 2;
constexpr int kOfflineTokenInvalid = 3;
constexpr int kOfflinePackFailed = 9;

// Splits "/a/b/c" after the given prefix into segments; refuses empty, "." and ".." segments,
// so a composed path never leaves the catalog.
bool SplitSafe(const std::string& path, std::size_t prefix, std::vector<std::string>& segments) {
  // request.path is already percent-decoded, so an escaped "..", such as %2e%2e, is refused here
  // too. Example: "/files/1.0/common/a" with prefix 7 yields 1.0, common and a, while a trailing
  // slash or "//" yields an empty segment and fails.
  std::size_t start = prefix;
  while (start <= path.size()) {
    const std::size_t slash = path.find('/', start);
    std::string segment = path.substr(start, slash - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    segments.push_back(std::move(segment));
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return true;
}

// Rebuilds the relative path inside a file tree from segment `from` on: data, d0000 and
// f000000.bin taken from index 2 give data/d0000/f000000.bin, the form passed to the tree's find.
std::string Join(const std::vector<std::string>& segments, std::size_t from) {
  std::string joined;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (!joined.empty()) joined += "/";
    joined += segments[i];
  }
  return joined;
}

HttpResponse FileAnswer(const std::filesystem::path& file, std::uint64_t size,
                        const FaultRule* fault) {
  HttpResponse response;
  response.content_type = "application/octet-stream";
  response.file = file;
  response.file_size = size;
  // Only a wrong_digest fault sets the corruption flag; the announced size stays the same, so the
  // client gets a full-length download whose digest does not match.
  response.delivery.corrupt_first_byte = fault != nullptr && fault->kind == FaultKind::kWrongDigest;
  return response;
}

// Token and session checks shared by both download routes; on failure returns false with the
// answer to send.
bool AdmitDownload(SimService& service, const HttpRequest& request, const FaultRule* fault,
                   Caller& caller, HttpResponse& failure) {
  // A missing accessToken is passed on as an empty text rather than rejected here.
  caller = service.Authenticate(FormValue(request.query, "accessToken").value_or(""), fault);
  if (!caller.Valid()) {
    failure = TextAnswer(401, "access token invalid or expired");
    return false;
  }
  // The session check comes after the token check, so a bad token answers 401 even when the cookie
  // is also missing.
  if (service.scenario().CurrentSettings().require_cookie &&
      !service.tokens().HasSession(SessionCookie(request))) {
    failure = TextAnswer(403, "no session");
    return false;
  }
  return true;
}

}  // namespace

HttpResponse HandleOfflineInfo(SimService& service, const HttpRequest& request,
                               const FaultRule* fault) {
  // Unlike the download routes, failures here are JSON service errors with codes, not plain-text
  // statuses, and no session is required.
  const Caller caller =
      service.Authenticate(FormValue(request.query, "accessToken").value_or(""), fault);
  if (!caller.Valid()) {
    return ServiceError(kOfflineTokenInvalid, "access token invalid or expired");
  }
  const std::string requested = FormValue(request.query, "sdkVersion").value_or("");
  if (requested.empty()) return ServiceError(kOfflineBadRequest, "sdkVersion missing");
  const SdkBuild* build = service.OfferedBuild(requested);
  if (build == nullptr) {
    return ServiceError(kOfflineUnknownVersion, "no SDK build for version " + requested);
  }
  std::string error;
  // Builds or fetches the package for this caller's account; on failure the error text goes back
  // to the client in a 500 answer.
  const std::optional<Package> package =
      service.packages().Get(*build, *caller.account, service.digests(), error);
  if (!package) {
    HttpResponse response = ServiceError(kOfflinePackFailed, error);
    response.status = 500;
    return response;
  }
  Json::Value data(Json::objectValue);
  data["sdkVersion"] = build->version;
  data["size"] = Json::UInt64(package->size);
  // With a wrong_digest fault only the advertised hash changes; the package itself is left as
  // built.
  data["hash"] = fault != nullptr && fault->kind == FaultKind::kWrongDigest
                     ? AlteredDigest(package->md5)
                     : package->md5;
  // A missing_address fault leaves uri out altogether instead of sending it empty.
  if (fault == nullptr || fault->kind != FaultKind::kMissingAddress) {
    data["uri"] = service.BaseUrl(request) + package->url_path;
  }
  // Every successful answer issues a new session, through the same token store that AdmitDownload
  // consults when the scenario requires a cookie.
  return SessionAnswer(std::move(data), service.tokens().NewSession());
}

// /files/<version>/common/<path> or /files/<version>/private/<developer id>/<path>
HttpResponse HandleFileDownload(SimService& service, const HttpRequest& request,
                                const FaultRule* fault) {
  std::vector<std::string> segments;
  // At least three segments are needed: version, tree name and one path segment.
  if (!SplitSafe(request.path, std::string("/files/").size(), segments) || segments.size() < 3) {
    return TextAnswer(404, "not found");
  }
  Caller caller;
  HttpResponse failure;
  if (!AdmitDownload(service, request, fault, caller, failure)) return failure;
  const SdkBuild* build = service.catalog().FindBuild(segments[0]);
  if (build == nullptr) return TextAnswer(404, "not found");

  const FileTree* tree = nullptr;
  std::string rel;
  if (segments[1] == "common") {
    tree = &build->common;
    rel = Join(segments, 2);
  } else if (segments[1] == "private" && segments.size() >= 4) {
    // The developer id in the path must match the caller's own, so one account cannot fetch
    // another's private files even by their exact path.
    if (segments[2] != caller.account->DeveloperIdText()) {
      return TextAnswer(403, "this file belongs to another developer");
    }
    tree = &build->PrivateFiles(segments[2]);
    rel = Join(segments, 3);
  }
  // Any other tree name, or "private" with no file path after the id, leaves tree null.
  if (tree == nullptr) return TextAnswer(404, "not found");
  const auto found = tree->find(rel);
  if (found == tree->end()) return TextAnswer(404, "not found");
  return FileAnswer(found->second.full, found->second.size, fault);
}

// /packages/<version>/<developer id>/<name>
HttpResponse HandlePackageDownload(SimService& service, const HttpRequest& request,
                                   const FaultRule* fault) {
  std::vector<std::string> segments;
  // Exactly version, developer id and package name; deeper paths are not packages.
  if (!SplitSafe(request.path, std::string("/packages/").size(), segments) ||
      segments.size() != 3) {
    return TextAnswer(404, "not found");
  }
  Caller caller;
  HttpResponse failure;
  if (!AdmitDownload(service, request, fault, caller, failure)) return failure;
  if (segments[1] != caller.account->DeveloperIdText()) {
    return TextAnswer(403, "this package belongs to another developer");
  }
  const SdkBuild* build = service.catalog().FindBuild(segments[0]);
  if (build == nullptr) return TextAnswer(404, "not found");
  std::string error;
  const std::optional<Package> package =
      service.packages().Get(*build, *caller.account, service.digests(), error);
  if (!package) return TextAnswer(500, error);
  // The name must equal that of the package built for this caller, so an outdated or guessed name
  // answers 404 instead of serving the current package.
  if (package->name != segments[2]) return TextAnswer(404, "not found");
  return FileAnswer(package->file, package->size, fault);
}

}  // namespace devbench::sim
