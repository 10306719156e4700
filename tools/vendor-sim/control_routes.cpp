/*
 * Serves the simulator's control routes, through which a test on the same machine changes fault
 * rules and settings or expires tokens while the server runs. Non-loopback peers are refused
 * first. A non-empty body must be JSON, even on routes that ignore it. The faults and settings
 * routes answer any method with their current state, applying a DELETE or POST first.
 */
#include "tools/vendor-sim/json_answer.h"
#include "tools/vendor-sim/route_handlers.h"
#include "tools/vendor-sim/sim_service.h"

namespace devbench::sim {
namespace {

HttpResponse ControlError(int status, const std::string& message) {
  Json::Value body(Json::objectValue);
  body["error"] = message;
  return JsonAnswer(status, body);
}

}  // namespace

HttpResponse HandleControl(SimService& service, const HttpRequest& request) {
  // The listeners are bound to loopback anyway; this keeps it so if that ever changes.
  if (!request.peer_loopback) return ControlError(403, "control routes answer loopback only");
  Scenario& scenario = service.scenario();
  Json::Value input;
  const bool has_body = !request.body.empty();
  if (has_body && !ParseJson(request.body, input)) {
    return ControlError(400, "the body is not JSON");
  }
  std::string error;
  if (request.path == "/__sim/faults") {
    // DELETE clears the runtime rules by replacing them with a null value.
    if (request.method == "DELETE" && !scenario.ReplaceRuntimeRules(Json::Value(), error)) {
      return ControlError(400, error);
    }
    if (request.method == "POST" && !scenario.ReplaceRuntimeRules(input, error)) {
      return ControlError(400, error);
    }
    return JsonAnswer(200, scenario.Describe());
  }
  if (request.path == "/__sim/settings") {
    if (request.method == "POST" && !scenario.MergeSettings(input, error)) {
      return ControlError(400, error);
    }
    return JsonAnswer(200, scenario.CurrentSettings().ToJson());
  }
  // Unlike faults and settings, this route answers only POST; other methods fall through to 404.
  if (request.path == "/__sim/tokens/expire" && request.method == "POST") {
    service.tokens().ExpireAll();
    return JsonAnswer(200, Json::Value(Json::objectValue));
  }
  return ControlError(404, "unknown control route " + request.method + " " + request.path);
}

}  // namespace devbench::sim
