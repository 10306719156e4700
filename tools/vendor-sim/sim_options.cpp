/*
 * Turns argv into SimOptions. An optional first word picks the generate or demo mode; otherwise
 * the server mode applies. Each mode gets a table from flag name to a setter lambda that writes
 * into its own options struct, and the loop hands each flag the following argument. Bare server
 * switches and --help are handled before the table, and checks after the loop enforce the
 * combinations that the server and the generator need.
 */
#include "tools/vendor-sim/sim_options.h"

#include <charconv>
#include <functional>
#include <map>
#include <string_view>

namespace devbench::sim {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number of the target type. "12x" stops early, "70000" overflows a
  // uint16 port and "-1" fails for an unsigned field, so all three return false.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

using ValueSetter = std::function<bool(const std::string&)>;

// The lambdas hold o by reference, so the map must not outlive the options it fills.
std::map<std::string_view, ValueSetter> ServeFlags(ServeOptions& o) {
  return {
      {"--catalog",
       [&o](const std::string& v) {
         o.catalog = v;
         return true;
       }},
      {"--state-dir",
       [&o](const std::string& v) {
         o.state_dir = v;
         return true;
       }},
      {"--http-port", [&o](const std::string& v) { return ParseNumber(v, o.http_port); }},
      {"--https-port", [&o](const std::string& v) { return ParseNumber(v, o.https_port); }},
      {"--tls-cert",
       [&o](const std::string& v) {
         o.tls.cert = v;
         return true;
       }},
      {"--tls-key",
       [&o](const std::string& v) {
         o.tls.key = v;
         return true;
       }},
      {"--tls-ca",
       [&o](const std::string& v) {
         o.tls.ca = v;
         return true;
       }},
      {"--expires-in",
       [&o](const std::string& v) { return ParseNumber(v, o.settings.expires_in); }},
      {"--offer-version",
       [&o](const std::string& v) {
         o.settings.offer_version = v;
         return true;
       }},
      {"--latency-ms",
       [&o](const std::string& v) {
         // A negative number parses but is rejected here, which fails the whole command line.
         return ParseNumber(v, o.settings.latency_ms) && o.settings.latency_ms >= 0;
       }},
      {"--rate-kbps",
       [&o](const std::string& v) {
         return ParseNumber(v, o.settings.rate_kbps) && o.settings.rate_kbps >= 0;
       }},
      {"--recorder",
       [&o](const std::string& v) {
         o.recorder = v;
         return true;
       }},
      {"--faults",
       [&o](const std::string& v) {
         o.scenario_file = v;
         return true;
       }},
      {"--fault",
       [&o](const std::string& v) {
         std::string ignored;
         // ParseFaultFlag's own message is dropped; the caller reports the generic bad-value error
         // with the flag text instead.
         return ParseFaultFlag(v, o.faults.emplace_back(), ignored);
       }},
  };
}

std::map<std::string_view, ValueSetter> GenerateFlags(GenerateOptions& o) {
  return {
      {"--files", [&o](const std::string& v) { return ParseNumber(v, o.files); }},
      {"--bytes", [&o](const std::string& v) { return ParseNumber(v, o.bytes); }},
      {"--out",
       [&o](const std::string& v) {
         o.out = v;
         return true;
       }},
      {"--version",
       [&o](const std::string& v) {
         o.version = v;
         return true;
       }},
      {"--seed", [&o](const std::string& v) { return ParseNumber(v, o.seed); }},
  };
}

}  // namespace

const char* SimUsage() {
  return "usage:\n"
         "  devbench-vendor-sim (--demo | --catalog DIR) --state-dir DIR [options]\n"
         "      --http-port N, --https-port N   listen ports on 127.0.0.1 (0: pick free ones)\n"
         "      --tls-cert FILE --tls-key FILE --tls-ca FILE   use these instead of a fresh CA\n"
         "      --expires-in SECONDS            token lifetime in grants (default 7200)\n"
         "      --require-cookie                update requests must return the session cookie\n"
         "      --offer-version V               offer build V to every check and package request\n"
         "      --no-range                      downloads ignore Range headers (always 200)\n"
         "      --latency-ms N                  every answer waits N ms before its first byte\n"
         "      --rate-kbps N                   all answer bodies share N kbit/s (1 kbit = 1000 "
         "bit)\n"
         "      --recorder FILE                 the demo's programs are this Windows program\n"
         "      --faults FILE                   scenario file, re-read whenever it changes\n"
         "      --fault ROUTE:KIND[:VALUE]      a fault for ever (repeatable)\n"
         "  devbench-vendor-sim generate --files N --bytes M --out DIR [--version V] [--seed S]\n"
         "  devbench-vendor-sim demo --out DIR\n";
}

bool ParseSimOptions(int argc, char** argv, SimOptions& options, std::string& error) {
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]) == "generate") {
    options.mode = SimOptions::Mode::kGenerate;
    first = 2;
  } else if (argc > 1 && std::string_view(argv[1]) == "demo") {
    options.mode = SimOptions::Mode::kDemo;
    first = 2;
  }
  const bool serving = options.mode == SimOptions::Mode::kServe;
  // The demo mode uses the generate table too, so it also accepts --files, --bytes, --version and
  // --seed besides --out.
  auto flags = serving ? ServeFlags(options.serve) : GenerateFlags(options.generate);
  for (int i = first; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Help ends parsing at once and skips the checks below.
    if (arg == "--help" || arg == "-h") {
      options.mode = SimOptions::Mode::kHelp;
      return true;
    }
    if (serving && arg == "--demo") {
      options.serve.demo = true;
      continue;
    }
    if (serving && arg == "--require-cookie") {
      options.serve.settings.require_cookie = true;
      continue;
    }
    if (serving && arg == "--no-range") {
      options.serve.settings.range = false;
      continue;
    }
    const auto flag = flags.find(arg);
    // A value flag consumes the next argument, so a value flag given as the last argument fails.
    // Repeating a flag overwrites the earlier value, except --fault, which adds a rule each time.
    if (flag == flags.end() || i + 1 >= argc) {
      error = "unknown option or missing value: " + std::string(arg);
      return false;
    }
    if (!flag->second(argv[++i])) {
      error = "bad value for " + std::string(arg) + ": " + argv[i];
      return false;
    }
  }
  // demo equal to a non-empty catalog means both or neither were given. --demo alone compares true
  // with false and passes; --demo together with --catalog compares true with true and fails.
  if (serving &&
      (options.serve.demo == !options.serve.catalog.empty() || options.serve.state_dir.empty())) {
    error = "give --state-dir and exactly one of --demo and --catalog";
    return false;
  }
  // The certificate, key and CA files go together; this check runs only when --tls-cert is given.
  if (serving && !options.serve.tls.cert.empty() &&
      (options.serve.tls.key.empty() || options.serve.tls.ca.empty())) {
    error = "--tls-cert needs --tls-key and --tls-ca";
    return false;
  }
  // Both generate and demo write to --out.
  if (!serving && options.generate.out.empty()) {
    error = "give --out";
    return false;
  }
  return true;
}

}  // namespace devbench::sim
