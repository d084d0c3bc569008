#include "transport/Transport.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>

#include "transport/DebugLog.h"
#include "transport/SocketErrors.h"
#include "transport/TransportErrors.h"

namespace kx {

namespace transport_detail {

using TAddrInfoPtr = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

TAddrInfoPtr Resolve(const std::string& host, int family, const std::string& where) {
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  const int result = getaddrinfo(host.c_str(), nullptr, &hints, &list);
  if (result != 0 || list == nullptr) {
    if (list) freeaddrinfo(list);
    throw EtslSocketError(where, SocketErrorFromAddrInfo(result != 0 ? result : EAI_NONAME));
  }
  return TAddrInfoPtr(list, &freeaddrinfo);
}

// Waits for the events on one descriptor; restarts after a signal with the
// time that is left. A negative time waits without limit.
bool WaitFor(int handle, short events, int milliseconds) {
  if (handle < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  for (;;) {
    pollfd entry{handle, events, 0};
    int wait = milliseconds;
    if (milliseconds > 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      wait = left.count() > 0 ? static_cast<int>(left.count()) : 0;
    }
    const int result = ::poll(&entry, 1, milliseconds < 0 ? -1 : wait);
    if (result < 0 && errno == EINTR) continue;
    return result > 0;
  }
}

timeval MillisecondsToTimeval(int milliseconds) {
  timeval value{};
  if (milliseconds > 0) {
    value.tv_sec = milliseconds / 1000;
    value.tv_usec = (milliseconds % 1000) * 1000;
  }
  return value;
}

}  // namespace transport_detail

// ---------------------------------------------------------------------------
// TtslTransport

bool TtslTransport::Connected() {
  return FIsConnected;
}
void TtslTransport::SetNonBlocking(bool value) {
  FNonBlocking = value;
}
void TtslTransport::SetConnectTimeout(int milliseconds) {
  FConnectTimeout = milliseconds;
}
void TtslTransport::SetOnConnected(TNotifyEvent event) {
  FOnConnected = std::move(event);
}
void TtslTransport::SetReadTimeout(int milliseconds) {
  FReadTimeout = milliseconds;
}
void TtslTransport::SetWriteTimeout(int milliseconds) {
  FWriteTimeout = milliseconds;
}
int TtslTransport::GetHandle() {
  return -1;
}
ItslTransportLogPtr TtslTransport::GetTransportLog() {
  return nullptr;
}
void TtslTransport::SetHandle(int) {}
void TtslTransport::SetKeepAlive(int seconds) {
  FKeepAlive = seconds;
}
void TtslTransport::SetTransportLog(ItslTransportLogPtr) {}

// ---------------------------------------------------------------------------
// TtslSocket

TtslSocket::TtslSocket(int socketType) : FSocketType(socketType) {}

TtslSocket::~TtslSocket() {
  if (FHandle != -1) {
    try {
      Close();
    } catch (const EtslSocketError&) {
    }
  }
}

void TtslSocket::MakeSocket(bool ipv6) {
  if (FHandle != -1) return;
  FIPv6 = ipv6;
  const int handle = ::socket(ipv6 ? AF_INET6 : AF_INET, FSocketType | SOCK_CLOEXEC, 0);
  if (handle < 0) throw EtslSocketError("socket", LastSocketError());
  FHandle = handle;
  if (ipv6) {
    // One family per socket, as the listeners of an IPv4 and an IPv6 binding
    // on the same port need.
    int on = 1;
    (void)::setsockopt(FHandle, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
  }
  if (FNonBlocking) {
    int on = 1;
    Ioctl(FIONBIO, &on);
  }
}

void TtslSocket::Ioctl(unsigned long command, int* argument) {
  if (::ioctl(FHandle, command, argument) != 0) throw EtslSocketError("ioctl", LastSocketError());
}

void TtslSocket::SetIPv6(bool value) {
  if (FHandle != -1) throw EtslSocketError("Socket handle already exists", 0);
  FIPv6 = value;
}

void TtslSocket::SetNonBlocking(bool value) {
  if (value == FNonBlocking) return;
  FNonBlocking = value;
  if (FHandle != -1) {
    int argument = value ? 1 : 0;
    Ioctl(FIONBIO, &argument);
  }
}

void TtslSocket::SetReadTimeout(int milliseconds) {
  TtslTransport::SetReadTimeout(milliseconds);
  if (FHandle == -1) return;
  const timeval value = transport_detail::MillisecondsToTimeval(milliseconds);
  (void)::setsockopt(FHandle, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

void TtslSocket::SetWriteTimeout(int milliseconds) {
  TtslTransport::SetWriteTimeout(milliseconds);
  if (FHandle == -1) return;
  const timeval value = transport_detail::MillisecondsToTimeval(milliseconds);
  (void)::setsockopt(FHandle, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof value);
}

void TtslSocket::SetKeepAlive(int seconds) {
  TtslTransport::SetKeepAlive(seconds);
  if (FHandle == -1 || FSocketType != SOCK_STREAM) return;
  // Probes start after the given silence and follow each other every second.
  const int on = seconds > 0 ? 1 : 0;
  (void)::setsockopt(FHandle, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  if (on) {
    const int idle = seconds;
    const int interval = 1;
    (void)::setsockopt(FHandle, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    (void)::setsockopt(FHandle, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  }
}

socklen_t TtslSocket::FillAddress(TtslSockAddr& address, const std::string& host, int port,
                                  bool ipv6) {
  address = TtslSockAddr{};
  if (ipv6) {
    address.V6.sin6_family = AF_INET6;
    address.V6.sin6_port = htons(static_cast<uint16_t>(port));
    if (!host.empty())
      address.V6.sin6_addr = IsIPv6Text(host) ? str_ip6(host) : HostNameToAddr6(host);
    return sizeof(sockaddr_in6);
  }
  address.V4.sin_family = AF_INET;
  address.V4.sin_port = htons(static_cast<uint16_t>(port));
  if (!host.empty()) {
    in_addr value{};
    if (IsIPv4Text(host) && inet_aton(host.c_str(), &value) != 0)
      address.V4.sin_addr = value;
    else
      address.V4.sin_addr = HostNameToAddr(host);
  }
  return sizeof(sockaddr_in);
}

void TtslSocket::Bind(const std::string& host, int port) {
  MakeSocket(host.find(':') != std::string::npos);
  const int on = 1;
  setsockopt(SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  const socklen_t length = FillAddress(FLocalAddress, host, port, FIPv6);
  if (::bind(FHandle, &FLocalAddress.Addr, length) != 0)
    throw EtslSocketError(FIPv6 ? "bind(v6)" : "bind(v4)", LastSocketError());
  if (port == 0) {
    socklen_t size = sizeof FLocalAddress;
    if (::getsockname(FHandle, &FLocalAddress.Addr, &size) != 0)
      throw EtslSocketError(FIPv6 ? "bind.getsockname(v6)" : "bind.getsockname(v4)",
                            LastSocketError());
  }
}

void TtslSocket::Connect(const std::string& host, int port) {
  MakeSocket(FIPv6 || host.find(':') != std::string::npos);
  const socklen_t length = FillAddress(FRemoteAddress, host, port, FIPv6);
  const std::string where = "Connect (" + host + "," + std::to_string(port) + ")";
  try {
    if (FConnectTimeout < 1) {
      if (::connect(FHandle, &FRemoteAddress.Addr, length) != 0)
        throw EtslSocketError(where, LastSocketError());
    } else {
      const bool wasNonBlocking = FNonBlocking;
      SetNonBlocking(true);
      try {
        if (::connect(FHandle, &FRemoteAddress.Addr, length) != 0) {
          const int error = errno;
          if (error != EINPROGRESS && error != EAGAIN)
            throw EtslSocketError(where, SocketErrorFromErrno(error));
          if (!Writeable(FConnectTimeout)) throw EtslSocketError(where, WSAETIMEDOUT);
          // A refused or unreachable connect also makes the socket writable:
          // its pending error tells the two apart.
          int pending = 0;
          socklen_t size = sizeof pending;
          if (::getsockopt(FHandle, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) pending = errno;
          if (pending != 0) throw EtslSocketError(where, SocketErrorFromErrno(pending));
        }
      } catch (...) {
        SetNonBlocking(wasNonBlocking);
        throw;
      }
      SetNonBlocking(wasNonBlocking);
    }
  } catch (const EtslSocketError&) {
    // A socket whose connect failed cannot be connected again: the next
    // attempt makes a fresh one.
    Close();
    throw;
  }
  socklen_t size = sizeof FLocalAddress;
  if (::getsockname(FHandle, &FLocalAddress.Addr, &size) != 0)
    throw EtslSocketError("getsockname failed.", LastSocketError());
  FIsConnected = true;
  if (FOnConnected) FOnConnected(this);
  Open();
}

int TtslSocket::RecvWithFlags(void* buffer, int count, int flags) {
  if (count < 0) count = 0;
  ssize_t result;
  do {
    result = ::recv(FHandle, buffer, static_cast<size_t>(count), flags);
  } while (result < 0 && errno == EINTR);
  if (result > 0) {
    if (FTransportLog && !(flags & MSG_PEEK)) FTransportLog->AddReceived(result);
    return static_cast<int>(result);
  }
  if (result < 0) {
    int code = LastSocketError();
    if (code == WSAEWOULDBLOCK) {
      if (FNonBlocking) return -1;
      // A blocking socket reports its receive time-out this way.
      code = WSAETIMEDOUT;
    }
    const std::string where = "recvsocket " + PeerIP() + ":" + std::to_string(PeerPort());
    if (code == WSAENOTCONN || code == WSAECONNRESET) Disconnect();
    throw EtslSocketError(where, code);
  }
  if (count > 0) CloseAfterPeerEnd();
  return 0;
}

// The peer has only said it sends no more: what this side has written may
// still be on its way, and a reset would throw it away (a response cut short
// for a client that half-closes after its request). The connection is shut
// down and closed in order; the kernel delivers the rest, then the end.
void TtslSocket::CloseAfterPeerEnd() {
  ShutdownIfConnected();
  Close();
}

int TtslSocket::Recv(void* buffer, int count) {
  return RecvWithFlags(buffer, count, 0);
}

int TtslSocket::Peek(void* buffer, int count) {
  return RecvWithFlags(buffer, count, MSG_PEEK);
}

int TtslSocket::Send(const void* buffer, int count) {
  ssize_t result;
  do {
    result = ::send(FHandle, buffer, static_cast<size_t>(count > 0 ? count : 0), MSG_NOSIGNAL);
  } while (result < 0 && errno == EINTR);
  if (result >= 0) {
    if (result > 0 && FTransportLog) FTransportLog->AddSent(result);
    return static_cast<int>(result);
  }
  int code = LastSocketError();
  if (code == WSAEWOULDBLOCK) {
    if (FNonBlocking) return -1;
    code = WSAETIMEDOUT;
  }
  if (code == WSAENOTCONN || code == WSAECONNRESET) Disconnect();
  throw EtslSocketError("sendsocket", code);
}

void TtslSocket::ShutdownIfConnected() {
  if (!Connected()) return;
  try {
    Shutdown(SD_BOTH);
  } catch (const EtslSocketError&) {
  }
}

void TtslSocket::Disconnect() {
  ShutdownIfConnected();
  Reset();
}

void TtslSocket::Reset() {
  if (FHandle == -1) return;
  linger value{1, 0};
  try {
    setsockopt(SOL_SOCKET, SO_LINGER, &value, sizeof value);
  } catch (const EtslSocketError&) {
  }
  Close();
}

void TtslSocket::Close() {
  int handle;
  {
    std::lock_guard guard(FHandleLock);
    handle = FHandle.exchange(-1);
  }
  if (handle == -1) return;
  FIsConnected = false;
  if (::close(handle) != 0) {
    const int code = LastSocketError();
    tsl::DebugMsg("closesocket error");
    if (code != WSAEBADF) throw EtslSocketError("closesocket", code);
  }
}

void TtslSocket::Shutdown(int how) {
  std::lock_guard guard(FHandleLock);
  if (::shutdown(FHandle, how) != 0) {
    const int code = LastSocketError();
    if (code != WSAENOTCONN) throw EtslSocketError("shutdown", code);
  }
}

bool TtslSocket::setsockopt(int level, int option, const void* value, socklen_t length) {
  if (::setsockopt(FHandle, level, option, value, length) != 0)
    throw EtslSocketError("setsockopt", LastSocketError());
  return true;
}

bool TtslSocket::Readable(int milliseconds) {
  return transport_detail::WaitFor(FHandle, POLLIN, milliseconds);
}

bool TtslSocket::Writeable(int milliseconds) {
  return transport_detail::WaitFor(FHandle, POLLOUT, milliseconds);
}

std::string TtslSocket::PeerIP() {
  return SockAddrToText(FRemoteAddress);
}
int TtslSocket::PeerPort() {
  return SockAddrPort(FRemoteAddress);
}
std::string TtslSocket::LocalIP() {
  return SockAddrToText(FLocalAddress);
}
int TtslSocket::LocalPort() {
  return SockAddrPort(FLocalAddress);
}

void TtslSocket::SetPeerAddress(const std::string& host, int port) {
  if (host.empty()) {
    if (FHandle != -1) {
      socklen_t size = sizeof FRemoteAddress;
      (void)::getpeername(FHandle, &FRemoteAddress.Addr, &size);
    }
    return;
  }
  FRemoteAddress = TtslSockAddr{};
  if (host.find(':') == std::string::npos) {
    FRemoteAddress.V4.sin_family = AF_INET;
    FRemoteAddress.V4.sin_port = htons(static_cast<uint16_t>(port));
    FRemoteAddress.V4.sin_addr.s_addr = inet_addr(host.c_str());
  } else {
    FRemoteAddress.V6.sin6_family = AF_INET6;
    FRemoteAddress.V6.sin6_port = htons(static_cast<uint16_t>(port));
    FRemoteAddress.V6.sin6_addr = str_ip6(host);
  }
}

bool TtslSocket::Accept(TtslTCPListener& listener) {
  const int handle = listener.AcceptHandle(FRemoteAddress);
  if (handle == -1) return false;
  FHandle = handle;
  FIPv6 = listener.IPv6();
  socklen_t size = sizeof FLocalAddress;
  (void)::getsockname(FHandle, &FLocalAddress.Addr, &size);
  FIsConnected = true;
  Open();
  return true;
}

std::unique_ptr<TtslTransport> TtslSocket::AcceptConnection(TtslTCPListener& listener) {
  return listener.AcceptSocket();
}

std::unique_ptr<TtslTransport> TtslSocket::AcceptTransport() {
  throw EtslException(ClassName() + ".AcceptTransport is not implemented");
}

// ---------------------------------------------------------------------------
// TtslTCPListener

int TtslTCPListener::AcceptHandle(TtslSockAddr& address) {
  int handle;
  do {
    socklen_t size = sizeof address;
    handle = ::accept4(FHandle, &address.Addr, &size, SOCK_CLOEXEC);
  } while (handle < 0 && errno == EINTR);
  return handle < 0 ? -1 : handle;
}

std::unique_ptr<TtslTCPSocket> TtslTCPListener::AcceptSocket(const TtslSocketClass& socketClass) {
  TtslSockAddr address{};
  const int handle = AcceptHandle(address);
  if (handle == -1) throw EtslSocketError("acceptsocket", LastSocketError());
  std::unique_ptr<TtslTCPSocket> socket;
  try {
    socket = socketClass ? socketClass() : std::make_unique<TtslTCPSocket>();
  } catch (...) {
    ::close(handle);
    throw;
  }
  socket->SetRemoteAddress(address);
  socket->SetIPv6(FIPv6);
  socket->SetHandle(handle);
  TtslSocket& accepted = *socket;
  TtslTCPListener::MarkAccepted(accepted);
  socket->Open();
  return socket;
}

void TtslTCPListener::MarkAccepted(TtslSocket& socket) {
  socklen_t size = sizeof socket.FLocalAddress;
  (void)::getsockname(socket.FHandle, &socket.FLocalAddress.Addr, &size);
  socket.FIsConnected = true;
}

std::unique_ptr<TtslTransport> TtslTCPListener::AcceptTransport() {
  return AcceptSocket();
}

void TtslTCPListener::Listen(int backlog) {
  if (::listen(FHandle, backlog) != 0) throw EtslSocketError("listen", LastSocketError());
}

// ---------------------------------------------------------------------------
// TtslVirtualTransport

TtslVirtualTransport::~TtslVirtualTransport() = default;

TtslTransport& TtslVirtualTransport::GetTransport() {
  if (!FTransport) throw EtslException(ClassName() + ".Transport is unassigned - not connected");
  return *FTransport;
}

void TtslVirtualTransport::SetTransport(TtslTransport* transport) {
  if (FOwnedTransport && FOwnedTransport.get() != transport) FOwnedTransport.reset();
  FTransport = transport;
}

void TtslVirtualTransport::SetTransport(std::unique_ptr<TtslTransport> transport) {
  FTransport = transport.get();
  FOwnedTransport = std::move(transport);
}

bool TtslVirtualTransport::Connected() {
  return FTransport && FTransport->Connected();
}

void TtslVirtualTransport::SetNonBlocking(bool value) {
  TtslTransport::SetNonBlocking(value);
  GetTransport().SetNonBlocking(value);
}

void TtslVirtualTransport::SetConnectTimeout(int milliseconds) {
  TtslTransport::SetConnectTimeout(milliseconds);
  if (FTransport) FTransport->SetConnectTimeout(milliseconds);
}

void TtslVirtualTransport::SetOnConnected(TNotifyEvent event) {
  TtslTransport::SetOnConnected(event);
  GetTransport().SetOnConnected(std::move(event));
}

void TtslVirtualTransport::SetReadTimeout(int milliseconds) {
  TtslTransport::SetReadTimeout(milliseconds);
  if (FTransport) FTransport->SetReadTimeout(milliseconds);
}

void TtslVirtualTransport::SetWriteTimeout(int milliseconds) {
  TtslTransport::SetWriteTimeout(milliseconds);
  if (FTransport) FTransport->SetWriteTimeout(milliseconds);
}

int TtslVirtualTransport::GetHandle() {
  return FTransport ? FTransport->GetHandle() : -1;
}

ItslTransportLogPtr TtslVirtualTransport::GetTransportLog() {
  return FTransport ? FTransport->GetTransportLog() : nullptr;
}

void TtslVirtualTransport::SetHandle(int handle) {
  GetTransport().SetHandle(handle);
}

void TtslVirtualTransport::SetKeepAlive(int seconds) {
  TtslTransport::SetKeepAlive(seconds);
  GetTransport().SetKeepAlive(seconds);
}

void TtslVirtualTransport::SetTransportLog(ItslTransportLogPtr log) {
  if (FTransport) FTransport->SetTransportLog(std::move(log));
}

bool TtslVirtualTransport::Accept(TtslTCPListener& listener) {
  SetTransport(listener.AcceptTransport());
  return FTransport != nullptr;
}

std::unique_ptr<TtslTransport> TtslVirtualTransport::AcceptConnection(TtslTCPListener& listener) {
  return GetTransport().AcceptConnection(listener);
}

void TtslVirtualTransport::ServerHandshake() {
  if (FTransport) FTransport->ServerHandshake();
}

void TtslVirtualTransport::Close() {
  if (FTransport) FTransport->Close();
}

void TtslVirtualTransport::Connect(const std::string& host, int port) {
  if (FTransport) FTransport->Connect(host, port);
}

void TtslVirtualTransport::Disconnect() {
  if (FTransport) FTransport->Disconnect();
}

void TtslVirtualTransport::Open() {
  if (FTransport) FTransport->Open();
}

void TtslVirtualTransport::Reset() {
  if (FTransport) FTransport->Reset();
}

std::string TtslVirtualTransport::PeerIP() {
  return GetTransport().PeerIP();
}
int TtslVirtualTransport::PeerPort() {
  return GetTransport().PeerPort();
}
std::string TtslVirtualTransport::LocalIP() {
  return GetTransport().LocalIP();
}
int TtslVirtualTransport::LocalPort() {
  return GetTransport().LocalPort();
}
bool TtslVirtualTransport::Readable(int milliseconds) {
  return GetTransport().Readable(milliseconds);
}
int TtslVirtualTransport::Recv(void* buffer, int count) {
  return GetTransport().Recv(buffer, count);
}
int TtslVirtualTransport::Peek(void* buffer, int count) {
  return GetTransport().Peek(buffer, count);
}
bool TtslVirtualTransport::Writeable(int milliseconds) {
  return GetTransport().Writeable(milliseconds);
}
int TtslVirtualTransport::Send(const void* buffer, int count) {
  return GetTransport().Send(buffer, count);
}
bool TtslVirtualTransport::setsockopt(int level, int option, const void* value, socklen_t length) {
  return GetTransport().setsockopt(level, option, value, length);
}
void TtslVirtualTransport::Shutdown(int how) {
  GetTransport().Shutdown(how);
}

// ---------------------------------------------------------------------------
// Routines

in_addr HostNameToAddr(const std::string& host) {
  auto list = transport_detail::Resolve(host, AF_INET, "HostNameToAddr (" + host + ")");
  return reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_addr;
}

in6_addr HostNameToAddr6(const std::string& host) {
  auto list = transport_detail::Resolve(host, AF_INET6, "HostNameToAddr6");
  return reinterpret_cast<const sockaddr_in6*>(list->ai_addr)->sin6_addr;
}

in6_addr str_ip6(const std::string& text) {
  in6_addr address{};
  if (inet_pton(AF_INET6, text.c_str(), &address) != 1)
    throw EtslException("conversion error in str_ip6");
  return address;
}

std::string ip_str6(const in6_addr& address) {
  char text[INET6_ADDRSTRLEN] = {};
  if (!inet_ntop(AF_INET6, &address, text, sizeof text))
    throw EtslException("conversion error in ip_str6");
  return text;
}

bool IsIPv4Text(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

bool IsIPv6Text(const std::string& text) {
  if (text.empty()) return false;
  for (const char c : text)
    if (!((c >= '0' && c <= '9') || c == ':' || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
      return false;
  return true;
}

std::string ResolveIPv4Text(const std::string& host) {
  const in_addr address = HostNameToAddr(host);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address, text, sizeof text);
  return text;
}

std::string LocalHostName() {
  char name[1024] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string LocalHostAddress() {
  const std::string name = LocalHostName();
  if (name.empty()) return {};
  return ResolveIPv4Text(name);
}

bool IsIPv6Loopback(const in6_addr& address) {
  return IN6_IS_ADDR_LOOPBACK(&address);
}

bool IPv4FromMappedIPv6(const in6_addr& address, in_addr& ipv4) {
  if (!IN6_IS_ADDR_V4MAPPED(&address)) return false;
  std::memcpy(&ipv4, &address.s6_addr[12], 4);
  return true;
}

bool IsIPv6LinkLocal(const in6_addr& address) {
  return address.s6_addr[0] == 0xfe && (address.s6_addr[1] & 0xc0) == 0x80;
}

std::string RFC822NowUTC() {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d -0000", kDays[utc.tm_wday],
                utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                utc.tm_sec);
  return text;
}

std::string SockAddrToText(const TtslSockAddr& address) {
  if (address.Addr.sa_family == AF_INET6) return ip_str6(address.V6.sin6_addr);
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.V4.sin_addr, text, sizeof text);
  return text;
}

int SockAddrPort(const TtslSockAddr& address) {
  return address.Addr.sa_family == AF_INET6 ? ntohs(address.V6.sin6_port)
                                            : ntohs(address.V4.sin_port);
}

}  // namespace kx
