/*
 * Builds the answers the simulated service gives, namely compact JSON, plain text, the returnCode
 * envelope and a session-opening answer, and reads JSON bodies and the session cookie from
 * requests.
 */
#include "tools/vendor-sim/json_answer.h"

#include <json/json.h>

#include <memory>

namespace devbench::sim {

HttpResponse JsonAnswer(int status, const Json::Value& body) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  HttpResponse response;
  response.status = status;
  response.body = Json::writeString(writer, body);
  return response;
}

HttpResponse TextAnswer(int status, const std::string& text) {
  HttpResponse response;
  response.status = status;
  response.content_type = "text/plain;charset=UTF-8";
  response.body = text + "\n";
  return response;
}

HttpResponse ServiceError(int return_code, const std::string& message) {
  Json::Value body(Json::objectValue);
  body["returnCode"] = return_code;
  body["returnMsg"] = message;
  // Service errors travel as HTTP 200; only returnCode tells the client that the call failed.
  return JsonAnswer(200, body);
}

HttpResponse SessionAnswer(Json::Value data, const std::string& session) {
  Json::Value body(Json::objectValue);
  body["returnCode"] = 0;
  body["returnMsg"] = "success";
  body["data"] = std::move(data);
  HttpResponse response = JsonAnswer(200, body);
  response.headers.emplace_back("Set-Cookie",
                                std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
  return response;
}

std::string AlteredDigest(std::string digest) {
  // Any first character other than '0' becomes '0', so "abc" turns into "0bc"; an empty digest
  // stays empty.
  if (!digest.empty()) digest[0] = digest[0] == '0' ? '1' : '0';
  return digest;
}

bool ParseJson(const std::string& text, Json::Value& value) {
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string error;
  try {
    return reader->parse(text.data(), text.data() + text.size(), &value, &error);
  } catch (const Json::Exception&) {
    return false;
  }
}

std::string SessionCookie(const HttpRequest& request) {
  const std::string cookies = request.Header("Cookie");
  const std::string key = std::string(kSessionCookie) + "=";
  std::size_t at = 0;
  while ((at = cookies.find(key, at)) != std::string::npos) {
    // The name must start the header or follow a space or semicolon, so "XJSESSIONID=" is skipped;
    // "a=1; JSESSIONID=xyz; b=2" yields "xyz", and a last cookie runs to the end of the header.
    if (at == 0 || cookies[at - 1] == ' ' || cookies[at - 1] == ';') {
      const std::size_t start = at + key.size();
      return cookies.substr(start, cookies.find(';', start) - start);
    }
    at += key.size();
  }
  return {};
}

}  // namespace devbench::sim
