#include "transport/TCPServer.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <sstream>

#include "framework/StackTrace.h"
#include "platform/Exception.h"
#include "transport/Connection.h"
#include "transport/DebugLog.h"
#include "transport/TransportErrors.h"

namespace kx {

namespace tcp_server_detail {

std::string ErrorClassName(const std::exception& e) {
  return ExceptionClassName(e);
}

// Splits at blanks; runs of blanks count as one.
std::vector<std::string> SplitAtBlanks(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  std::string part;
  while (in >> part) parts.push_back(part);
  return parts;
}

int64_t Ticks(std::chrono::steady_clock::time_point time) {
  // Never 0, which stands for "none".
  return std::max<int64_t>(time.time_since_epoch().count(), 1);
}

// Connections accepted from one listener before the others get their turn.
constexpr int kAcceptsPerPass = 64;

}  // namespace tcp_server_detail

// ---------------------------------------------------------------------------
// Sessions

TtslTCPServerSession::TtslTCPServerSession(TtslTCPServer& server, TtslTCPListener* listener,
                                           std::unique_ptr<TtslVirtualTransport> connection)
    : FConnection(std::move(connection)), FListener(listener), FServer(server) {
  FServer.AddSession(this);
  FActive = true;
}

TtslTCPServerSession::~TtslTCPServerSession() {
  // Leaving the server's list comes first: from then on the server no longer
  // reaches this session's connection. The server waits for SessionEnded, so
  // that once it has stopped, the connections of its sessions are closed and
  // their counts given back; it may be gone the moment after that call.
  FServer.RemoveSession(this);
  FConnection.reset();
  if (FServerList) FServerList->ReleaseSession();
  FServer.SessionEnded();
}

void TtslTCPServerSession::Start() {
  if (FServer.OnConnect()) FServer.OnConnect()(*this);
  if (FConnection) FConnection->ServerHandshake();
}

void TtslTCPServerSession::SetIdle(bool idle) {
  FIdleSince.store(idle ? tcp_server_detail::Ticks(std::chrono::steady_clock::now()) : 0);
}

void TtslTCPServerSession::SetDeadline(std::chrono::steady_clock::time_point deadline) {
  FDeadline.store(tcp_server_detail::Ticks(deadline));
}

void TtslTCPServerSession::ShutdownConnection() {
  try {
    if (FConnection) FConnection->Shutdown(SD_BOTH);
  } catch (const std::exception&) {
    // A connection that is already gone needs nothing more.
  }
}

std::unique_ptr<TtslVirtualTransport> TtslTCPServerSession::DetachConnection() {
  if (FConnection) FConnection->ServerHandshake();
  return std::move(FConnection);
}

TtslTextServerSession::TtslTextServerSession(TtslTCPServer& server, TtslTCPListener* listener,
                                             std::unique_ptr<TtslVirtualTransport> connection)
    : TtslTCPServerSession(server, listener, std::move(connection)),
      FTextConnection(dynamic_cast<TtslTextConnection*>(Connection())) {
  if (!FTextConnection) throw EInvalidCast("Invalid class typecast");
}

// ---------------------------------------------------------------------------
// TtslTCPServer

TtslTCPServer::TtslTCPServer()
    : FSessionClass(SessionClassOf<TtslTCPServerSession>()),
      FConnectionClass([] { return std::make_unique<TtslTextConnection>(); }) {}

TtslTCPServer::~TtslTCPServer() {
  StopAndWaitForSessions();
}

void TtslTCPServer::StopAndWaitForSessions() {
  if (FStopped) return;
  FStopped = true;
  try {
    SetActive(false);
  } catch (const std::exception& e) {
    tsl::DebugException("TtslTCPServer shutdown", e);
  }
  std::unique_lock guard(FLock);
  // Wakes every session that waits on its connection; each one then ends
  // and closes its connection on its own thread.
  for (TtslTCPServerSession* session : FSessions) session->ShutdownConnection();
  // The sessions refer to this server: it must not go before the last of them.
  using namespace std::chrono;
  const auto anyLeft = [&] { return !FSessions.empty() || FEndingSessions > 0; };
  while (anyLeft()) {
    const auto roundEnd = steady_clock::now() + seconds(10);
    while (anyLeft() && steady_clock::now() < roundEnd)
      FSessionsGone.wait_for(guard, milliseconds(100));
    if (anyLeft())
      tsl::DebugMsg("DUV server has still has active sessions after 10 seconds. will keep trying.");
  }
}

void TtslTCPServer::AddSession(TtslTCPServerSession* session) {
  std::lock_guard guard(FLock);
  FSessions.push_back(session);
}

void TtslTCPServer::RemoveSession(TtslTCPServerSession* session) {
  std::lock_guard guard(FLock);
  auto it = std::find(FSessions.begin(), FSessions.end(), session);
  if (it != FSessions.end()) FSessions.erase(it);
  if (!session->FCountedAddress.empty()) ReleaseAddressLocked(session->FCountedAddress);
  ++FEndingSessions;
}

void TtslTCPServer::SessionEnded() {
  // Notified under the lock: the waiting server may destroy the condition as
  // soon as it can take the lock.
  std::lock_guard guard(FLock);
  --FEndingSessions;
  FSessionsGone.notify_all();
}

bool TtslTCPServer::ReserveAddress(const std::string& address) {
  std::lock_guard guard(FLock);
  int& count = FAddressCounts[address];
  if (count >= FMaxConnectionsPerAddress) {
    if (count == 0) FAddressCounts.erase(address);
    return false;
  }
  ++count;
  return true;
}

void TtslTCPServer::ReleaseAddress(const std::string& address) {
  std::lock_guard guard(FLock);
  ReleaseAddressLocked(address);
}

void TtslTCPServer::ReleaseAddressLocked(const std::string& address) {
  auto count = FAddressCounts.find(address);
  if (count != FAddressCounts.end() && --count->second <= 0) FAddressCounts.erase(count);
}

TtslTCPServerSession* TtslTCPServer::IdlestSession(int64_t& idleSince) {
  TtslTCPServerSession* idlest = nullptr;
  for (TtslTCPServerSession* session : FSessions) {
    const int64_t since = session->FIdleSince.load();
    if (since != 0 && since < idleSince) {
      idleSince = since;
      idlest = session;
    }
  }
  return idlest;
}

void TtslTCPServer::CloseOverdueSessions(int64_t now) {
  std::lock_guard guard(FLock);
  for (TtslTCPServerSession* session : FSessions) {
    int64_t deadline = session->FDeadline.load();
    if (deadline == 0 || deadline > now) continue;
    // Once: the session may set a new deadline meanwhile, which stands.
    if (!session->FDeadline.compare_exchange_strong(deadline, 0)) continue;
    tsl::DebugMsg("duvServer: a session passed its deadline and is closed.");
    session->ShutdownConnection();
  }
}

int TtslTCPServer::SessionCount() {
  std::lock_guard guard(FLock);
  return static_cast<int>(FSessions.size());
}

int TtslTCPServer::IdleSessionCount() {
  std::lock_guard guard(FLock);
  return static_cast<int>(std::count_if(FSessions.begin(), FSessions.end(),
                                        [](TtslTCPServerSession* s) { return s->Idle(); }));
}

int TtslTCPServer::ListeningPort() const {
  std::lock_guard guard(ServerList()->Lock());
  return FListeners.empty() ? 0 : FListeners.front()->LocalPort();
}

void TtslTCPServer::SetActive(bool value) {
  if (value == FActive) return;
  if (value) {
    const std::string bindings = FBindings.empty() ? std::string("0.0.0.0") : FBindings;
    for (const std::string& address : tcp_server_detail::SplitAtBlanks(bindings)) {
      std::unique_ptr<TtslTCPListener> listener =
          FOnCreateListenSocket ? FOnCreateListenSocket() : std::make_unique<TtslTCPListener>();
      BindListener(std::move(listener), address, FDefaultPort);
    }
    bool any;
    {
      std::lock_guard guard(ServerList()->Lock());
      any = !FListeners.empty();
    }
    if (any) {
      ServerList()->AddServer(this);
      FPort = FDefaultPort;
      FActive = true;
    }
    return;
  }
  std::shared_ptr<TtslServerList> list = ServerList();
  {
    std::lock_guard guard(list->Lock());
    for (auto it = FListeners.rbegin(); it != FListeners.rend(); ++it) {
      try {
        (*it)->Shutdown(SD_BOTH);
      } catch (const EtslSocketError&) {
      }
    }
  }
  list->RemoveServer(this);
  {
    std::lock_guard guard(list->Lock());
    while (!FListeners.empty()) {
      try {
        FListeners.back()->Close();
      } catch (const EtslSocketError&) {
      }
      FListeners.pop_back();
    }
  }
  FPort = 0;
  FActive = false;
}

void TtslTCPServer::BindListener(std::unique_ptr<TtslTCPListener> listener,
                                 const std::string& address, int port) {
  try {
    listener->Bind(address, port);
    listener->Listen(ListenBacklog);
    // The accept thread only accepts what poll reported; it must never block
    // in accept when the peer has gone again.
    listener->SetNonBlocking(true);
  } catch (const EtslSocketError& e) {
    tsl::DebugMsg("bind/listen failed for \"" + address + "\":" + std::to_string(port) + " : " +
                  e.Message());
    return;
  }
  tsl::DebugMsg("server listening at " + listener->LocalIP() + ":" +
                std::to_string(listener->LocalPort()));
  std::shared_ptr<TtslServerList> list = ServerList();
  {
    std::lock_guard guard(list->Lock());
    FListeners.push_back(std::move(listener));
  }
  list->Wake('A');
}

void TtslTCPServer::AcceptClient(TtslTCPListener& listener) {
  std::unique_ptr<TtslVirtualTransport> connection = FConnectionClass();
  if (FIOHandler) {
    try {
      connection->SetTransport(FIOHandler->AcceptConnection(listener));
    } catch (const Exception& e) {
      tsl::DebugMsg("Server transport failure(" + e.ClassName() + ": " + e.Message() + ")");
    }
    if (!connection->Transport()) return;
  } else if (!connection->Accept(listener)) {
    tsl::DebugMsg("duvServer: Failed to accept connection.");
    return;
  }
  std::string counted;
  if (FMaxConnectionsPerAddress > 0) {
    const std::string peer = connection->PeerIP();
    if (!ReserveAddress(peer)) {
      tsl::DebugMsg("duvServer: connection limit per address reached for " + peer + ".");
      return;  // the connection closes here
    }
    counted = peer;
  }
  std::shared_ptr<TtslTCPServerSession> session;
  try {
    connection->SetKeepAlive(KeepAliveSeconds);
    if (FReadTimeout > 0) connection->SetReadTimeout(FReadTimeout * 1000);
    if (FWriteTimeout > 0) connection->SetWriteTimeout(FWriteTimeout * 1000);
    session = FSessionClass(*this, &listener, std::move(connection));
  } catch (...) {
    if (!counted.empty()) ReleaseAddress(counted);
    throw;
  }
  // From here the session gives the address back when it leaves the server.
  session->FCountedAddress = counted;
  std::shared_ptr<TtslServerList> list = ServerList();
  session->FServerList = list;
  if (!list->AcquireSession()) {
    tsl::DebugMsg("duvServer: session limit exceeded.");
    return;  // the session goes here and closes its connection
  }
  list->PollPool().Start([session]() mutable { return RunSession(session); });
}

bool TtslTCPServer::RunSession(std::shared_ptr<TtslTCPServerSession>& session) {
  if (!session) return true;
  bool started = false;
  try {
    session->Start();
    started = true;
    TtslTCPServer& server = session->Server();
    if (server.FOnExecute) server.FOnExecute(*session);
    session->Execute();
  } catch (const EtslSocketError& e) {
    if (started)
      tsl::DebugMsg("duvServer: session socket error " + e.ClassName() + " " + e.Message());
    else
      tsl::DebugMsg("duvServer: session failed with " + e.ClassName() + " " + e.Message());
  } catch (const std::exception& e) {
    tsl::DebugMsg("duvServer: session failed with " + tcp_server_detail::ErrorClassName(e) + " " +
                  ExceptionMessage(e));
  }
  session.reset();
  return true;
}

// ---------------------------------------------------------------------------
// Poll thread pool

struct TtslPollThreadPool::TShared {
  struct TWorker {
    std::condition_variable Wake;
    TPollJob Job;
  };
  std::mutex Lock;
  std::vector<TWorker*> Idle;  // last in, first out
  // Every worker thread not joined yet; a thread is added under the lock
  // before it can reach its own end, which also takes the lock.
  std::map<std::thread::id, std::thread> Threads;
  // Threads whose body has returned: joining them is quick.
  std::vector<std::thread::id> Returned;
  int Running = 0;  // worker threads whose body has not returned
  std::condition_variable Changed;
  bool Terminated = false;

  static void RunJob(TPollJob& job) {
    for (;;) {
      try {
        if (job()) return;
      } catch (const std::exception& e) {
        try {
          char address[32];
          std::snprintf(address, sizeof address, "%p", static_cast<void*>(&job));
          tsl::DebugMsg(std::string("Exception in Poll thread for proc: $") + address +
                        ": ClassName: " + tcp_server_detail::ErrorClassName(e) +
                        ", Message: " + ExceptionMessage(e) + ", BackTrace: " + CallStackText(0));
        } catch (const std::exception& inner) {
          tsl::DebugString("Exception in Poll thread exception handler: ClassName: " +
                               tcp_server_detail::ErrorClassName(inner),
                           "Message: " + ExceptionMessage(inner));
        }
      }
    }
  }

  static void ThreadBody(std::shared_ptr<TShared> shared, std::unique_ptr<TWorker> worker) {
    std::unique_lock guard(shared->Lock);
    for (;;) {
      guard.unlock();
      RunJob(worker->Job);
      guard.lock();
      worker->Job = nullptr;
      if (shared->Terminated) break;
      shared->Idle.push_back(worker.get());
      // Start takes a worker off the idle list and gives it its job under the
      // lock, so a job handed over as the wait runs out is still seen here.
      worker->Wake.wait_for(guard, std::chrono::milliseconds(IdleMilliseconds),
                            [&] { return worker->Job || shared->Terminated; });
      if (worker->Job && !shared->Terminated) continue;
      auto it = std::find(shared->Idle.begin(), shared->Idle.end(), worker.get());
      if (it != shared->Idle.end()) shared->Idle.erase(it);
      break;
    }
    shared->Returned.push_back(std::this_thread::get_id());
    --shared->Running;
    shared->Changed.notify_all();
  }

  // Takes the threads that have returned, to be joined outside the lock.
  std::vector<std::thread> TakeReturnedLocked() {
    std::vector<std::thread> returned;
    for (const std::thread::id& id : Returned) {
      auto it = Threads.find(id);
      returned.push_back(std::move(it->second));
      Threads.erase(it);
    }
    Returned.clear();
    return returned;
  }
};

TtslPollThreadPool::TtslPollThreadPool() : FShared(std::make_shared<TShared>()) {}

TtslPollThreadPool::~TtslPollThreadPool() {
  std::vector<std::thread> returned;
  std::vector<std::thread> stillRunning;
  {
    std::unique_lock guard(FShared->Lock);
    FShared->Terminated = true;
    for (TShared::TWorker* worker : FShared->Idle) worker->Wake.notify_one();
    // A thread that has merely left its loop still runs its thread-exit
    // clean-up (a TLS library frees its per-thread state there); joining it is
    // what makes the pool's end the end of its threads.
    FShared->Changed.wait_for(guard, std::chrono::milliseconds(RunningJobWaitMilliseconds),
                              [&] { return FShared->Running == 0; });
    returned = FShared->TakeReturnedLocked();
    for (auto& [id, thread] : FShared->Threads) stillRunning.push_back(std::move(thread));
    FShared->Threads.clear();
  }
  for (std::thread& thread : returned) thread.join();
  // A job that outlives the wait keeps the shared state alive and ends on its own.
  for (std::thread& thread : stillRunning) thread.detach();
}

std::thread::id TtslPollThreadPool::Start(TPollJob job) {
  std::vector<std::thread> returned;
  std::thread::id id;
  {
    std::lock_guard guard(FShared->Lock);
    returned = FShared->TakeReturnedLocked();
    if (!FShared->Idle.empty()) {
      TShared::TWorker* worker = FShared->Idle.back();
      FShared->Idle.pop_back();
      worker->Job = std::move(job);
      worker->Wake.notify_one();
    } else {
      auto worker = std::make_unique<TShared::TWorker>();
      worker->Job = std::move(job);
      std::thread thread(&TShared::ThreadBody, FShared, std::move(worker));
      id = thread.get_id();
      FShared->Threads.emplace(id, std::move(thread));
      ++FShared->Running;
    }
  }
  for (std::thread& thread : returned) thread.join();
  return id;
}

int TtslPollThreadPool::IdleCount() {
  std::lock_guard guard(FShared->Lock);
  return static_cast<int>(FShared->Idle.size());
}

// ---------------------------------------------------------------------------
// Server list

TtslServerList::TtslServerList() {
  FWakeSocket = std::make_unique<TtslUDPSocket>();
  FWakeSocket->Bind("127.0.0.1", 0);
  FWakeSocket->Connect("127.0.0.1", FWakeSocket->LocalPort());
  FWakeSocket->SetNonBlocking(true);
  FPollPool = std::make_unique<TtslPollThreadPool>();
}

TtslServerList::~TtslServerList() {
  RemoveAllServers();
  FPollPool.reset();
  FWakeSocket.reset();
}

void TtslServerList::RemoveAllServers() {
  for (;;) {
    TtslTCPServer* server = nullptr;
    {
      std::lock_guard guard(FLock);
      if (FServers.empty()) break;
      server = FServers.back();
    }
    RemoveServer(server);
  }
}

void TtslServerList::AddServer(TtslTCPServer* server) {
  std::lock_guard guard(FLock);
  if (FServers.empty() && !FServerThread.joinable()) {
    FServerThreadTerminated = false;
    FServerThread = std::thread(&TtslServerList::ServerThreadLoop, this);
  }
  if (std::find(FServers.begin(), FServers.end(), server) == FServers.end())
    FServers.push_back(server);
  Wake('A');
}

void TtslServerList::RemoveServer(TtslTCPServer* server) {
  std::thread finished;
  {
    std::lock_guard guard(FLock);
    Wake('R');
    auto it = std::find(FServers.begin(), FServers.end(), server);
    if (it != FServers.end()) FServers.erase(it);
    if (FServers.empty() && FServerThread.joinable()) {
      FServerThreadTerminated = true;
      finished = std::move(FServerThread);
    }
  }
  if (finished.joinable()) {
    // Waited for outside the lock, so that a poll in progress can finish.
    if (finished.get_id() == std::this_thread::get_id())
      finished.detach();
    else
      finished.join();
  }
}

bool TtslServerList::AcquireSession() {
  const int before = FSessionCount.fetch_add(1);
  if (before >= MaxSessions - EvictionHeadroom) CloseIdlestSession();
  return before < MaxSessions;
}

void TtslServerList::CloseIdlestSession() {
  std::lock_guard guard(FLock);
  TtslTCPServer* owner = nullptr;
  int64_t since = INT64_MAX;
  for (TtslTCPServer* server : FServers) {
    std::lock_guard sessions(server->FLock);
    if (server->IdlestSession(since)) owner = server;
  }
  if (!owner) return;
  // Found again under the owner's lock, which keeps the session alive while
  // its connection is shut down.
  std::lock_guard sessions(owner->FLock);
  int64_t again = INT64_MAX;
  TtslTCPServerSession* idlest = owner->IdlestSession(again);
  if (!idlest || !idlest->FIdleSince.compare_exchange_strong(again, 0)) return;
  idlest->ShutdownConnection();
}

void TtslServerList::CloseOverdueSessions() {
  const auto now = std::chrono::steady_clock::now();
  if (now < FNextSweep) return;
  FNextSweep = now + std::chrono::milliseconds(SweepMilliseconds);
  std::lock_guard guard(FLock);
  for (TtslTCPServer* server : FServers)
    server->CloseOverdueSessions(tcp_server_detail::Ticks(now));
}

void TtslServerList::ReleaseSession() {
  FSessionCount.fetch_sub(1);
}

void TtslServerList::Wake(char code) {
  try {
    FWakeSocket->Send(&code, 1);
  } catch (const EtslSocketError&) {
    // The accept thread then sees the change after its wait.
  }
}

void TtslServerList::Poll(int milliseconds) {
  struct TWatched {
    TtslTCPServer* Server;
    TtslTCPListener* Listener;
  };
  std::vector<pollfd> fds;
  std::vector<TWatched> watched;
  {
    std::lock_guard guard(FLock);
    fds.push_back({FWakeSocket->GetHandle(), POLLIN, 0});
    watched.push_back({nullptr, nullptr});
    for (TtslTCPServer* server : FServers)
      for (const auto& listener : server->FListeners) {
        fds.push_back({listener->GetHandle(), POLLIN, 0});
        watched.push_back({server, listener.get()});
      }
  }
  int ready;
  do {
    ready = ::poll(fds.data(), fds.size(), milliseconds);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return;
  std::lock_guard guard(FLock);
  if (fds[0].revents & POLLIN) {
    char drop[64];
    while (FWakeSocket->Recv(drop, sizeof drop) > 0) {
    }
  }
  for (size_t i = 1; i < fds.size(); ++i) {
    if (!(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
    // Only a listener that is still registered under the same descriptor:
    // one closed during the wait may have had its number reused.
    TtslTCPServer* server = watched[i].Server;
    if (std::find(FServers.begin(), FServers.end(), server) == FServers.end()) continue;
    const auto& listeners = server->FListeners;
    const bool current = std::any_of(listeners.begin(), listeners.end(), [&](const auto& l) {
      return l.get() == watched[i].Listener && l->GetHandle() == fds[i].fd;
    });
    if (!current) continue;
    AcceptPending(*server, *watched[i].Listener);
  }
}

void TtslServerList::AcceptPending(TtslTCPServer& server, TtslTCPListener& listener) {
  for (int n = 0; n < tcp_server_detail::kAcceptsPerPass; ++n) {
    try {
      server.AcceptClient(listener);
    } catch (const std::exception& e) {
      tsl::DebugMsg("duvSocks Server Error - " + tcp_server_detail::ErrorClassName(e) + ":" +
                    ExceptionMessage(e));
    }
    // Another connection already waiting is taken at once: a backlog that
    // fills makes the system drop connection attempts, and a client that
    // retries waits a second or more.
    if (!listener.Readable(0)) break;
  }
}

void TtslServerList::ServerThreadLoop() {
  while (!FServerThreadTerminated) {
    try {
      Poll(SessionCount() > 0 ? SweepMilliseconds : 10000);
      CloseOverdueSessions();
    } catch (const std::exception& e) {
      tsl::DebugMsg("CRITICAL: Unexpected Server Exception: " +
                    tcp_server_detail::ErrorClassName(e) + " " + ExceptionMessage(e));
    }
  }
}

// ---------------------------------------------------------------------------
// The process-wide instance

namespace tcp_server_detail {

struct TServerListHolder {
  std::mutex Lock;
  std::shared_ptr<TtslServerList> Instance;
};

TServerListHolder& Holder() {
  static TServerListHolder holder;
  return holder;
}

}  // namespace tcp_server_detail

std::shared_ptr<TtslServerList> ServerList() {
  auto& holder = tcp_server_detail::Holder();
  std::lock_guard guard(holder.Lock);
  if (!holder.Instance) holder.Instance = std::make_shared<TtslServerList>();
  return holder.Instance;
}

void FreeServerList() {
  std::shared_ptr<TtslServerList> list;
  {
    auto& holder = tcp_server_detail::Holder();
    std::lock_guard guard(holder.Lock);
    list = std::move(holder.Instance);
  }
  if (list) list->RemoveAllServers();
}

}  // namespace kx
