#pragma once

#include <gtest/gtest.h>
#include <json/value.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/vendor_sim_process.h"

namespace devbench::sim_test {

using test::RunProgram;
using test::SimProcess;
using test::TempDir;

inline constexpr const char* kClientId =
    "QNxdyWLvSS5vgNyasaCmSAZhOZZjCEO8ERonuOJiXZ0tGXDeMNSsQGOqZXKjIEVcDH==";
inline constexpr const char* kDeveloper = "dev1@example.com";
inline constexpr const char* kTrial = "trial@example.com";
inline constexpr const char* kPassword = "Passw0rd%21";  // "Passw0rd!" form-encoded

// What the curl command line reported.
struct CurlResult {
  int exit_code = -1;
  long status = 0;
  std::string body;
  std::string headers;

  Json::Value Json() const;  // null when the body is not JSON
  std::string Header(const std::string& name) const;
};

std::string Md5Hex(const std::string& bytes);
// Percent-escapes every byte but unreserved ones, as a client escapes a path segment.
std::string EscapeSegment(const std::string& text);
// Escapes each segment of a "/"-separated path.
std::string EscapePath(const std::string& path);

// Base of the simulator tests: a simulator per test, the real curl as the client.
class VendorSimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  virtual std::vector<std::string> SimArgs() const { return {}; }

  // Runs curl with --cacert and the given arguments (URL included).
  CurlResult Curl(std::vector<std::string> args) const;
  // Password grant; returns the access token or "" (the grant is in last_grant_).
  std::string SignIn(const std::string& name = kDeveloper);
  // POSTs "jsonData=<json>" to the route, keeping cookies in the test's cookie jar.
  CurlResult PostJsonData(const std::string& url, const Json::Value& json) const;
  CurlResult CheckUpdate(const std::string& token, const std::string& version) const;
  // A file download by address as the download info hands it out.
  CurlResult Download(const std::string& uri, const std::string& token,
                      std::vector<std::string> extra = {}) const;
  // Replaces the fault rules through the control route.
  void SetFaults(const std::string& faults_json) const;
  void SetSettings(const std::string& settings_json) const;

  std::unique_ptr<SimProcess> sim_;
  Json::Value last_grant_;
  std::filesystem::path cookie_jar_;
};

// The case tables of the tests live in this file's unnamed namespace too, so gtest finds this
// and names each parameterised case by its "name" instead of dumping its bytes.
namespace {
template <typename Case>
requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
}  // namespace

}  // namespace devbench::sim_test
