/*
 * Runs nginx as a child process for tests. The constructor checks that the binary exists, then
 * calls Start up to five times. Each Start picks a free loopback port, writes a configuration into
 * the object's own temporary folder, launches nginx with that folder as its prefix, and polls
 * until the port accepts connections or the process ends. failure_ records why nothing serves, Url
 * and Requests read port_ and access.log, and Stop (also run by the destructor) terminates the
 * child. MakeCertificates stands apart and runs openssl through a shell.
 */
#include "tests/support/nginx_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace devbench::test {
namespace fs = std::filesystem;
namespace {

constexpr const char* kNginx = "/usr/sbin/nginx";

sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// A port nobody listens on now. nginx cannot be told to pick one itself, so another program may
// take it in between: Start then tries again with another.
std::uint16_t FreePort() {
  // Binding to port 0 makes the kernel assign an unused port, which getsockname reads back; the
  // socket closes at once so nginx can bind the port. If bind or getsockname fails, the result
  // stays 0.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  std::uint16_t port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

bool Accepts(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = Loopback(port);
  const bool connected =
      connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// Builds the whole nginx.conf as text: one foreground process, with the pid file, logs and temp
// paths all under `dir`, and one loopback server for `root`. The mirror log format writes method,
// uri, status and body bytes, one request per line, which Requests reads back.
std::string Configuration(const fs::path& dir, const fs::path& root, std::uint16_t port,
                          const std::optional<NginxProcess::Tls>& tls) {
  const std::string d = dir.string();
  std::string temp;
  // For example, kind proxy gives "  proxy_temp_path <dir>/proxy;", so nginx writes its buffers
  // only inside the test folder.
  for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
    temp += std::string("  ") + kind + "_temp_path " + d + "/" + kind + ";\n";
  }
  const std::string listen = "127.0.0.1:" + std::to_string(port) + (tls ? " ssl" : "");
  const std::string certificates = tls ? "    ssl_certificate " + tls->certificate.string() +
                                             ";\n    ssl_certificate_key " + tls->key.string() +
                                             ";\n"
                                       : "";
  return "daemon off;\nmaster_process off;\npid " + d + "/nginx.pid;\nerror_log " + d +
         "/error.log info;\nevents { worker_connections 256; }\nhttp {\n" + temp +
         "  log_format mirror '$request_method $uri $status $body_bytes_sent';\n  access_log " + d +
         "/access.log mirror;\n  default_type application/octet-stream;\n"
         "  sendfile on;\n  keepalive_requests 100000;\n  server {\n    listen " +
         listen + ";\n" + certificates + "    root " + root.string() + ";\n  }\n}\n";
}

}  // namespace

NginxProcess::NginxProcess(const fs::path& root, const std::optional<Tls>& tls)
    : https_(tls.has_value()) {
  if (!fs::exists(kNginx)) {
    failure_ = std::string(kNginx) +
               " is missing: the mirror tests need nginx (apt-get install "
               "nginx-light, scripts/packages.txt lists it)";
    return;
  }
  // Another program may take the port between FreePort and nginx binding it, so a failed start is
  // retried with a new port; after five failures process_ stays null and failure_ holds the last
  // attempt's reason.
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (Start(root, tls)) return;
  }
}

NginxProcess::~NginxProcess() { Stop(); }

bool NginxProcess::Start(const fs::path& root, const std::optional<Tls>& tls) {
  // Each attempt draws a new port and rewrites nginx.conf over the one from the attempt before.
  port_ = FreePort();
  std::ofstream(dir_ / "nginx.conf") << Configuration(dir_.path(), root, port_, tls);
  // -p makes the temporary folder nginx's prefix, and -c and -e point the configuration and error
  // log into the same folder.
  process_ = std::make_unique<ChildProcess>(
      std::vector<std::string>{kNginx, "-p", dir_.path().string(), "-c",
                               (dir_ / "nginx.conf").string(), "-e", (dir_ / "error.log").string()},
      dir_ / "output.txt");
  // It serves once it accepts connections; a busy machine may take seconds to get there.
  for (int i = 0; i < 1000; ++i) {
    // A process that has ended will never accept, so waiting stops; otherwise 1000 polls 20 ms
    // apart allow about 20 seconds.
    if (process_->Ended()) break;
    if (Accepts(port_)) {
      failure_.clear();
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The failed child is dropped before the next attempt, and failure_ joins what nginx printed
  // with its error log.
  process_.reset();
  failure_ = "nginx did not start: " + ReadFileBytes(dir_ / "output.txt") +
             ReadFileBytes(dir_ / "error.log");
  return false;
}

std::string NginxProcess::Url(const std::string& target) const {
  return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + target;
}

// Reads access.log afresh on each call, so the list holds the requests logged up to now; a missing
// log gives an empty list.
std::vector<std::string> NginxProcess::Requests() const {
  std::vector<std::string> lines;
  std::ifstream in(dir_ / "access.log");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void NginxProcess::Stop() {
  // After a failed start or an earlier Stop, process_ is null and nothing happens.
  if (!process_) return;
  process_->Terminate();
  process_.reset();
}

std::optional<NginxProcess::Tls> NginxProcess::MakeCertificates(const fs::path& folder) {
  const std::string f = folder.string();
  const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
  const std::string script =
      "set -e; cd '" + f + "'; openssl req -x509" + key +
      " -keyout ca.key -out ca.pem -days 2 -subj /CN=devbench-test-mirror-ca"
      " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign; "
      "openssl req" +
      key +
      " -keyout server.key -out server.csr -subj /CN=127.0.0.1; "
      "printf 'subjectAltName=IP:127.0.0.1\\n' > san.ext; "
      "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2"
      " -extfile san.ext -out server.pem";
  if (RunProgram({"sh", "-c", script}, folder / "openssl-output.txt") != 0) return std::nullopt;
  return Tls{folder / "server.pem", folder / "server.key", folder / "ca.pem"};
}

}  // namespace devbench::test
