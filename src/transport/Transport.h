// The transport contract of the socket library and its socket implementations.
//
// TtslTransport is what every connection speaks: connect, accept, read,
// write, wait, time-outs and keep-alive. TtslSocket fulfils it over a POSIX
// socket (IPv4 and IPv6); TtslVirtualTransport fulfils it by passing every
// operation to an inner transport, so that buffering (TtslConnection) or a TLS
// layer can be stacked on a socket and still be used as a transport.
//
// Thread safety: a transport object is used by one thread at a time and takes
// no lock. An ItslTransportLog may be shared between transports; its counters
// must be safe to update from several threads at once.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/object/HostNameResolver.h"
#include "platform/Interface.h"

namespace kx {

class TtslTCPListener;
class TtslTCPSocket;

// Byte counts of a connection; the HTTP server's request log reads them.
class ItslTransportLog : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{62C9E76E-3C6F-4A3B-BF84-D9584F1C72D2}");
  virtual int64_t BytesReceived() = 0;
  virtual int64_t BytesSent() = 0;
  virtual void AddSent(int64_t count) = 0;
  virtual void AddReceived(int64_t count) = 0;
};
using ItslTransportLogPtr = std::shared_ptr<ItslTransportLog>;

using TNotifyEvent = std::function<void(TObject* sender)>;

// A socket address of either family, the size of the IPv6 form.
union TtslSockAddr {
  sockaddr Addr;
  sockaddr_in V4;
  sockaddr_in6 V6;
};

// shutdown() directions.
inline constexpr int SD_RECEIVE = SHUT_RD;
inline constexpr int SD_SEND = SHUT_WR;
inline constexpr int SD_BOTH = SHUT_RDWR;

class TtslTransport : public TObject {
 public:
  TtslTransport() = default;
  TtslTransport(const TtslTransport&) = delete;
  TtslTransport& operator=(const TtslTransport&) = delete;
  ~TtslTransport() override = default;

  virtual bool Connected();
  virtual void SetNonBlocking(bool value);
  virtual void SetConnectTimeout(int milliseconds);
  virtual void SetOnConnected(TNotifyEvent event);
  virtual void SetReadTimeout(int milliseconds);
  virtual void SetWriteTimeout(int milliseconds);
  virtual int GetHandle();
  virtual ItslTransportLogPtr GetTransportLog();
  virtual void SetHandle(int handle);
  virtual void SetKeepAlive(int seconds);
  virtual void SetTransportLog(ItslTransportLogPtr log);
  // Takes a pending connection from the listener into this transport.
  virtual bool Accept(TtslTCPListener& listener) = 0;
  // Takes a pending connection from the listener as a new transport.
  virtual std::unique_ptr<TtslTransport> AcceptConnection(TtslTCPListener& listener) = 0;
  // On a listener: takes a pending connection as a new transport owned by the caller.
  virtual std::unique_ptr<TtslTransport> AcceptTransport() = 0;
  // Runs once per accepted connection on the session's own thread before the
  // session works; a TLS server connection performs its handshake here.
  virtual void ServerHandshake() {}
  virtual void Close() = 0;
  virtual void Connect(const std::string& host, int port) = 0;
  virtual void Disconnect() = 0;
  virtual void Open() = 0;
  virtual std::string PeerIP() = 0;
  virtual int PeerPort() = 0;
  virtual std::string LocalIP() = 0;
  virtual int LocalPort() = 0;
  // True when data can be read within the time; a negative time waits without limit.
  virtual bool Readable(int milliseconds) = 0;
  // Bytes read; 0 at the end of the stream; -1 when a non-blocking socket has nothing.
  virtual int Recv(void* buffer, int count) = 0;
  virtual int Peek(void* buffer, int count) = 0;
  virtual bool Writeable(int milliseconds) = 0;
  // Ends the connection at once, without the orderly close of TCP.
  virtual void Reset() = 0;
  // Bytes sent, possibly fewer than count; -1 when a non-blocking socket takes none.
  virtual int Send(const void* buffer, int count) = 0;
  virtual bool setsockopt(int level, int option, const void* value, socklen_t length) = 0;
  // Shuts the sending, receiving or both directions down. The one operation
  // that may come from another thread than the one using the transport.
  virtual void Shutdown(int how) = 0;
  virtual void SetPeerAddress(const std::string& host, int port) {}

  bool NonBlocking() const { return FNonBlocking; }
  bool IsConnected() const { return FIsConnected; }
  int ConnectTimeout() const { return FConnectTimeout; }
  int KeepAlive() const { return FKeepAlive; }
  const TNotifyEvent& OnConnected() const { return FOnConnected; }
  int ReadTimeout() const { return FReadTimeout; }
  int WriteTimeout() const { return FWriteTimeout; }

 protected:
  bool FNonBlocking = false;
  bool FIsConnected = false;
  int FConnectTimeout = 0;
  int FKeepAlive = 0;
  TNotifyEvent FOnConnected;
  int FReadTimeout = 0;
  int FWriteTimeout = 0;
};

// A POSIX socket. It has no descriptor until Bind or Connect needs one; the
// accept operations give an accepted socket its descriptor.
class TtslSocket : public TtslTransport {
 public:
  ~TtslSocket() override;

  void SetNonBlocking(bool value) override;
  void SetReadTimeout(int milliseconds) override;
  void SetWriteTimeout(int milliseconds) override;
  int GetHandle() override { return FHandle; }
  ItslTransportLogPtr GetTransportLog() override { return FTransportLog; }
  void SetHandle(int handle) override { FHandle = handle; }
  void SetKeepAlive(int seconds) override;
  void SetTransportLog(ItslTransportLogPtr log) override { FTransportLog = std::move(log); }
  bool Accept(TtslTCPListener& listener) override;
  std::unique_ptr<TtslTransport> AcceptConnection(TtslTCPListener& listener) override;
  std::unique_ptr<TtslTransport> AcceptTransport() override;
  void Close() override;
  void Connect(const std::string& host, int port) override;
  void Disconnect() override;
  void Open() override {}
  std::string PeerIP() override;
  int PeerPort() override;
  std::string LocalIP() override;
  int LocalPort() override;
  bool Readable(int milliseconds) override;
  int Recv(void* buffer, int count) override;
  int Peek(void* buffer, int count) override;
  bool Writeable(int milliseconds) override;
  void Reset() override;
  int Send(const void* buffer, int count) override;
  bool setsockopt(int level, int option, const void* value, socklen_t length) override;
  void Shutdown(int how) override;
  void SetPeerAddress(const std::string& host, int port) override;

  virtual void Bind(const std::string& host, int port);
  // Raises EtslSocketError "Socket handle already exists" (code 0) once the
  // socket has a descriptor.
  void SetIPv6(bool value);
  bool IPv6() const { return FIPv6; }
  void Ioctl(unsigned long command, int* argument);
  int SocketType() const { return FSocketType; }
  const TtslSockAddr& RemoteAddress() const { return FRemoteAddress; }
  const TtslSockAddr& LocalAddress() const { return FLocalAddress; }
  void SetRemoteAddress(const TtslSockAddr& address) { FRemoteAddress = address; }

 protected:
  explicit TtslSocket(int socketType);
  void MakeSocket(bool ipv6);
  int RecvWithFlags(void* buffer, int count, int flags);
  // Disconnect without the reset: for a peer that has ended its data.
  void CloseAfterPeerEnd();
  // Shuts both directions down when connected; a failure is of no interest
  // to a caller that closes next.
  void ShutdownIfConnected();
  // Fills address with host and port as Bind and Connect do; returns its length.
  socklen_t FillAddress(TtslSockAddr& address, const std::string& host, int port, bool ipv6);

  TtslSockAddr FRemoteAddress{};
  bool FIPv6 = false;
  // Atomic and, for Close and Shutdown, under FHandleLock: Shutdown is the one
  // operation another thread may call (to wake a session that waits on the
  // socket), and it must never reach a descriptor that was closed and reused.
  std::atomic<int> FHandle{-1};
  std::mutex FHandleLock;
  ItslTransportLogPtr FTransportLog;
  int FSocketType;
  TtslSockAddr FLocalAddress{};

 private:
  friend class TtslTCPListener;
};

class TtslTCPSocket : public TtslSocket {
 public:
  TtslTCPSocket() : TtslSocket(SOCK_STREAM) {}
};

class TtslUDPSocket : public TtslSocket {
 public:
  TtslUDPSocket() : TtslSocket(SOCK_DGRAM) {}
};

// Makes the socket object an accepting listener hands a connection to; the
// TLS client socket of the library derives from TtslTCPSocket.
using TtslSocketClass = std::function<std::unique_ptr<TtslTCPSocket>()>;

class TtslTCPListener : public TtslTCPSocket {
 public:
  std::unique_ptr<TtslTransport> AcceptTransport() override;
  // Accepts a connection as a new socket of socketClass (TtslTCPSocket when empty).
  std::unique_ptr<TtslTCPSocket> AcceptSocket(const TtslSocketClass& socketClass = nullptr);
  // Accepts a connection: its descriptor, or -1; fills address with the peer.
  int AcceptHandle(TtslSockAddr& address);
  void Listen(int backlog);

 private:
  static void MarkAccepted(TtslSocket& socket);
};

// Forwards every operation to an inner transport. The inner transport is
// either only referred to (SetTransport with a pointer) or owned (SetTransport
// with a unique_ptr, or one taken in by Accept).
class TtslVirtualTransport : public TtslTransport {
 public:
  ~TtslVirtualTransport() override;

  bool Connected() override;
  void SetNonBlocking(bool value) override;
  void SetConnectTimeout(int milliseconds) override;
  void SetOnConnected(TNotifyEvent event) override;
  void SetReadTimeout(int milliseconds) override;
  void SetWriteTimeout(int milliseconds) override;
  int GetHandle() override;
  ItslTransportLogPtr GetTransportLog() override;
  void SetHandle(int handle) override;
  void SetKeepAlive(int seconds) override;
  void SetTransportLog(ItslTransportLogPtr log) override;
  bool Accept(TtslTCPListener& listener) override;
  std::unique_ptr<TtslTransport> AcceptConnection(TtslTCPListener& listener) override;
  std::unique_ptr<TtslTransport> AcceptTransport() override { return nullptr; }
  void ServerHandshake() override;
  void Close() override;
  void Connect(const std::string& host, int port) override;
  void Disconnect() override;
  void Open() override;
  std::string PeerIP() override;
  int PeerPort() override;
  std::string LocalIP() override;
  int LocalPort() override;
  bool Readable(int milliseconds) override;
  int Recv(void* buffer, int count) override;
  int Peek(void* buffer, int count) override;
  bool Writeable(int milliseconds) override;
  void Reset() override;
  int Send(const void* buffer, int count) override;
  bool setsockopt(int level, int option, const void* value, socklen_t length) override;
  void Shutdown(int how) override;

  // The inner transport; raises EtslException "<class>.Transport is unassigned
  // - not connected" when there is none.
  TtslTransport& GetTransport();
  // The inner transport or nullptr.
  TtslTransport* Transport() const { return FTransport; }
  bool OwnsTransport() const { return FOwnedTransport != nullptr; }
  // Refers to an inner transport owned elsewhere (or to none).
  virtual void SetTransport(TtslTransport* transport);
  // Takes an inner transport and owns it.
  void SetTransport(std::unique_ptr<TtslTransport> transport);

 private:
  TtslTransport* FTransport = nullptr;
  std::unique_ptr<TtslTransport> FOwnedTransport;
};

// Routines of the socket layer.

// IPv4 address (network order) of a host name; the first address found.
in_addr HostNameToAddr(const std::string& host);
// IPv6 address of a host name; the first address found.
in6_addr HostNameToAddr6(const std::string& host);
// IPv6 text to address; EtslException "conversion error in str_ip6" on failure.
in6_addr str_ip6(const std::string& text);
// IPv6 address to text.
std::string ip_str6(const in6_addr& address);
// Non-empty and only digits and ".".
bool IsIPv4Text(const std::string& text);
// Non-empty and only digits, ":" and the letters A to F in either case.
bool IsIPv6Text(const std::string& text);
// Dotted IPv4 text of a host name (the resolver RegisterTransport installs
// for core's HostNameToIPText).
std::string ResolveIPv4Text(const std::string& host);
// The machine's host name; empty on failure.
std::string LocalHostName();
// Dotted IPv4 text of the local host name; empty when the name is not known.
std::string LocalHostAddress();
bool IsIPv6Loopback(const in6_addr& address);
// True for ::ffff:a.b.c.d, giving a.b.c.d.
bool IPv4FromMappedIPv6(const in6_addr& address, in_addr& ipv4);
bool IsIPv6LinkLocal(const in6_addr& address);
// The current UTC time as "ddd, dd mmm yyyy hh:nn:ss -0000" (English names).
std::string RFC822NowUTC();
// Text of a socket address: dotted IPv4 or IPv6 text.
std::string SockAddrToText(const TtslSockAddr& address);
// Port of a socket address in host order.
int SockAddrPort(const TtslSockAddr& address);

}  // namespace kx
