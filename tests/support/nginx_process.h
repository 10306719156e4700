#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace devbench::test {

// Debian's nginx (nginx-light) serving a folder on 127.0.0.1, as a web server of a company would
// serve its team mirror. It runs as an ordinary child process with a configuration generated in
// a folder of its own: one process, in the foreground, with its logs, pid file and temporary
// folders there; no system service is touched.
class NginxProcess {
 public:
  // A certificate with its key, and the authority that signed it, which clients must be told to
  // trust.
  struct Tls {
    std::filesystem::path certificate;
    std::filesystem::path key;
    std::filesystem::path authority;
  };

  // Serves `root` over HTTP, or over HTTPS with `tls`.
  explicit NginxProcess(const std::filesystem::path& root, const std::optional<Tls>& tls = {});
  ~NginxProcess();
  NginxProcess(const NginxProcess&) = delete;
  NginxProcess& operator=(const NginxProcess&) = delete;

  // Empty once it serves; otherwise why it does not (nginx missing, or what it wrote when it
  // ended), for the test to fail with.
  const std::string& failure() const { return failure_; }
  // "http://127.0.0.1:PORT" (or https) followed by `target`.
  std::string Url(const std::string& target = "") const;
  // The requests it answered so far, in order: "GET /objects/ab/abcd… 200 1234" (method, path,
  // status, body bytes sent).
  std::vector<std::string> Requests() const;
  // Ends it, as a share or server that goes down would: clients then fail to connect.
  void Stop();

  // Makes an authority and a certificate for 127.0.0.1 signed by it, in `folder`, with the openssl
  // tool; nullopt when that failed.
  static std::optional<Tls> MakeCertificates(const std::filesystem::path& folder);

 private:
  bool Start(const std::filesystem::path& root, const std::optional<Tls>& tls);

  TempDir dir_;
  std::unique_ptr<ChildProcess> process_;
  std::uint16_t port_ = 0;
  bool https_ = false;
  std::string failure_;
};

}  // namespace devbench::test
