/*
 * Wraps one accepted socket, optionally with OpenSSL, for the simulator's HTTP server. The
 * constructor sets 200 ms send and receive timeouts, and every loop here counts those ticks and
 * checks the shared stop flag between tries. Write asks Allowance how many bytes the optional
 * BandwidthCap grants and hands each grant to WriteAll. SendFile uses sendfile on plain sockets;
 * under TLS it reads the file into a buffer and goes through Write, so the cap applies either way.
 * written_ grows as the socket accepts bytes, and Abort and Close end the connection with a reset
 * or with an orderly end of stream.
 */
#include "tools/vendor-sim/http_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "tools/vendor-sim/bandwidth_cap.h"

namespace devbench::sim {
namespace {

constexpr int kTickMs = 200;

bool IsLoopbackPeer(int fd) {
  sockaddr_storage addr{};
  socklen_t len = sizeof(addr);
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return false;
  if (addr.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&addr);
    return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
  }
  if (addr.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&addr);
    return IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
  }
  return false;
}

}  // namespace

Connection::Connection(int fd, SSL_CTX* tls, const std::atomic<bool>& stopping)
    : fd_(fd), stopping_(stopping), peer_loopback_(IsLoopbackPeer(fd)) {
  // Short socket timeouts turn every blocking call into a loop that can notice the stop flag.
  timeval tick{0, kTickMs * 1000};
  // With these timeouts, recv, send and the TLS calls on this socket return after about 200 ms
  // when nothing moves, which the tick counting below relies on.
  setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof(tick));
  setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof(tick));
  if (tls != nullptr) {
    ssl_ = SSL_new(tls);
    if (ssl_ != nullptr) {
      SSL_set_fd(ssl_, fd_);
      // Partial writes let SSL_write return after sending part of the data, which WriteAll
      // handles. The moving-buffer mode lets a retry after SSL_ERROR_WANT_WRITE pass a different
      // buffer address than the first try.
      SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
  }
}

Connection::~Connection() {
  // After Abort, fd_ is -1, so the descriptor is not closed twice.
  if (ssl_ != nullptr) SSL_free(ssl_);
  if (fd_ >= 0) ::close(fd_);
}

bool Connection::Handshake() {
  if (ssl_ == nullptr) return true;
  // At most 50 tries of one tick each, about ten seconds, for a client that stalls in the
  // handshake.
  for (int waited = 0; waited < 10000 && !Stopping(); waited += kTickMs) {
    const int rc = SSL_accept(ssl_);
    if (rc == 1) return true;
    const int err = SSL_get_error(ssl_, rc);
    if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
  }
  return false;
}

bool Connection::ReadMore(std::string& buffer, std::chrono::milliseconds idle_limit) {
  char chunk[16384];
  // idle_limit is spent in ticks: 30 s gives up to 150 tries, each ending at the receive timeout
  // when nothing arrives.
  for (std::int64_t waited = 0; waited < idle_limit.count(); waited += kTickMs) {
    if (Stopping()) return false;
    if (ssl_ != nullptr) {
      const int rc = SSL_read(ssl_, chunk, sizeof(chunk));
      if (rc > 0) {
        buffer.append(chunk, static_cast<std::size_t>(rc));
        return true;
      }
      const int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_READ || err == SSL_ERROR_WANT_WRITE) continue;
      return false;
    }
    const ssize_t n = ::recv(fd_, chunk, sizeof(chunk), 0);
    if (n > 0) {
      buffer.append(chunk, static_cast<std::size_t>(n));
      return true;
    }
    // n == 0 is the peer's orderly close; timeouts and interrupts just use up one tick.
    if (n == 0) return false;
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return false;
  }
  return false;
}

bool Connection::WaitWritable() {
  pollfd p{fd_, POLLOUT, 0};
  // A poll timeout still returns true, so the caller simply tries again; only a poll error or the
  // stop flag ends the wait.
  return ::poll(&p, 1, kTickMs) >= 0 && !Stopping();
}

std::uint64_t Connection::Allowance(std::uint64_t wanted) {
  if (cap_ == nullptr) return Stopping() ? 0 : wanted;
  // Limiting a grant to 1 GiB keeps the size_t cast in range, and larger writes are handed out in
  // parts.
  constexpr std::uint64_t kMostAtOnce = std::uint64_t{1} << 30;
  return cap_->Acquire(static_cast<std::size_t>(std::min(wanted, kMostAtOnce)), lane_, stopping_);
}

bool Connection::Write(std::string_view data) {
  while (!data.empty()) {
    const std::uint64_t allowed = Allowance(data.size());
    // A zero grant means the cap or the stop flag refused, and the write ends as a failure.
    if (allowed == 0 || !WriteAll(data.substr(0, static_cast<std::size_t>(allowed)))) {
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(allowed));
  }
  return true;
}

bool Connection::WriteAll(std::string_view data) {
  while (!data.empty()) {
    if (Stopping()) return false;
    if (ssl_ != nullptr) {
      const int rc = SSL_write(ssl_, data.data(),
                               static_cast<int>(std::min<std::size_t>(data.size(), 1 << 20)));
      if (rc > 0) {
        data.remove_prefix(static_cast<std::size_t>(rc));
        written_ += static_cast<std::uint64_t>(rc);
        continue;
      }
      const int err = SSL_get_error(ssl_, rc);
      if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
      continue;
    }
    const ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<std::size_t>(n));
      written_ += static_cast<std::uint64_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!WaitWritable()) return false;
    } else {
      return false;
    }
  }
  return true;
}

bool Connection::SendFile(int fd, std::uint64_t offset, std::uint64_t count) {
  if (ssl_ == nullptr) {
    auto off = static_cast<off_t>(offset);
    while (count > 0) {
      // The grant is subtracted from count before it is sent. The inner loop then pushes exactly
      // that many bytes, and sendfile advances off itself.
      std::uint64_t allowed = Allowance(count);
      if (allowed == 0) return false;
      count -= allowed;
      while (allowed > 0) {
        if (Stopping()) return false;
        const ssize_t n = ::sendfile(fd_, fd, &off, allowed);
        if (n > 0) {
          allowed -= static_cast<std::uint64_t>(n);
          written_ += static_cast<std::uint64_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
          if (!WaitWritable()) return false;
        } else {
          return false;
        }
      }
    }
    return true;
  }
  // With TLS, the bytes must pass through SSL_write, so the file is read in 256 KiB blocks and
  // sent with Write, which also applies the cap.
  std::vector<char> block(1 << 18);
  while (count > 0) {
    const ssize_t n = ::pread(fd, block.data(), std::min<std::uint64_t>(count, block.size()),
                              static_cast<off_t>(offset));
    // A read of zero means the file ended before count bytes were sent, and the send fails.
    if (n <= 0) return false;
    if (!Write(std::string_view(block.data(), static_cast<std::size_t>(n)))) return false;
    offset += static_cast<std::uint64_t>(n);
    count -= static_cast<std::uint64_t>(n);
  }
  return true;
}

void Connection::Abort() {
  // A linger of zero seconds makes close send a reset instead of a FIN and discard anything still
  // queued.
  linger reset{1, 0};
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
  ::close(fd_);
  fd_ = -1;
}

void Connection::Close() {
  // SHUT_WR sends end of stream while the socket stays readable; the destructor closes the
  // descriptor itself.
  if (ssl_ != nullptr) SSL_shutdown(ssl_);
  ::shutdown(fd_, SHUT_WR);
}

}  // namespace devbench::sim
