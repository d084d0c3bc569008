// Helpers of the transport tests: a debug logger that keeps what it is sent,
// a plain POSIX socket client as an independent peer, and the limit of open
// files.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/OVLoggerIntf.h"

namespace kx::test {

// Keeps every text the transport library writes to the debug logger.
class TCapturingLogger : public TOVLoggerStub {
 public:
  void SendMsg(const std::string& text) override { Keep(text); }
  void SendString(const std::string& name, const std::string& value) override {
    Keep(name + " " + value);
  }
  void SendInteger(const std::string& name, int32_t value) override {
    Keep(name + " " + std::to_string(value));
  }
  void SendExceptionMsg(const std::string& text, const std::exception& e) override {
    Keep(text + " " + e.what());
  }
  std::vector<std::string> Lines() {
    std::lock_guard guard(FLock);
    return FLines;
  }
  int Count(const std::string& part) {
    std::lock_guard guard(FLock);
    return static_cast<int>(std::count_if(FLines.begin(), FLines.end(), [&](const std::string& l) {
      return l.find(part) != std::string::npos;
    }));
  }
  std::string All() {
    std::lock_guard guard(FLock);
    std::string all;
    for (const auto& l : FLines) all += l + "\n";
    return all;
  }

 private:
  void Keep(const std::string& text) {
    std::lock_guard guard(FLock);
    FLines.push_back(text);
  }
  std::mutex FLock;
  std::vector<std::string> FLines;
};

// Installs a capturing logger for the life of the object.
class TLogCapture {
 public:
  TLogCapture() : FLogger(std::make_shared<TCapturingLogger>()), FPrevious(SetOVLogger(FLogger)) {}
  ~TLogCapture() { SetOVLogger(FPrevious); }
  TCapturingLogger& operator*() { return *FLogger; }
  TCapturingLogger* operator->() { return FLogger.get(); }

 private:
  std::shared_ptr<TCapturingLogger> FLogger;
  IOVLoggerPtr FPrevious;
};

// A plain blocking TCP client on 127.0.0.1, written against the POSIX API
// alone so that it checks the library from outside.
class TRawClient {
 public:
  TRawClient() = default;
  explicit TRawClient(int port) { Connect(port); }
  TRawClient(const TRawClient&) = delete;
  TRawClient& operator=(const TRawClient&) = delete;
  TRawClient(TRawClient&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
  TRawClient& operator=(TRawClient&& other) noexcept {
    if (this != &other) {
      Close();
      FFd = other.FFd;
      other.FFd = -1;
    }
    return *this;
  }
  ~TRawClient() { Close(); }

  // A receiveBuffer above 0 sets a small receive buffer before connecting,
  // so that the peer's data waits in the peer's send buffer. from names
  // another loopback address (127.0.0.2 ...) to connect from.
  void Connect(int port, int receiveBuffer = 0, const char* from = nullptr) {
    FFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FFd < 0) throw std::runtime_error("socket");
    if (receiveBuffer > 0)
      ::setsockopt(FFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (from) BindTo(FFd, from);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      // An interrupted connect goes on in the background: wait for its end.
      int error = errno;
      if (error == EINTR) {
        socklen_t size = sizeof error;
        if (!WaitFor(POLLOUT, 10000) || ::getsockopt(FFd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
          error = ETIMEDOUT;
      }
      if (error != 0) throw std::runtime_error(std::string("connect: ") + std::strerror(error));
    }
    const int on = 1;
    ::setsockopt(FFd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  // Binds a socket to a local address (port chosen by the system).
  static void BindTo(int fd, const char* address) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address, &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
      throw std::runtime_error(std::string("bind to ") + address + ": " + std::strerror(errno));
  }
  int Fd() const { return FFd; }
  void Close() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
  }
  void Send(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n = ::send(FFd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("send");
      done += static_cast<size_t>(n);
    }
  }
  // Ends what this side sends; the peer reads the end of the data.
  void ShutdownWrite() { ::shutdown(FFd, SHUT_WR); }
  // Bytes that arrive within the time (one read); empty at the end of the data or on time-out.
  std::string ReceiveSome(int milliseconds = 5000) {
    if (!WaitReadable(milliseconds)) return {};
    char buffer[65536];
    const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  // Everything up to the peer's close, or up to the time-out.
  std::string ReceiveAll(int milliseconds = 5000) {
    std::string all;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      if (left.count() <= 0) return all;
      if (!WaitReadable(static_cast<int>(left.count()))) return all;
      char buffer[65536];
      const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
      if (n <= 0) return all;
      all.append(buffer, static_cast<size_t>(n));
    }
  }
  // Whether the peer closed the connection within the time.
  bool ClosedByPeer(int milliseconds = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      pollfd entry{FFd, POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::recv(FFd, buffer, sizeof buffer, 0);
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  // Whether data or the end of it arrives (or, for POLLOUT, the socket can
  // send) within the time. A signal that interrupts the wait (a profiler's or
  // the fuzzer's timer) does not end it.
  bool WaitReadable(int milliseconds) { return WaitFor(POLLIN, milliseconds); }
  bool WaitFor(short events, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd entry{FFd, events, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
      if (ready > 0) return true;
      if (ready == 0 || errno != EINTR) return false;
    }
  }

  int FFd = -1;
};

// Raises the soft limit of open files to the hard limit.
inline void RaiseOpenFileLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
}

}  // namespace kx::test
