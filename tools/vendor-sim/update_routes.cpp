/*
 * Answers the update service's two form requests. An update check returns a manifest of the
 * offered build; a download-info request maps requested file hashes to download URLs. Both read
 * the jsonData form field and authenticate its accessToken, and they answer numbered service
 * errors when either fails. A fault rule can alter a file's digest in either answer or drop a
 * file's address, limited to paths that contain its match text. The update check also hands out a
 * session id that the download request may have to present as a cookie.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "tools/vendor-sim/form_decoding.h"
#include "tools/vendor-sim/json_answer.h"
#include "tools/vendor-sim/manifest_builder.h"
#include "tools/vendor-sim/route_handlers.h"
#include "tools/vendor-sim/sim_service.h"

namespace devbench::sim {
namespace {

// Service codes of the update service besides 0 (success) and 3 (token no longer valid).
constexpr int kBadRequest = 1;
constexpr int kUnknownVersion = 2;
constexpr int kTokenInvalid = 3;
constexpr int kNoSession = 4;

// A rule with an empty match hits every file; otherwise the match is a substring test, so match
// "lib" hits "sdk/lib/a.so".
bool Hits(const FaultRule* fault, FaultKind kind, const std::string& file_path) {
  return fault != nullptr && fault->kind == kind &&
         (fault->match.empty() || file_path.find(fault->match) != std::string::npos);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Reads the "jsonData" form field; on failure returns false with the answer to send.
bool ReadJsonData(const HttpRequest& request, Json::Value& data, HttpResponse& failure) {
  const std::optional<std::string> text = FormValue(request.body, "jsonData");
  if (!text) {
    failure = ServiceError(kBadRequest, "jsonData missing");
    return false;
  }
  if (!ParseJson(*text, data) || !data.isObject()) {
    failure = ServiceError(kBadRequest, "jsonData is not a JSON object");
    return false;
  }
  return true;
}

std::string TextMember(const Json::Value& object, const char* name) {
  // A missing member, a non-object parent and a non-string value all read as empty text, so
  // callers see an empty token or version and never a JSON type error.
  const Json::Value& value = object.isObject() ? object[name] : Json::Value::nullSingleton();
  return value.isString() ? value.asString() : std::string();
}

void AlterDigests(Json::Value& part, const FaultRule* fault) {
  // Each file's path is its path and name joined with "/", which is the form the fault's match is
  // compared against.
  for (Json::Value& file : part["files"]) {
    const std::string path = file["path"].asString() + "/" + file["name"].asString();
    if (Hits(fault, FaultKind::kWrongDigest, path)) {
      file["hash"] = AlteredDigest(file["hash"].asString());
    }
  }
}

}  // namespace

HttpResponse HandleUpdateCheck(SimService& service, const HttpRequest& request,
                               const FaultRule* fault) {
  Json::Value data;
  HttpResponse failure;
  if (!ReadJsonData(request, data, failure)) return failure;
  const Caller caller = service.Authenticate(TextMember(data, "accessToken"), fault);
  if (!caller.Valid()) return ServiceError(kTokenInvalid, "access token invalid or expired");
  const std::string requested = TextMember(data, "data");
  const SdkBuild* build = service.OfferedBuild(requested);
  if (build == nullptr) {
    return ServiceError(kUnknownVersion, "no SDK build for version " + requested);
  }
  Json::Value manifest = BuildManifest(*build, *caller.account, service.digests());
  // Only this answer's manifest is changed; the digests used to build it stay as they were.
  AlterDigests(manifest["common"], fault);
  AlterDigests(manifest["private"], fault);

  return SessionAnswer(std::move(manifest), service.tokens().NewSession());
}

HttpResponse HandleDownloadInfo(SimService& service, const HttpRequest& request,
                                const FaultRule* fault) {
  Json::Value diff;
  HttpResponse failure;
  if (!ReadJsonData(request, diff, failure)) return failure;
  const Caller caller = service.Authenticate(TextMember(diff, "accessToken"), fault);
  if (!caller.Valid()) return ServiceError(kTokenInvalid, "access token invalid or expired");
  // With require_cookie set, the session cookie has to name a session that some earlier update
  // check handed out.
  if (service.scenario().CurrentSettings().require_cookie &&
      !service.tokens().HasSession(SessionCookie(request))) {
    return ServiceError(kNoSession, "session expired, check for updates again");
  }
  const Json::Value& data = diff["data"];
  const std::string version = TextMember(data, "sdkVersion");
  const SdkBuild* build = service.catalog().FindBuild(version);
  if (build == nullptr) return ServiceError(kUnknownVersion, "no SDK build for version " + version);

  // Keyed by the build's true file hashes; emplace keeps the first file when two files share a
  // hash.
  std::map<std::string, BuildFile> by_hash;
  for (const BuildFile& file : FilesOfBuild(*build, *caller.account, service.digests())) {
    by_hash.emplace(file.hash, file);
  }
  const std::string base = service.BaseUrl(request);
  Json::Value files(Json::arrayValue);
  std::set<std::string> answered;
  for (const char* part : {"common", "private"}) {
    const Json::Value& wanted = data.isObject() && data[part].isObject()
                                    ? data[part]["files"]
                                    : Json::Value::nullSingleton();
    for (const Json::Value& item : wanted) {
      // Hashes are lower-cased before lookup, so upper-case hex from the client still matches. The
      // answered set skips a hash listed twice, in the same part or across both parts.
      const std::string hash = Lower(TextMember(item, "hash"));
      const auto found = by_hash.find(hash);
      if (found == by_hash.end() || !answered.insert(hash).second) continue;
      const std::string path = found->second.file->rel;
      // A kMissingAddress fault leaves the file out of the list entirely instead of sending it
      // without a uri.
      if (Hits(fault, FaultKind::kMissingAddress, path)) continue;
      Json::Value entry(Json::objectValue);
      // The hash sent back is the lower-cased one the client asked for, or its altered form under
      // a kWrongDigest fault.
      entry["hash"] = Hits(fault, FaultKind::kWrongDigest, path) ? AlteredDigest(hash) : hash;
      entry["uri"] = base + FileUrlPath(*build, *caller.account, found->second);
      files.append(entry);
    }
  }
  Json::Value body(Json::objectValue);
  // Once past the checks the answer has code 0, even when some requested hashes were unknown and
  // left out.
  body["returnCode"] = 0;
  body["returnMsg"] = "success";
  body["data"]["files"] = std::move(files);
  return JsonAnswer(200, body);
}

}  // namespace devbench::sim
