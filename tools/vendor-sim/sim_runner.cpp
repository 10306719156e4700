/*
 * Assembles and runs the server from its options. It prepares the state folder and catalog, builds
 * TLS, the request log, the scenario and the service, opens both listeners and publishes the
 * ports. The main thread then waits for a stop signal while the server threads and a
 * digest-prewarming thread run, and stops and joins them before the locals they reference go away.
 */
#include "tools/vendor-sim/sim_runner.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include "tools/vendor-sim/catalog.h"
#include "tools/vendor-sim/demo_catalog.h"
#include "tools/vendor-sim/http_server.h"
#include "tools/vendor-sim/request_log.h"
#include "tools/vendor-sim/sim_service.h"
#include "tools/vendor-sim/state_files.h"

namespace devbench::sim {
namespace fs = std::filesystem;
namespace {

int Fail(const std::string& error) {
  std::fprintf(stderr, "devbench-vendor-sim: %s\n", error.c_str());
  return 1;
}

// Blocks the stop signals in every thread (the threads inherit the mask) so that only the
// main thread's sigwait receives them.
sigset_t BlockStopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // A client that hangs up mid-answer must not kill the server.
  std::signal(SIGPIPE, SIG_IGN);
  return set;
}

}  // namespace

int RunServer(const ServeOptions& options) {
  // Must run before any thread starts, so that every thread inherits the blocked mask.
  const sigset_t stop_signals = BlockStopSignals();
  std::error_code ec;
  fs::create_directories(options.state_dir, ec);
  const fs::path ports_file = options.state_dir / "ports";
  // A leftover ports file is removed first, so its presence means this run's listeners are up.
  fs::remove(ports_file, ec);

  std::string error;
  fs::path catalog_dir = options.catalog;
  if (options.demo) {
    catalog_dir = options.state_dir / "demo-catalog";
    if (!WriteDemoCatalog(catalog_dir, options.recorder, error)) return Fail(error);
  }
  const std::optional<Catalog> catalog = Catalog::Load(catalog_dir, error);
  if (!catalog) return Fail(error);
  const SslCtxPtr tls = CreateServerTls(options.tls, options.state_dir / "ca.pem", error);
  if (!tls) return Fail(error);
  RequestLog log;
  if (!log.Open(options.state_dir / "requests.jsonl", error)) return Fail(error);

  Scenario scenario(options.faults, options.settings, options.scenario_file);
  SimService service(*catalog, scenario, log, options.state_dir / "packages");
  HttpServer server([&service](const HttpRequest& request) { return service.Handle(request); });
  const std::uint16_t https_port = server.Listen(options.https_port, tls.get(), error);
  if (https_port == 0) return Fail(error);
  const std::uint16_t http_port = server.Listen(options.http_port, nullptr, error);
  if (http_port == 0) return Fail(error);
  // Set before Start, so redirects and URLs built by handlers see the real ports, including ones
  // picked when 0 was asked for.
  service.SetPorts(http_port, https_port);
  server.Start();

  std::atomic<bool> stopping{false};
  std::thread prewarm([&service, &stopping] { service.PrewarmDigests(stopping); });

  const std::string ports =
      "https " + std::to_string(https_port) + "\nhttp " + std::to_string(http_port) + "\n";
  if (!WriteFileAtomically(ports_file, ports, error)) {
    stopping = true;
    prewarm.join();
    server.Stop();
    return Fail(error);
  }
  std::fputs(ports.c_str(), stdout);
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop_signals, &signal);
  stopping = true;
  // The server stops before the join, and the prewarm thread leaves after its current file.
  server.Stop();
  prewarm.join();
  fs::remove(ports_file, ec);
  return 0;
}

}  // namespace devbench::sim
