#include "core/threading/SignalServer.h"

#include <algorithm>

#include "core/object/CoreServices.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {
constexpr const char* kSubNotifyUnit = "lib\\core\\kxSubNotify";
}

// ---------------------------------------------------------------------------
// TSubscriber

TSubscriber::TSubscriber(TSignalHandler handler) : FHandler(std::move(handler)) {
  Assert(static_cast<bool>(FHandler), "Subscriber event cannot be nil", kSubNotifyUnit, __LINE__);
}

void TSubscriber::Notify(const std::string& key, const ISignalServerPtr& server) {
  TSignalHandler handler;
  {
    std::lock_guard guard(FLock);
    handler = FHandler;
  }
  if (handler) handler(key, server);
}

void TSubscriber::Detach() {
  std::lock_guard guard(FLock);
  FHandler = nullptr;
}

// ---------------------------------------------------------------------------
// TSignalServer

TSignalServer::TSignalServer() = default;

std::string TSignalServer::GetParam(int index) {
  std::lock_guard guard(FLock.Section());
  if (index < 0 || index >= static_cast<int>(FParams.size())) return {};
  return FParams[static_cast<size_t>(index)].first;
}

void TSignalServer::GrowTo(int index) {
  if (index >= static_cast<int>(FParams.size())) FParams.resize(static_cast<size_t>(index) + 1);
}

void TSignalServer::SetParam(int index, const std::string& value) {
  if (index < 0) return;
  std::lock_guard guard(FLock.Section());
  GrowTo(index);
  FParams[static_cast<size_t>(index)].first = value;
}

int32_t TSignalServer::GetParamValue(int index) {
  std::lock_guard guard(FLock.Section());
  if (index < 0 || index >= static_cast<int>(FParams.size())) return -1;
  return FParams[static_cast<size_t>(index)].second;
}

void TSignalServer::SetParamValue(int index, int32_t value) {
  if (index < 0) return;
  std::lock_guard guard(FLock.Section());
  GrowTo(index);
  FParams[static_cast<size_t>(index)].second = value;
}

int32_t TSignalServer::GetTag() {
  std::lock_guard guard(FLock.Section());
  return FTag;
}

void TSignalServer::SetTag(int32_t value) {
  std::lock_guard guard(FLock.Section());
  FTag = value;
}

void TSignalServer::AssignData(const TStrings& source) {
  std::lock_guard guard(FLock.Section());
  FData.Assign(source);
}

void TSignalServer::ClearParams() {
  std::lock_guard guard(FLock.Section());
  FParams.clear();
  FData.Clear();
  FTag = 0;
}

void TSignalServer::Subscribe(const std::string& key, const ISubScribePtr& subscriber) {
  Assert(subscriber != nullptr, "Subscriber must be assigned", kSubNotifyUnit, __LINE__);
  const std::string name = UpperCase(key) + "=" + std::to_string(subscriber->SubscriberId());
  std::lock_guard guard(FLock.Section());
  if (FSubscriptions.IndexOf(name) < 0) FSubscriptions.Add(name, subscriber);
}

void TSignalServer::Unsubscribe(const std::string& key, uintptr_t subscriberId) {
  std::lock_guard guard(FLock.Section());
  if (!key.empty() && key != "*") {
    const std::string name = UpperCase(key) + "=" + std::to_string(subscriberId);
    for (int i = FSubscriptions.Count() - 1; i >= 0; --i)
      if (FSubscriptions.Keys(i) == name) FSubscriptions.Delete(i);
    return;
  }
  for (int i = FSubscriptions.Count() - 1; i >= 0; --i) {
    auto subscriber = std::dynamic_pointer_cast<ISubScribe>(FSubscriptions.Items(i));
    if (subscriber && subscriber->SubscriberId() == subscriberId) FSubscriptions.Delete(i);
  }
}

void TSignalServer::TriggerEvent(const std::string& key, const ISubScribePtr& sender) {
  std::lock_guard guard(FLock.Section());
  const bool skipSender = sender && FNoSignalForSender;
  const uintptr_t senderId = sender ? sender->SubscriberId() : 0;
  // The matching subscribers, taken before any handler runs: a handler may
  // subscribe or unsubscribe on this thread.
  std::vector<ISubScribePtr> targets;
  for (int i = 0; i < FSubscriptions.Count(); ++i) {
    const std::string subscribedKey = FSubscriptions.Names(i);
    if (subscribedKey != "*" && !SameText(subscribedKey, key)) continue;
    auto subscriber = std::dynamic_pointer_cast<ISubScribe>(FSubscriptions.Items(i));
    if (!subscriber || (skipSender && subscriber->SubscriberId() == senderId)) continue;
    targets.push_back(std::move(subscriber));
  }
  const ISignalServerPtr self = SharedThis<ISignalServer>();
  for (const ISubScribePtr& subscriber : targets) {
    // One failing subscriber does not keep the signal from the others.
    try {
      subscriber->Notify(key, self);
    } catch (const std::exception& e) {
      CoreServices()->SendException(e, "TSignalServer.TriggerEvent", false);
    }
  }
}

// ---------------------------------------------------------------------------
// Components

TSigServer::TSigServer() : FServer(TkxInterfacedObject::Create<TSignalServer>()) {}

TSigServer::~TSigServer() {
  for (TCustomSigClient* client : FClients) client->ServerFreed();
}

TCustomSigClient::TCustomSigClient()
    : FSubscriber(TkxInterfacedObject::Create<TSubscriber>(
          [this](const std::string& key, const ISignalServerPtr& server) {
            SignalFired(key, server);
          })) {}

TCustomSigClient::~TCustomSigClient() {
  Detach();
  FSubscriber->Detach();
  OnSignalFired = nullptr;
}

void TCustomSigClient::Detach() {
  if (FServer) FServer->Unsubscribe("*", FSubscriber->SubscriberId());
  if (FServerComponent) {
    auto& clients = FServerComponent->FClients;
    clients.erase(std::remove(clients.begin(), clients.end(), this), clients.end());
  }
  FServerComponent = nullptr;
  FServer.reset();
}

void TCustomSigClient::Attach(const ISignalServerPtr& server) {
  FServer = server;
  if (!FServer) return;
  for (int i = 0; i < FKeysofInterest.Count(); ++i)
    FServer->Subscribe(FKeysofInterest[i], FSubscriber);
}

void TCustomSigClient::SetServerComponent(TSigServer* server) {
  Detach();
  if (!server) return;
  FServerComponent = server;
  server->FClients.push_back(this);
  Attach(server->SignalServer());
}

void TCustomSigClient::SetServer(const ISignalServerPtr& server) {
  Detach();
  Attach(server);
}

void TCustomSigClient::AddKeyOfInterest(const std::string& key) {
  const std::string upper = UpperCase(key);
  if (FServer) FServer->Subscribe(upper, FSubscriber);
  FKeysofInterest.Add(upper);
}

void TCustomSigClient::Signal(const std::string& key) {
  Assert(FServer != nullptr, "No Server assigned", kSubNotifyUnit, __LINE__);
  FServer->TriggerEvent(key, FSubscriber);
}

void TCustomSigClient::SignalFired(const std::string& key, const ISignalServerPtr& server) {
  if (OnSignalFired) OnSignalFired(this, key, server);
}

}  // namespace kx
