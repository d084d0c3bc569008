// The TCP server: one process-wide accept thread watches every listening
// socket of every active server; each accepted connection runs as a session on
// a pool thread of its own; at most 1024 sessions run at once in the process.
//
// Slow or idle clients cannot hold the server: a session may publish that it
// only waits for its client (SetIdle) and a deadline for what it does now
// (SetDeadline). The accept thread closes the connection of a session whose
// deadline has passed, and when the sessions of the process run short it
// closes the session that has waited longest for its client before it
// starts another. A server may also limit the connections per peer address.
//
// Thread safety: SetActive, the destructor and the accessors of a server are
// called by its owner's thread. The server list's lock guards the servers, every
// server's listeners and the accepts; each server's lock guards its sessions
// and its per-address counts (taken after the list's lock, never before it);
// the pool's lock guards its idle threads. The session count and each
// session's idle time and deadline are atomic.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "transport/Transport.h"

namespace kx {

class TtslTCPServer;
class TtslTextConnection;
class TtslServerList;

// The hand-over of an accepted connection on a TLS listener: the TLS server
// handler makes the transport (with its handshake still to come in
// ServerHandshake on the session's thread).
class TtslServerIOHandler : public TObject {
 public:
  virtual std::unique_ptr<TtslTransport> AcceptConnection(TtslTCPListener& listener) = 0;
};

class TtslTCPServerSession : public TObject {
 public:
  TtslTCPServerSession(TtslTCPServer& server, TtslTCPListener* listener,
                       std::unique_ptr<TtslVirtualTransport> connection);
  TtslTCPServerSession(const TtslTCPServerSession&) = delete;
  TtslTCPServerSession& operator=(const TtslTCPServerSession&) = delete;
  // Frees the connection, gives back the session count and leaves the server's list.
  ~TtslTCPServerSession() override;

  virtual bool GetActive() { return FActive; }
  virtual void SetActive(bool value) { FActive = value; }
  // The session's work; empty in the base.
  virtual void Execute() {}

  // Fires the server's OnConnect, then the connection's ServerHandshake.
  void Start();
  // Runs ServerHandshake and hands the connection to the caller, who owns it
  // from then on.
  std::unique_ptr<TtslVirtualTransport> DetachConnection();

  TtslVirtualTransport* Connection() const { return FConnection.get(); }
  TtslTCPListener* Listener() const { return FListener; }
  TtslTCPServer& Server() const { return FServer; }

  // Called by the session's own thread. While idle the session only waits
  // for its client to send something it can work on; when sessions run
  // short, the server closes the one that has been idle longest first.
  void SetIdle(bool idle);
  bool Idle() const { return FIdleSince.load() != 0; }
  // The session must be done with what it does now by the deadline, or the
  // server closes its connection.
  void SetDeadline(std::chrono::steady_clock::time_point deadline);
  void ClearDeadline() { FDeadline.store(0); }

 private:
  friend class TtslTCPServer;
  friend class TtslServerList;
  // Closes the connection from another thread, which wakes the session.
  void ShutdownConnection();

  bool FActive = false;
  // Steady-clock ticks; 0 while the session works (or has none).
  std::atomic<int64_t> FIdleSince{0};
  std::atomic<int64_t> FDeadline{0};
  // The peer address counted against the server's per-address limit.
  std::string FCountedAddress;
  std::unique_ptr<TtslVirtualTransport> FConnection;
  TtslTCPListener* FListener;
  TtslTCPServer& FServer;
  std::shared_ptr<TtslServerList> FServerList;
};

// A session whose connection is a text connection; construction fails with
// EInvalidCast for any other connection class.
class TtslTextServerSession : public TtslTCPServerSession {
 public:
  TtslTextServerSession(TtslTCPServer& server, TtslTCPListener* listener,
                        std::unique_ptr<TtslVirtualTransport> connection);
  TtslTextConnection& TextConnection() const { return *FTextConnection; }

 private:
  TtslTextConnection* FTextConnection;
};

using TtslConnectEvent = std::function<void(TtslTCPServerSession& context)>;
using TtslExecuteEvent = std::function<void(TtslTCPServerSession& context)>;
using TtslListenerEvent = std::function<std::unique_ptr<TtslTCPListener>()>;
using TtslSessionClass = std::function<std::unique_ptr<TtslTCPServerSession>(
    TtslTCPServer& server, TtslTCPListener* listener,
    std::unique_ptr<TtslVirtualTransport> connection)>;
using TtslConnectionClass = std::function<std::unique_ptr<TtslVirtualTransport>()>;

// The session class of T, for SetSessionClass.
template <class T>
TtslSessionClass SessionClassOf() {
  return [](TtslTCPServer& server, TtslTCPListener* listener,
            std::unique_ptr<TtslVirtualTransport> connection)
             -> std::unique_ptr<TtslTCPServerSession> {
    return std::make_unique<T>(server, listener, std::move(connection));
  };
}

class TtslTCPServer : public TObject {
 public:
  // Connections the kernel completes while the accept thread is busy; the
  // system may cap it lower (net.core.somaxconn).
  static constexpr int ListenBacklog = SOMAXCONN;
  static constexpr int KeepAliveSeconds = 60;

  TtslTCPServer();
  TtslTCPServer(const TtslTCPServer&) = delete;
  TtslTCPServer& operator=(const TtslTCPServer&) = delete;
  // Stops accepting, disconnects every live session and waits until all of
  // them have ended.
  ~TtslTCPServer() override;

  virtual void SetActive(bool value);
  // Accepts one pending connection of the listener and starts its session;
  // runs on the accept thread.
  virtual void AcceptClient(TtslTCPListener& listener);
  // Binds and listens; a socket error is logged and the listener dropped.
  void BindListener(std::unique_ptr<TtslTCPListener> listener, const std::string& address,
                    int port);
  // Addresses to listen on, separated by blanks; empty means "0.0.0.0".
  void SetBindings(const std::string& text) { FBindings = text; }
  const std::string& Bindings() const { return FBindings; }

  bool Active() const { return FActive; }
  int Port() const { return FPort; }
  int DefaultPort() const { return FDefaultPort; }
  void SetDefaultPort(int port) { FDefaultPort = port; }
  // Seconds; above 0, every accepted connection gets this read time-out.
  int ReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int seconds) { FReadTimeout = seconds; }
  int WriteTimeout() const { return FWriteTimeout; }
  void SetWriteTimeout(int seconds) { FWriteTimeout = seconds; }
  void SetOnConnect(TtslConnectEvent event) { FOnConnect = std::move(event); }
  const TtslConnectEvent& OnConnect() const { return FOnConnect; }
  void SetOnExecute(TtslExecuteEvent event) { FOnExecute = std::move(event); }
  const TtslExecuteEvent& OnExecute() const { return FOnExecute; }
  void SetOnCreateListenSocket(TtslListenerEvent event) {
    FOnCreateListenSocket = std::move(event);
  }
  void SetSessionClass(TtslSessionClass sessionClass) { FSessionClass = std::move(sessionClass); }
  void SetConnectionClass(TtslConnectionClass connectionClass) {
    FConnectionClass = std::move(connectionClass);
  }
  // The TLS handler of a TLS listener (owned elsewhere; outlives the server's activity).
  void SetIOHandler(TtslServerIOHandler* handler) { FIOHandler = handler; }
  TtslServerIOHandler* IOHandler() const { return FIOHandler; }

  // The listening sockets while active (read them only while the server's
  // activity does not change).
  const std::vector<std::unique_ptr<TtslTCPListener>>& Listeners() const { return FListeners; }
  // The port of the first listener: the port the system chose for a
  // DefaultPort of 0.
  int ListeningPort() const;
  // Live sessions (a session that is ending leaves the count before it
  // closes its connection).
  int SessionCount();
  // Live sessions that only wait for their client (TtslTCPServerSession::SetIdle).
  int IdleSessionCount();
  // At most this many sessions of this server at once from one peer address;
  // 0 (the default) for no limit. Set it while the server is not active.
  int MaxConnectionsPerAddress() const { return FMaxConnectionsPerAddress; }
  void SetMaxConnectionsPerAddress(int count) { FMaxConnectionsPerAddress = count; }

 protected:
  // Deactivates, wakes the live sessions and waits for them to end; runs once.
  // Every descendant runs this first in its own destructor, so that neither
  // the accept thread nor a session calls into a server that is being taken
  // down.
  void StopAndWaitForSessions();

 private:
  friend class TtslTCPServerSession;
  friend class TtslServerList;
  void AddSession(TtslTCPServerSession* session);
  // A session leaves the list first (the server no longer reaches its
  // connection), then closes its connection and gives back its count, then
  // reports SessionEnded: the last thing it does with the server.
  void RemoveSession(TtslTCPServerSession* session);
  void SessionEnded();
  static bool RunSession(std::shared_ptr<TtslTCPServerSession>& session);
  // Counts a connection from the address; false when its limit is reached.
  bool ReserveAddress(const std::string& address);
  void ReleaseAddress(const std::string& address);
  void ReleaseAddressLocked(const std::string& address);
  // Under FLock: the session that has been idle longest (nullptr when none is).
  TtslTCPServerSession* IdlestSession(int64_t& idleSince);
  // Closes the sessions whose deadline has passed by now (steady-clock ticks).
  void CloseOverdueSessions(int64_t now);

  std::mutex FLock;  // guards FSessions and FEndingSessions
  std::condition_variable FSessionsGone;
  int FEndingSessions = 0;  // removed from FSessions, SessionEnded not yet reported
  bool FActive = false;
  std::string FBindings;
  std::vector<std::unique_ptr<TtslTCPListener>> FListeners;  // guarded by the list's lock
  TtslConnectEvent FOnConnect;
  TtslExecuteEvent FOnExecute;
  int FReadTimeout = 0;
  int FPort = 0;
  TtslSessionClass FSessionClass;
  int FWriteTimeout = 0;
  std::vector<TtslTCPServerSession*> FSessions;
  TtslConnectionClass FConnectionClass;
  int FDefaultPort = 0;
  TtslServerIOHandler* FIOHandler = nullptr;
  TtslListenerEvent FOnCreateListenSocket;
  bool FStopped = false;
  int FMaxConnectionsPerAddress = 0;
  std::map<std::string, int> FAddressCounts;  // guarded by FLock
};

// A pool of threads that each run one job at a time; idle threads wait 10
// seconds for new work and then end. A job is called until it answers true.
class TtslPollThreadPool {
 public:
  static constexpr int IdleMilliseconds = 10000;
  // How long the pool's end waits for jobs still running.
  static constexpr int RunningJobWaitMilliseconds = 10000;
  using TPollJob = std::function<bool()>;

  TtslPollThreadPool();
  // Ends the idle threads and waits for running jobs up to
  // RunningJobWaitMilliseconds; every thread that ended is joined, so its
  // thread-exit clean-up is over when this returns. A job still running after
  // the wait ends on its own.
  ~TtslPollThreadPool();
  TtslPollThreadPool(const TtslPollThreadPool&) = delete;
  TtslPollThreadPool& operator=(const TtslPollThreadPool&) = delete;

  // Runs the job on the idle thread that became idle last, or on a new thread.
  // Answers the id of the thread that runs it.
  std::thread::id Start(TPollJob job);
  int IdleCount();

  struct TShared;

 private:
  std::shared_ptr<TShared> FShared;
};

// The process-wide list of active servers with the accept thread, the wake
// socket, the session count and the pool of session threads.
class TtslServerList {
 public:
  static constexpr int MaxSessions = 1024;
  // When more sessions than MaxSessions - EvictionHeadroom run, every new one
  // first makes the idlest session close.
  static constexpr int EvictionHeadroom = 64;
  // How often the accept thread looks for sessions past their deadline
  // while sessions run.
  static constexpr int SweepMilliseconds = 250;

  TtslServerList();
  ~TtslServerList();
  TtslServerList(const TtslServerList&) = delete;
  TtslServerList& operator=(const TtslServerList&) = delete;

  void AddServer(TtslTCPServer* server);
  void RemoveServer(TtslTCPServer* server);
  // Counts a new session; false when 1024 were already counted. Near the
  // limit it first closes the idlest session of any server.
  bool AcquireSession();
  void ReleaseSession();
  int SessionCount() const { return FSessionCount.load(); }
  // Waits up to the time for connections on every listener and accepts them.
  void Poll(int milliseconds);
  // Ends a wait in Poll at once.
  void Wake(char code);
  std::recursive_mutex& Lock() { return FLock; }
  TtslPollThreadPool& PollPool() { return *FPollPool; }
  // Removes every server, which stops the accept thread.
  void RemoveAllServers();

 private:
  void ServerThreadLoop();
  // Accepts what the listener has waiting, a bounded number at a time.
  void AcceptPending(TtslTCPServer& server, TtslTCPListener& listener);
  void CloseIdlestSession();
  void CloseOverdueSessions();

  std::vector<TtslTCPServer*> FServers;
  std::atomic<int> FSessionCount{0};
  std::unique_ptr<TtslUDPSocket> FWakeSocket;
  std::recursive_mutex FLock;
  std::thread FServerThread;
  std::atomic<bool> FServerThreadTerminated{false};
  std::unique_ptr<TtslPollThreadPool> FPollPool;
  std::chrono::steady_clock::time_point FNextSweep{};  // used by the accept thread alone
};

// The process-wide server list, made on first use.
std::shared_ptr<TtslServerList> ServerList();
// Releases the server list (the shutdown step of the transport library); a
// later use makes a new one.
void FreeServerList();

}  // namespace kx
