/*
 * Accepts loopback connections on one thread per listener and serves each connection on a thread
 * of its own, where Serve loops over reading a request, asking the handler and writing the answer.
 * Accept loops and every Connection share the stopping_ flag; Stop joins the accept threads before
 * Reap joins the workers, and finished workers are reaped on each new accept.
 */
#include "tools/vendor-sim/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "tools/vendor-sim/http_connection.h"

namespace devbench::sim {
namespace {

// Answers a request the server could not read, and closes; such requests are not logged.
void Refuse(Connection& conn, int status, const std::string& text) {
  // The result of WriteResponse is ignored: close is set, so the connection ends after this answer
  // either way.
  HttpResponse response;
  response.status = status;
  response.content_type = "text/plain;charset=UTF-8";
  response.body = text + "\n";
  response.close = true;
  std::uint64_t body_bytes = 0;
  WriteResponse(conn, response, body_bytes);
}

}  // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {}

HttpServer::~HttpServer() {
  Stop();
  for (const Listener& listener : listeners_) ::close(listener.fd);
}

std::uint16_t HttpServer::Listen(std::uint16_t port, SSL_CTX* tls, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = std::string("socket: ") + std::strerror(errno);
    return 0;
  }
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof(addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || ::listen(fd, 128) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
    ::close(fd);
    return 0;
  }
  listeners_.push_back({fd, tls});
  return ntohs(addr.sin_port);
}

void HttpServer::Start() {
  for (const Listener& listener : listeners_) {
    accept_threads_.emplace_back([this, listener] { AcceptLoop(listener); });
  }
}

void HttpServer::Stop() {
  stopping_ = true;
  // Accept loops see stopping_ at their next 200 ms poll timeout, so after these joins no new
  // worker can be added before Reap(true).
  for (std::thread& thread : accept_threads_) thread.join();
  accept_threads_.clear();
  Reap(true);
}

void HttpServer::Reap(bool all) {
  std::vector<Worker> finished;
  {
    std::lock_guard lock(mutex_);
    for (auto it = workers_.begin(); it != workers_.end();) {
      // Workers are moved out under the lock and joined after it is released, so a slow join does
      // not hold up AcceptLoop registering new workers.
      if (all || it->done->load()) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Worker& worker : finished) worker.thread.join();
}

void HttpServer::AcceptLoop(Listener listener) {
  while (!stopping_) {
    pollfd p{listener.fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    const int fd = ::accept4(listener.fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    const int on = 1;
    // TCP_NODELAY sends small writes, such as single dripped bytes, at once instead of letting the
    // kernel hold them back.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    Reap(false);
    // The flag is shared so the thread can still set it while its Worker entry is moved between
    // vectors.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, fd, tls = listener.tls, done] {
      Serve(fd, tls);
      *done = true;
    });
    std::lock_guard lock(mutex_);
    workers_.push_back({std::move(thread), std::move(done)});
  }
}

void HttpServer::Serve(int fd, SSL_CTX* tls) {
  Connection conn(fd, tls, stopping_);
  if (!conn.Handshake()) return;
  // buffer lives across requests so pipelined bytes read past one request feed the next.
  std::string buffer;
  for (;;) {
    HttpRequest request;
    request.scheme = conn.Secure() ? "https" : "http";
    request.peer_loopback = conn.PeerIsLoopback();
    switch (ReadRequest(conn, buffer, request)) {
      case ReadStatus::kClosed:
        return;
      case ReadStatus::kBadRequest:
        Refuse(conn, 400, "malformed request");
        return;
      case ReadStatus::kTooLarge:
        Refuse(conn, 413, "request too large");
        return;
      case ReadStatus::kOk:
        break;
    }
    HttpResponse response = handler_(request);
    // Applied after the handler runs, so a client's request to close overrides what the handler
    // chose.
    if (request.WantsClose()) response.close = true;
    std::uint64_t body_bytes = 0;
    const bool again = WriteResponse(conn, response, body_bytes);
    if (response.on_finished) response.on_finished(body_bytes);
    if (!again) return;
  }
}

}  // namespace devbench::sim
