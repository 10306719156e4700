#pragma once

#include <openssl/ssl.h>

#include <filesystem>
#include <memory>
#include <string>

namespace devbench::sim {

struct SslCtxFree {
  void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};
using SslCtxPtr = std::unique_ptr<SSL_CTX, SslCtxFree>;

// Certificate files handed in on the command line; empty cert means "make our own".
struct TlsFiles {
  std::filesystem::path cert;  // leaf (and chain) in PEM
  std::filesystem::path key;   // its private key in PEM
  std::filesystem::path ca;    // the CA that clients should trust
};

// Builds the HTTPS context and writes the CA that clients trust to ca_out. Without given files
// it creates a throw-away CA and a leaf for IP 127.0.0.1 and DNS localhost, so a client that
// verifies with ca_out succeeds against either name.
SslCtxPtr CreateServerTls(const TlsFiles& given, const std::filesystem::path& ca_out,
                          std::string& error);

}  // namespace devbench::sim
