#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace devbench::sim {

class Connection;

// One request as it arrived. raw_headers keeps every header line byte for byte and in order,
// because the client's exact header text is part of what the tests check.
struct HttpRequest {
  std::string scheme;  // "http" or "https"
  std::string method;
  std::string target;  // path and query as sent
  std::string path;    // percent-decoded path, without the query
  std::string query;   // raw query text after "?", not decoded
  std::string version;
  std::vector<std::string> raw_headers;
  std::string body;
  bool peer_loopback = false;

  // Value of the first header with this name (ignoring letter case), blanks around it trimmed.
  std::string Header(std::string_view name) const;
  bool WantsClose() const;
};

enum class ReadStatus { kOk, kClosed, kBadRequest, kTooLarge };

// Reads the next request from conn. buffer carries bytes that arrived beyond the previous
// request (pipelining) and keeps those beyond this one. Answers "Expect: 100-continue" with an
// interim response before reading the body, as a real service does.
ReadStatus ReadRequest(Connection& conn, std::string& buffer, HttpRequest& out);

}  // namespace devbench::sim
