#include "connection/LLPListener.h"

#include <mutex>
#include <vector>

#include "connection/MessageModule.h"
#include "connection/PeerNetworks.h"
#include "connection/TrafficCounter.h"
#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/StatusManagerIntf.h"
#include "platform/StringList.h"
#include "transport/Connection.h"
#include "transport/MLLPFramer.h"
#include "transport/TCPServer.h"
#include "transport/TransportErrors.h"

namespace kx {

namespace {

constexpr const char* OpenProcessorClass = "TOpenServerProcessor";
constexpr const char* OpenProcessorName = "Open Server Access";
// Level of the per-message lines of the open listeners.
constexpr int32_t MessageLogLevel = 1;
constexpr size_t ReadChunk = 65536;

void Report(const std::string& text) {
  GetFramework()->StatusManager()->StatusGlyph(text, TLLPSetup::StatusImage, 0);
}

bool UsablePort(int32_t port) {
  return port > 0 && port <= 65535;
}

// What the log may hold of a message: its size and control id, never its
// content, which carries patient data.
std::string MessageSummary(const std::string& message, const std::string& peerAddress) {
  return std::to_string(message.size()) + " Bytes from " + peerAddress + ", control id \"" +
         HL7ControlId(message) + "\"";
}

// Holds one of the listener's connection places while it lives.
class TConnectionSlot {
 public:
  TConnectionSlot(std::atomic<int32_t>& count, int32_t limit)
      : FCount(count), FTaken(count.fetch_add(1) < limit) {}
  ~TConnectionSlot() { FCount.fetch_sub(1); }
  TConnectionSlot(const TConnectionSlot&) = delete;
  TConnectionSlot& operator=(const TConnectionSlot&) = delete;
  bool Taken() const { return FTaken; }

 private:
  std::atomic<int32_t>& FCount;
  bool FTaken;
};

}  // namespace

// ---------------------------------------------------------------------------
// TLLPSetup

TLLPSetup::TLLPSetup() {
  SetAllowedNetworks(DefaultAllowedNetworks);
}

TLLPSetup::~TLLPSetup() {
  // Ends the sessions (which use this setup) before anything else goes.
  FServer.reset();
}

bool TLLPSetup::Active() {
  return FServer && FServer->Active();
}

void TLLPSetup::SetAllowedNetworks(const std::string& value) {
  try {
    FAllowedNetworks = std::make_shared<const TPeerNetworks>(value);
  } catch (const EConvertError& e) {
    // A listener section with a bad network list is a configuration fault of
    // that section only.
    throw EHL7ConfigError("LLP listener allowed networks: " + e.Message());
  }
  FAllowedNetworksText = value;
}

void TLLPSetup::SetActive(bool value) {
  if (value) {
    if (!Active()) StartListening();
  } else if (FServer) {
    FServer.reset();
  }
}

void TLLPSetup::StartListening() {
  if (!UsablePort(FPort))
    throw EHL7ConfigError("LLP listener port " + std::to_string(FPort) + " is not usable");
  FServer.reset();
  auto server = std::make_unique<TtslTCPServer>();
  server->SetBindings(FBindings);
  server->SetDefaultPort(FPort);
  server->SetOnExecute([this](TtslTCPServerSession& session) { Serve(session); });
  server->SetActive(true);
  if (server->Active()) {
    Report("LLP Server listening on Port " + std::to_string(FPort));
  } else {
    const std::string text =
        "LLP Server failed to start! - cannot listen on port " + std::to_string(FPort);
    GetFramework()->Log()->Log(llError, text, FBindings);
    Report(text);
  }
  FServer = std::move(server);
}

void TLLPSetup::ProcessMessage(const std::string& message, const std::string& peerAddress,
                               std::string& reply) {
  reply = Process(message, peerAddress);
}

void TLLPSetup::Serve(TtslTCPServerSession& session) {
  auto* connection = dynamic_cast<TtslTextConnection*>(session.Connection());
  if (!connection) return;
  const IkxLogPtr log = GetFramework()->Log();
  const std::string peer = connection->PeerIP();
  if (!FAllowedNetworks->Contains(peer)) {
    log->Log(llError, "LLP connection refused",
             "Peer " + peer + " is outside the allowed networks of port " + std::to_string(FPort));
    return;
  }
  const TConnectionSlot slot(FConnections, FMaxConnections);
  if (!slot.Taken()) {
    log->Log(llError, "LLP connection refused",
             "Port " + std::to_string(FPort) + " already serves " +
                 std::to_string(FMaxConnections) + " connections; " + peer + " closed");
    return;
  }
  TMLLPFramer framer;
  std::vector<char> buffer(ReadChunk);
  try {
    for (;;) {
      session.SetIdle(!framer.InFrame());
      const int count = connection->ReadAvailable(buffer.data(), static_cast<int>(buffer.size()));
      session.SetIdle(false);
      if (count == 0) return;
      size_t offset = 0;
      while (offset < static_cast<size_t>(count)) {
        size_t consumed = 0;
        const auto result = framer.Feed(buffer.data() + offset, count - offset, consumed);
        offset += consumed;
        if (result == TMLLPFramer::TResult::NeedMore) break;
        if (result == TMLLPFramer::TResult::Error) {
          log->Log(llError, "LLP framing error", framer.FaultText() + " from " + peer);
          return;
        }
        const std::string message = framer.TakeFrame();
        std::string reply;
        try {
          ProcessMessage(message, peer, reply);
        } catch (const std::exception& e) {
          log->Log(llError, "Error processing LLP Message", MessageSummary(message, peer));
          log->SendException(&e, "TLLPSetup.ReceiveMessage", true);
          return;
        }
        // An empty reply writes nothing.
        if (!reply.empty()) {
          connection->WriteText(TMLLPFramer::Frame(reply));
          connection->flush();
        }
      }
    }
  } catch (const EtslException& e) {
    // The peer went away or the server is stopping.
    log->Log(llInfo, "LLP connection closed", peer + ": " + e.what());
  }
}

// ---------------------------------------------------------------------------
// TOpenServerProcessor

std::string TOpenServerProcessor::Process(const std::string& message,
                                          const std::string& peerAddress) {
  const std::string decoded = DecodeIncoming(message, peerAddress);
  const std::string reply = GetMessageModule()->ProcessMessageAsUser(
      decoded, UserName(), TMessageEncryption::None, message, Password());
  return EncodeOutgoing(reply);
}

std::string TOpenServerProcessor::DecodeIncoming(const std::string& message,
                                                 const std::string& /*peerAddress*/) {
  const IFrameworkPtr framework = GetFramework();
  framework->StatusManager()->StatusText("Unencrypted messsage from " + UserName(), false);
  framework->Log()->Log(MessageLogLevel, "Non Encrypted LLP Message from " + UserName(),
                        std::to_string(message.size()) + " Bytes");
  if (const ITrafficCounterPtr counter = FindTrafficCounter())
    counter->CountIncoming(UserName(), static_cast<int64_t>(message.size()));
  return message;
}

std::string TOpenServerProcessor::EncodeOutgoing(const std::string& reply) {
  GetFramework()->Log()->Log(MessageLogLevel, "Non Encrypted LLP Response to " + UserName(),
                             std::to_string(reply.size()) + " Bytes");
  if (const ITrafficCounterPtr counter = FindTrafficCounter())
    counter->CountOutgoing(UserName(), static_cast<int64_t>(reply.size()));
  return reply;
}

// ---------------------------------------------------------------------------
// TLLPManager

TLLPManager::~TLLPManager() {
  Clear();
}

ILLPSetupPtr TLLPManager::Items(int index) {
  if (index < 0 || index >= Count())
    throw EHL7ParameterError("LLP listener index " + std::to_string(index) + " out of range");
  return FListeners[static_cast<size_t>(index)];
}

ILLPSetupPtr TLLPManager::AddListener(const std::string& className, int32_t port,
                                      int32_t maxConnections, bool active,
                                      const std::string& userName, const std::string& password,
                                      const TLLPNetworkSettings& network) {
  if (className != OpenProcessorClass)
    throw EHL7ConfigError("Unknown LLP processor class \"" + className + "\"");
  auto listener = TkxInterfacedObject::Create<TOpenServerProcessor>();
  listener->SetMaxConnections(maxConnections);
  listener->SetPort(port);
  if (!network.AllowedNetworks.empty()) listener->SetAllowedNetworks(network.AllowedNetworks);
  listener->SetBindings(network.Bindings);
  listener->SetUserName(userName);
  listener->SetPassword(password);
  if (active) listener->SetActive(true);
  FListeners.push_back(listener);
  return listener;
}

void TLLPManager::Clear() {
  StopAll();
  FListeners.clear();
}

void TLLPManager::GetProcessors(TStrings& list) {
  list.Clear();
  for (const auto& [name, className] : FProcessors) list.Add(name + "=" + className);
}

void TLLPManager::RegisterProcessor(const std::string& displayName, const std::string& className) {
  for (auto& entry : FProcessors)
    if (entry.first == displayName) {
      entry.second = className;
      return;
    }
  FProcessors.emplace_back(displayName, className);
}

void TLLPManager::StartAll() {
  for (const auto& listener : FListeners) listener->SetActive(true);
}

void TLLPManager::StopAll() {
  for (const auto& listener : FListeners) listener->SetActive(false);
}

// ---------------------------------------------------------------------------
// The process-wide manager and the open listeners

namespace {

struct TOpenListeners {
  std::mutex ManagerLock;  // guards Manager
  ILLPManagerPtr Manager;
  std::mutex StartLock;  // held for a whole start or stop
  bool Started = false;  // guarded by StartLock
};

TOpenListeners& OpenListeners() {
  static TOpenListeners state;
  return state;
}

}  // namespace

ILLPManagerPtr GetLLPManager() {
  TOpenListeners& state = OpenListeners();
  std::lock_guard guard(state.ManagerLock);
  if (!state.Manager) state.Manager = TkxInterfacedObject::Create<TLLPManager>();
  return state.Manager;
}

void ReleaseLLPManager() {
  TOpenListeners& state = OpenListeners();
  ILLPManagerPtr manager;
  {
    std::lock_guard guard(state.ManagerLock);
    manager.swap(state.Manager);
  }
  if (manager) manager->StopAll();
}

void StartOpenLLPListeners(const TOpenLLPSettings& settings) {
  TOpenListeners& state = OpenListeners();
  std::lock_guard guard(state.StartLock);
  if (state.Started || !settings.Enabled || settings.Listeners.empty()) return;
  const ILLPManagerPtr manager = GetLLPManager();
  manager->RegisterProcessor(OpenProcessorName, OpenProcessorClass);
  const IkxLogPtr log = GetFramework()->Log();
  for (const TOpenListenerSettings& listener : settings.Listeners) {
    // One unusable section must not keep the others from listening.
    try {
      manager->AddListener(OpenProcessorClass, listener.Port, listener.MaxConnections, true,
                           listener.UserName, listener.Password, listener.Network);
    } catch (const EHL7ConfigError& e) {
      log->Log(llError, "LLP listener skipped", listener.SectionName + ": " + e.what());
      Report("LLP listener " + listener.SectionName + " skipped: " + e.what());
    }
  }
  manager->StartAll();
  state.Started = true;
}

void StopOpenLLPListeners() {
  TOpenListeners& state = OpenListeners();
  std::lock_guard guard(state.StartLock);
  if (!state.Started) return;
  ReleaseLLPManager();
  state.Started = false;
}

bool OpenLLPListenersStarted() {
  TOpenListeners& state = OpenListeners();
  std::lock_guard guard(state.StartLock);
  return state.Started;
}

}  // namespace kx
