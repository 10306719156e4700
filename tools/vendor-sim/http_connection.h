#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/vendor-sim/bandwidth_cap.h"

namespace devbench::sim {

// One accepted TCP connection, plain or TLS. Every blocking call wakes up a few times a second
// to look at the server's stop flag, so a stalled or idle client never holds up shutdown.
class Connection {
 public:
  Connection(int fd, SSL_CTX* tls, const std::atomic<bool>& stopping);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Completes the TLS handshake; a plain connection has nothing to do.
  bool Handshake();
  // Appends whatever arrives to buffer. False on end of stream, error, stop, or when nothing
  // arrived within idle_limit.
  bool ReadMore(std::string& buffer, std::chrono::milliseconds idle_limit);
  // Writes everything or fails; with a bandwidth cap set, at the pace the cap allows.
  bool Write(std::string_view data);
  // Sends count bytes of the open file fd starting at offset, without holding them in memory.
  bool SendFile(int fd, std::uint64_t offset, std::uint64_t count);
  // Ends the connection with a reset instead of an orderly close, as a crashed server would.
  void Abort();
  // Orderly close after the last byte; the peer reads end of stream.
  void Close();

  // Writes from now on draw from this cap; null lifts it.
  void SetBandwidthCap(BandwidthCap* cap) { cap_ = cap; }
  // Bytes the socket (or TLS) accepted so far, counted as they go, so a write that fails
  // halfway still counts what went out before.
  std::uint64_t BytesWritten() const { return written_; }

  bool Secure() const { return ssl_ != nullptr; }
  bool PeerIsLoopback() const { return peer_loopback_; }
  bool Stopping() const { return stopping_.load(); }

 private:
  bool WaitWritable();
  // How much of `wanted` may go out now: all of it without a cap; 0 when stopping.
  std::uint64_t Allowance(std::uint64_t wanted);
  bool WriteAll(std::string_view data);

  int fd_;
  SSL* ssl_ = nullptr;
  const std::atomic<bool>& stopping_;
  bool peer_loopback_ = false;
  BandwidthCap* cap_ = nullptr;
  BandwidthCap::Lane lane_;
  std::uint64_t written_ = 0;
};

}  // namespace devbench::sim
