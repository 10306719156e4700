#pragma once

#include <openssl/ssl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/vendor-sim/http_request.h"
#include "tools/vendor-sim/http_response.h"

namespace devbench::sim {

// A small HTTP/1.1 server on 127.0.0.1: one thread per listener, one per connection,
// keep-alive, and the raw request text handed to the handler untouched.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds 127.0.0.1:port (0 lets the system pick a free port) and returns the bound port, or 0
  // with error set. tls null means plain HTTP; the server does not take ownership of it.
  std::uint16_t Listen(std::uint16_t port, SSL_CTX* tls, std::string& error);
  void Start();
  // Stops accepting, wakes every connection and waits until all threads are gone.
  void Stop();

 private:
  struct Listener {
    int fd;
    SSL_CTX* tls;
  };
  void AcceptLoop(Listener listener);
  void Serve(int fd, SSL_CTX* tls);

  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  // Joins the connection threads that have finished; with all=true waits for every one.
  void Reap(bool all);

  Handler handler_;
  std::vector<Listener> listeners_;
  std::vector<std::thread> accept_threads_;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::vector<Worker> workers_;
};

}  // namespace devbench::sim
