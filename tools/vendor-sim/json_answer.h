#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

#include "tools/vendor-sim/http_request.h"
#include "tools/vendor-sim/http_response.h"

namespace devbench::sim {

inline constexpr std::string_view kSessionCookie = "JSESSIONID";

HttpResponse JsonAnswer(int status, const Json::Value& body);
HttpResponse TextAnswer(int status, const std::string& text);
// The update service's envelope: {"returnCode": code, "returnMsg": message}.
HttpResponse ServiceError(int return_code, const std::string& message);
// A successful answer {"returnCode":0,"returnMsg":"success","data":data} that opens the session
// later requests may have to send back.
HttpResponse SessionAnswer(Json::Value data, const std::string& session);
// A digest that is well-formed but belongs to no file: the first hex digit is changed.
std::string AlteredDigest(std::string digest);
// Parses a JSON text; false when it is not a JSON value.
bool ParseJson(const std::string& text, Json::Value& value);
// The session cookie's value sent with the request, or "".
std::string SessionCookie(const HttpRequest& request);

}  // namespace devbench::sim
