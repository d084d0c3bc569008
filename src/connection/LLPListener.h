// The MLLP listeners: where most HL7 v2 messages enter the server. A sender
// opens a TCP connection, sends a framed message and gets the reply on the
// same connection before it sends the next one.
//
// A listener (TLLPSetup) owns a TCP server on its port; each connection runs
// on its own session thread, which cuts frames with TMLLPFramer and hands each
// message with the peer's address to ProcessMessage. An error while processing
// closes the connection without a reply. Only peers inside the listener's
// allowed networks are served; the others are closed at once.
//
// TLLPManager keeps the running listeners and the processor classes by
// display name. StartOpenLLPListeners starts the configured open listeners
// ("LLPLISTENER\" sections), StopOpenLLPListeners stops them.
//
// Thread safety: ProcessMessage is re-entrant and runs on the session
// threads. A listener's settings, Active and the manager's lists are changed
// by one thread at a time (start-up, shutdown, the administration frame);
// GetLLPManager, ReleaseLLPManager and the start and stop of the open
// listeners take their own locks.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Interface.h"

namespace kx {

class TPeerNetworks;
class TStrings;
class TtslTCPServer;
class TtslTCPServerSession;

class ILLPSetup : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{83361AD7-64DC-4FEF-82B9-65BCFB42DB2B}");
  // True while the listener listens.
  virtual bool Active() = 0;
  virtual int32_t MaxConnections() = 0;
  virtual std::string Password() = 0;
  virtual int32_t Port() = 0;
  virtual std::string UserName() = 0;
  // The allowed peer networks, numeric CIDR separated by blanks.
  virtual std::string AllowedNetworks() = 0;
  virtual void ProcessMessage(const std::string& message, const std::string& peerAddress,
                              std::string& reply) = 0;
  // True starts listening unless already listening; false stops.
  virtual void SetActive(bool value) = 0;
  virtual void SetMaxConnections(int32_t value) = 0;
  virtual void SetPassword(const std::string& value) = 0;
  virtual void SetPort(int32_t value) = 0;
  virtual void SetUserName(const std::string& value) = 0;
  // Raises EHL7ConfigError for an entry that is no address or network.
  virtual void SetAllowedNetworks(const std::string& value) = 0;
};
using ILLPSetupPtr = std::shared_ptr<ILLPSetup>;

class TLLPSetup : public TkxInterfacedObject, public virtual ILLPSetup {
 public:
  // Only the loopback networks until the settings say otherwise.
  static constexpr const char* DefaultAllowedNetworks = "127.0.0.0/8 ::1";
  // Image index of the listener's status reports.
  static constexpr int32_t StatusImage = 10;

  TLLPSetup();
  ~TLLPSetup() override;

  bool Active() override;
  int32_t MaxConnections() override { return FMaxConnections; }
  std::string Password() override { return FPassword; }
  int32_t Port() override { return FPort; }
  std::string UserName() override { return FUserName; }
  std::string AllowedNetworks() override { return FAllowedNetworksText; }
  void ProcessMessage(const std::string& message, const std::string& peerAddress,
                      std::string& reply) override;
  void SetActive(bool value) override;
  void SetMaxConnections(int32_t value) override { FMaxConnections = value; }
  void SetPassword(const std::string& value) override { FPassword = value; }
  void SetPort(int32_t value) override { FPort = value; }
  void SetUserName(const std::string& value) override { FUserName = value; }
  void SetAllowedNetworks(const std::string& value) override;
  // The local addresses to listen on, separated by blanks; empty for all.
  void SetBindings(const std::string& value) { FBindings = value; }

 protected:
  virtual std::string Process(const std::string& message, const std::string& peerAddress) = 0;

 private:
  // Serves one connection: frames in, replies out, until the peer closes or
  // an error closes it.
  void Serve(TtslTCPServerSession& session);
  void StartListening();

  int32_t FMaxConnections = 1;
  int32_t FPort = 6000;
  std::string FUserName;
  std::string FPassword;
  std::string FBindings;
  std::string FAllowedNetworksText;
  std::shared_ptr<const TPeerNetworks> FAllowedNetworks;
  std::atomic<int32_t> FConnections{0};
  std::unique_ptr<TtslTCPServer> FServer;
};

// Plain HL7 under the listener's user ("Open Server Access").
class TOpenServerProcessor : public TLLPSetup {
 protected:
  std::string Process(const std::string& message, const std::string& peerAddress) override;
  virtual std::string DecodeIncoming(const std::string& message, const std::string& peerAddress);
  virtual std::string EncodeOutgoing(const std::string& reply);
};

// Where a listener listens and whom it serves; empty texts keep the defaults
// (every local address; TLLPSetup::DefaultAllowedNetworks).
struct TLLPNetworkSettings {
  std::string AllowedNetworks;
  std::string Bindings;
};

class ILLPManager : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{DDCF9B61-CDD0-46A7-974D-87F0E5D13322}");
  virtual ILLPSetupPtr Items(int index) = 0;
  // Creates the processor class, sets its port and limit, starts it when
  // active, then sets the user; raises EHL7ConfigError for an unknown class.
  virtual ILLPSetupPtr AddListener(const std::string& className, int32_t port,
                                   int32_t maxConnections, bool active, const std::string& userName,
                                   const std::string& password,
                                   const TLLPNetworkSettings& network) = 0;
  virtual void Clear() = 0;
  virtual int Count() = 0;
  // Fills list with "display name=class name" lines.
  virtual void GetProcessors(TStrings& list) = 0;
  virtual void RegisterProcessor(const std::string& displayName, const std::string& className) = 0;
  virtual void StartAll() = 0;
  virtual void StopAll() = 0;
};
using ILLPManagerPtr = std::shared_ptr<ILLPManager>;

class TLLPManager : public TkxInterfacedObject, public virtual ILLPManager {
 public:
  ~TLLPManager() override;
  ILLPSetupPtr Items(int index) override;
  ILLPSetupPtr AddListener(const std::string& className, int32_t port, int32_t maxConnections,
                           bool active, const std::string& userName, const std::string& password,
                           const TLLPNetworkSettings& network) override;
  void Clear() override;
  int Count() override { return static_cast<int>(FListeners.size()); }
  void GetProcessors(TStrings& list) override;
  void RegisterProcessor(const std::string& displayName, const std::string& className) override;
  void StartAll() override;
  void StopAll() override;

 private:
  std::vector<ILLPSetupPtr> FListeners;
  std::vector<std::pair<std::string, std::string>> FProcessors;
};

ILLPManagerPtr GetLLPManager();
// Stops every listener and drops the process-wide manager.
void ReleaseLLPManager();

// The keys of a listener section with its allowed peer networks and the
// local addresses it listens on.
inline constexpr const char* AllowedNetworksKey = "ALLOWED_NETWORKS";
inline constexpr const char* BindingsKey = "BINDINGS";

// One configured open listener (an "LLPLISTENER\" section).
struct TOpenListenerSettings {
  std::string SectionName;
  int32_t Port = 0;
  int32_t MaxConnections = 2;
  std::string UserName;
  std::string Password;
  TLLPNetworkSettings Network;
};

// The open listeners' settings ("LLPLISTENER-SETUP"/"ENABLED" and the
// listener sections in the store's order), read by the caller from the
// configuration.
struct TOpenLLPSettings {
  bool Enabled = false;
  std::vector<TOpenListenerSettings> Listeners;
};

// Starts the configured open listeners once: nothing when not enabled or
// when no listener is configured (a later call tries again). A section
// whose port is not usable (0 or above 65535) or whose networks do not read
// is skipped with a log line and a status report; the sections after it
// still start.
void StartOpenLLPListeners(const TOpenLLPSettings& settings);
void StopOpenLLPListeners();
bool OpenLLPListenersStarted();

}  // namespace kx
