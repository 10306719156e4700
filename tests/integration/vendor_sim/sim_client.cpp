/*
 * Gives the simulator tests their client side. Each test's fixture starts its own simulator, and
 * every request goes through Curl. Curl runs the curl program against the simulator's CA file and
 * gathers the body, the header dump and the status code from files in the simulator's state folder
 * into a CurlResult. SignIn, PostJsonData, CheckUpdate and Download build curl arguments on top of
 * Curl. CheckUpdate and PostJsonData read and write the cookie jar chosen in SetUp, and Download
 * only reads it, so a session cookie from the update check rides along on later requests.
 * SetFaults and SetSettings post raw JSON to the plain-HTTP control routes.
 */
#include "tests/integration/vendor_sim/sim_client.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <fstream>
#include <sstream>

namespace devbench::sim_test {
namespace fs = std::filesystem;
namespace {

// A missing file leaves the stream unopened, so nothing is copied and the result is an empty
// string; Curl relies on this when curl wrote no body.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, value);
}

}  // namespace

// An unparsable or empty body gives a null value, so callers indexing it read null members (asInt
// gives 0) instead of failing.
Json::Value CurlResult::Json() const {
  Json::Value value;
  Json::CharReaderBuilder builder;
  std::istringstream in(body);
  std::string error;
  if (!Json::parseFromStream(builder, in, &value, &error)) return Json::Value();
  return value;
}

// Scans curl's -D dump and returns the value of the first line whose "Name: " prefix matches
// case-insensitively; no match gives an empty string, the same as an empty value.
std::string CurlResult::Header(const std::string& name) const {
  std::istringstream in(headers);
  std::string line;
  const std::string prefix = name + ": ";
  while (std::getline(in, line)) {
    // HTTP header lines end in CRLF and getline drops only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() >= prefix.size() &&
        strncasecmp(line.c_str(), prefix.c_str(), prefix.size()) == 0) {
      return line.substr(prefix.size());
    }
  }
  return {};
}

std::string Md5Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // EVP_Digest sets length to the digest size (16 for MD5), so the result is 32 lowercase hex
  // characters, byte 0x0a becoming "0a".
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
  std::string hex;
  char pair[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof(pair), "%02x", digest[i]);
    hex += pair;
  }
  return hex;
}

// Going through unsigned char makes bytes of 0x80 and above escape and keeps isalnum's argument in
// range. A "/" is escaped too (to %2F), so this suits one segment only: "api guide.txt" becomes
// "api%20guide.txt".
std::string EscapeSegment(const std::string& text) {
  std::string out;
  char escaped[4];
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      // The buffer holds "%", two uppercase hex digits and the terminator.
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      out += escaped;
    }
  }
  return out;
}

std::string EscapePath(const std::string& path) {
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = path.find('/', start);
    // On the last piece slash is npos, so slash - start wraps and substr takes the rest.
    // "docs/manual/api guide.txt" becomes "docs/manual/api%20guide.txt", and empty pieces keep
    // doubled slashes.
    out += EscapeSegment(path.substr(start, slash - start));
    if (slash == std::string::npos) return out;
    out += "/";
    start = slash + 1;
  }
}

void VendorSimTest::SetUp() {
  sim_ = std::make_unique<SimProcess>(SimArgs());
  // A fatal assertion here ends SetUp, and gtest then skips the test body.
  ASSERT_TRUE(sim_->started()) << "the simulator did not start";
  cookie_jar_ = sim_->state_dir() / "cookies.txt";
}

CurlResult VendorSimTest::Curl(std::vector<std::string> args) const {
  const fs::path dir = sim_->state_dir();
  // -w prints only the status code on standard output, while -o and -D put the body and headers in
  // files that are read back after the run.
  std::vector<std::string> argv{"curl",     "-sS",
                                "--cacert", sim_->ca_file().string(),
                                "-o",       (dir / "curl-body").string(),
                                "-D",       (dir / "curl-headers").string(),
                                "-w",       "%{http_code}"};
  // The caller's arguments go last, so the URL they include ends the command line.
  argv.insert(argv.end(), args.begin(), args.end());
  // Without this, a request that fails before curl writes anything would report the previous
  // request's body and headers.
  fs::remove(dir / "curl-body");
  fs::remove(dir / "curl-headers");
  CurlResult result;
  result.exit_code = RunProgram(argv, dir / "curl-output");
  result.body = ReadFile(dir / "curl-body");
  result.headers = ReadFile(dir / "curl-headers");
  // curl-output holds the status code, after any error text on stderr.
  const std::string output = ReadFile(dir / "curl-output");
  // The status is the run of digits at the end: "curl: (7) ...000" gives 0. Output that is all
  // digits yields npos, so parsing starts at 0, and empty output gives atol("") = 0.
  const std::size_t digits = output.find_last_not_of("0123456789");
  result.status = std::atol(output.substr(digits == std::string::npos ? 0 : digits + 1).c_str());
  return result;
}

std::string VendorSimTest::SignIn(const std::string& name) {
  const CurlResult result =
      Curl({"-H", std::string("Authorization:Basic ") + kClientId, "--data",
            "grant_type=password&username=" + EscapeSegment(name) + "&password=" + kPassword,
            sim_->Https("/oauth/token")});
  last_grant_ = result.Json();
  // The whole answer stays in last_grant_; a non-object answer, such as the null from an
  // unparsable body, yields "".
  return last_grant_.isObject() ? last_grant_["access_token"].asString() : std::string();
}

CurlResult VendorSimTest::PostJsonData(const std::string& url, const Json::Value& json) const {
  // -b and -c name the same jar, so cookies the answer sets are kept for later requests.
  // --data-urlencode encodes only the part after "jsonData=".
  return Curl({"-b", cookie_jar_.string(), "-c", cookie_jar_.string(), "-H",
               "Content-type:application/x-www-form-urlencoded", "--data-urlencode",
               "jsonData=" + Compact(json), url});
}

CurlResult VendorSimTest::CheckUpdate(const std::string& token, const std::string& version) const {
  Json::Value json(Json::objectValue);
  json["accessToken"] = token;
  json["data"] = version;
  return PostJsonData(sim_->Https("/sdk/getUpdateJson.do"), json);
}

CurlResult VendorSimTest::Download(const std::string& uri, const std::string& token,
                                   std::vector<std::string> extra) const {
  // Keep scheme, host and the first "/", escape the path as the client does.
  const std::size_t path_start = uri.find('/', uri.find("//") + 2);
  extra.push_back(uri.substr(0, path_start + 1) + EscapePath(uri.substr(path_start + 1)) +
                  "?accessToken=" + token);
  // Cookies are sent but not saved, and the options go before the caller's extras and the URL.
  extra.insert(extra.begin(), {"-b", cookie_jar_.string()});
  return Curl(extra);
}

void VendorSimTest::SetFaults(const std::string& faults_json) const {
  // The control route is plain HTTP, and --data-binary sends the JSON byte for byte. The ASSERT
  // below returns only from this helper, so the calling test keeps running after a failure.
  const CurlResult result = Curl({"--data-binary", faults_json, sim_->Http("/__sim/faults")});
  ASSERT_EQ(result.status, 200) << result.body;
}

void VendorSimTest::SetSettings(const std::string& settings_json) const {
  const CurlResult result = Curl({"--data-binary", settings_json, sim_->Http("/__sim/settings")});
  ASSERT_EQ(result.status, 200) << result.body;
}

}  // namespace devbench::sim_test
