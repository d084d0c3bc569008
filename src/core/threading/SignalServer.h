// A small publish-and-subscribe hub inside the process. Subscribers register
// for keys (compared without regard to case) or for every key ("*"); a
// publisher fires a key, optionally naming itself as sender, and every matching
// subscriber's handler runs at once on the publisher's thread, except the
// sender's. The hub also carries parameter slots that a publisher fills before
// firing and the handlers read back.
//
// Thread safety: handlers run on the triggering thread while the server's
// lock is held. A handler may trigger another key on the same server from the
// same thread (the lock is re-entrant), but a handler that waits for another
// thread which itself triggers on this server blocks both. Subscribing and
// unsubscribing from other threads wait until a trigger has finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/object/InterfaceMap.h"
#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"
#include "platform/StringList.h"

namespace kx {

class ISignalServer;
using ISignalServerPtr = std::shared_ptr<ISignalServer>;

class ISubScribe : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B6BD61A3-9778-11D2-8F2D-444553540000}");
  // Calls the subscriber's handler when one is set.
  virtual void Notify(const std::string& key, const ISignalServerPtr& server) = 0;
  // Clears the handler: later notifications do nothing.
  virtual void Detach() = 0;
  // The subscriber's identity, matched against the sender and the subscriptions.
  virtual uintptr_t SubscriberId() = 0;
};
using ISubScribePtr = std::shared_ptr<ISubScribe>;

class ISignalServer : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{C9B80720-9867-11D2-8F2D-444553540000}");
  // Empty when index is negative or beyond the end.
  virtual std::string GetParam(int index) = 0;
  // Appends empty entries until index exists, then sets it.
  virtual void SetParam(int index, const std::string& value) = 0;
  virtual int32_t GetTag() = 0;
  virtual void SetTag(int32_t value) = 0;
  virtual TStringList& Data() = 0;
  virtual void AssignData(const TStrings& source) = 0;
  // Empties the parameters and Data; the tag becomes 0.
  virtual void ClearParams() = 0;
  // -1 when index is out of range.
  virtual int32_t GetParamValue(int index) = 0;
  virtual void Subscribe(const std::string& key, const ISubScribePtr& subscriber) = 0;
  virtual void SetParamValue(int index, int32_t value) = 0;
  virtual void TriggerEvent(const std::string& key, const ISubScribePtr& sender) = 0;
  // A key other than "*" and "": removes that key's subscription of the
  // subscriber; "*" or "": every subscription of the subscriber.
  virtual void Unsubscribe(const std::string& key, uintptr_t subscriberId) = 0;
};

using TSignalHandler = std::function<void(const std::string& key, const ISignalServerPtr& server)>;

class TSubscriber : public TkxInterfacedObject, public ISubScribe {
 public:
  // Assertion "Subscriber event cannot be nil" without a handler.
  explicit TSubscriber(TSignalHandler handler);
  void Notify(const std::string& key, const ISignalServerPtr& server) override;
  void Detach() override;
  uintptr_t SubscriberId() override { return reinterpret_cast<uintptr_t>(this); }

 private:
  std::mutex FLock;  // the handler may be detached while another thread notifies
  TSignalHandler FHandler;
};

class TSignalServer : public TkxInterfacedObject, public ISignalServer {
 public:
  TSignalServer();

  std::string GetParam(int index) override;
  void SetParam(int index, const std::string& value) override;
  int32_t GetTag() override;
  void SetTag(int32_t value) override;
  TStringList& Data() override { return FData; }
  void AssignData(const TStrings& source) override;
  void ClearParams() override;
  int32_t GetParamValue(int index) override;
  void SetParamValue(int index, int32_t value) override;
  // Subscribing twice for the same key is one subscription.
  void Subscribe(const std::string& key, const ISubScribePtr& subscriber) override;
  void Unsubscribe(const std::string& key, uintptr_t subscriberId) override;
  // Every subscriber of the key (or of "*") except the sender, in subscription
  // order. A handler that raises is logged ("TSignalServer.TriggerEvent") and
  // the others are still notified.
  void TriggerEvent(const std::string& key, const ISubScribePtr& sender) override;

  // True at creation: the sender is not notified of its own signals.
  bool NoSignalForSender() const { return FNoSignalForSender; }
  void SetNoSignalForSender(bool value) { FNoSignalForSender = value; }

 private:
  void GrowTo(int index);

  TInterfaceMap FSubscriptions;
  std::vector<std::pair<std::string, int32_t>> FParams;
  TStringList FData;
  int32_t FTag = 0;
  TMclCriticalSection FLock;
  std::atomic<bool> FNoSignalForSender{true};
};

class TCustomSigClient;

// Owns one signal server; clients that name it as their server component are
// told when it goes.
class TSigServer : public TObject {
 public:
  TSigServer();
  ~TSigServer() override;
  TSigServer(const TSigServer&) = delete;
  TSigServer& operator=(const TSigServer&) = delete;
  ISignalServerPtr SignalServer() const { return FServer; }

 private:
  friend class TCustomSigClient;
  ISignalServerPtr FServer;
  std::vector<TCustomSigClient*> FClients;
};

using TSignalFiredEvent =
    std::function<void(TObject* sender, const std::string& key, const ISignalServerPtr& server)>;

// A client of a signal server: subscribed for each key of KeysofInterest; its
// handler is SignalFired, which calls OnSignalFired. Used on one thread.
class TCustomSigClient : public TObject {
 public:
  TCustomSigClient();
  // Unsubscribes from the server for all keys.
  ~TCustomSigClient() override;
  TCustomSigClient(const TCustomSigClient&) = delete;
  TCustomSigClient& operator=(const TCustomSigClient&) = delete;

  TStringList& KeysofInterest() { return FKeysofInterest; }
  TSigServer* ServerComponent() const { return FServerComponent; }
  // Unsubscribes from the old server, subscribes to the new one for each key of
  // interest; nullptr forgets the server.
  void SetServerComponent(TSigServer* server);
  ISignalServerPtr Server() const { return FServer; }
  void SetServer(const ISignalServerPtr& server);
  // Upper-cases the key, subscribes for it when a server is set and keeps it.
  void AddKeyOfInterest(const std::string& key);
  // Fires the key as its own subscriber (so it is not notified itself);
  // assertion "No Server assigned" without a server.
  void Signal(const std::string& key);

  TSignalFiredEvent OnSignalFired;

 protected:
  virtual void SignalFired(const std::string& key, const ISignalServerPtr& server);

 private:
  friend class TSigServer;
  void ServerFreed() {
    FServerComponent = nullptr;
    FServer.reset();
  }
  void Attach(const ISignalServerPtr& server);
  void Detach();

  TStringList FKeysofInterest;
  TSigServer* FServerComponent = nullptr;
  ISignalServerPtr FServer;
  std::shared_ptr<TSubscriber> FSubscriber;
};

class TSigClient : public TCustomSigClient {};

}  // namespace kx
