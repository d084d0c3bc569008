#include "core/threading/SignalServer.h"

#include <gtest/gtest.h>

#include <vector>

#include "ConcurrencyTestSupport.h"

namespace kx {
namespace {

using testing::TScopedRecorder;

struct TRecordingClient {
  TSigClient Client;
  std::vector<std::string> Keys;
  TRecordingClient() {
    Client.OnSignalFired = [this](TObject*, const std::string& key, const ISignalServerPtr&) {
      Keys.push_back(key);
    };
  }
};

TEST(SignalServer, KeysMatchWithoutRegardToCaseAndStarMatchesEverything) {
  TSigServer server;
  TRecordingClient star, load, other;
  star.Client.AddKeyOfInterest("*");
  load.Client.AddKeyOfInterest("load");
  other.Client.AddKeyOfInterest("save");
  for (auto* c : {&star, &load, &other}) c->Client.SetServerComponent(&server);
  server.SignalServer()->TriggerEvent("LOAD", nullptr);
  server.SignalServer()->TriggerEvent("Load", nullptr);
  server.SignalServer()->TriggerEvent("x", nullptr);
  EXPECT_EQ(star.Keys, (std::vector<std::string>{"LOAD", "Load", "x"}));
  EXPECT_EQ(load.Keys, (std::vector<std::string>{"LOAD", "Load"}));
  EXPECT_TRUE(other.Keys.empty());
}

TEST(SignalServer, SenderIsNotNotifiedUnlessNoSignalForSenderIsOff) {
  TSigServer server;
  TRecordingClient a, b;
  for (auto* c : {&a, &b}) {
    c->Client.AddKeyOfInterest("X");
    c->Client.SetServerComponent(&server);
  }
  a.Client.Signal("X");
  EXPECT_TRUE(a.Keys.empty());
  EXPECT_EQ(b.Keys.size(), 1u);
  std::dynamic_pointer_cast<TSignalServer>(server.SignalServer())->SetNoSignalForSender(false);
  a.Client.Signal("X");
  EXPECT_EQ(a.Keys.size(), 1u);
  EXPECT_EQ(b.Keys.size(), 2u);
}

TEST(SignalServer, UnsubscribeByKeyOrForEveryKey) {
  auto server = TkxInterfacedObject::Create<TSignalServer>();
  int calls = 0;
  auto subscriber = TkxInterfacedObject::Create<TSubscriber>(
      [&](const std::string&, const ISignalServerPtr&) { ++calls; });
  for (const char* key : {"X", "Y", "Z"}) server->Subscribe(key, subscriber);
  server->Subscribe("x", subscriber);  // the same subscription again
  server->TriggerEvent("X", nullptr);
  EXPECT_EQ(calls, 1);
  server->Unsubscribe("X", subscriber->SubscriberId());
  server->TriggerEvent("X", nullptr);
  server->TriggerEvent("Y", nullptr);
  EXPECT_EQ(calls, 2);
  server->Unsubscribe("*", subscriber->SubscriberId());
  server->TriggerEvent("Y", nullptr);
  server->TriggerEvent("Z", nullptr);
  EXPECT_EQ(calls, 2);
}

TEST(SignalServer, ParameterSlotsGrowOnWriteAndReadEmptyOutOfRange) {
  auto server = TkxInterfacedObject::Create<TSignalServer>();
  server->SetParam(3, "a");
  EXPECT_EQ(server->GetParam(0), "");
  EXPECT_EQ(server->GetParam(3), "a");
  EXPECT_EQ(server->GetParam(-1), "");
  EXPECT_EQ(server->GetParamValue(7), -1);
  server->SetParamValue(1, 42);
  EXPECT_EQ(server->GetParamValue(1), 42);
  server->SetTag(9);
  server->Data().Add("line");
  server->ClearParams();
  EXPECT_EQ(server->GetParam(3), "");
  EXPECT_EQ(server->GetTag(), 0);
  EXPECT_EQ(server->Data().Count(), 0);
}

TEST(SignalServer, ARaisingSubscriberIsLoggedAndTheOthersStillRun) {
  TScopedRecorder recorder;
  auto server = TkxInterfacedObject::Create<TSignalServer>();
  std::vector<int> order;
  auto first =
      TkxInterfacedObject::Create<TSubscriber>([&](const std::string&, const ISignalServerPtr&) {
        order.push_back(1);
        throw EConvertError("bad handler");
      });
  auto second = TkxInterfacedObject::Create<TSubscriber>(
      [&](const std::string&, const ISignalServerPtr&) { order.push_back(2); });
  server->Subscribe("K", first);
  server->Subscribe("K", second);
  EXPECT_NO_THROW(server->TriggerEvent("K", nullptr));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  auto exceptions = recorder->EntriesOf("Exception");
  ASSERT_EQ(exceptions.size(), 1u);
  EXPECT_EQ(exceptions[0].Message, "TSignalServer.TriggerEvent");
  EXPECT_EQ(exceptions[0].Details, "bad handler");
}

TEST(SignalServer, ClientForgetsAFreedServerAndSignalNeedsAServer) {
  TRecordingClient client;
  client.Client.AddKeyOfInterest("X");
  {
    TSigServer server;
    client.Client.SetServerComponent(&server);
    EXPECT_EQ(client.Client.ServerComponent(), &server);
  }
  EXPECT_EQ(client.Client.ServerComponent(), nullptr);
  EXPECT_EQ(client.Client.Server(), nullptr);
  EXPECT_THROW(client.Client.Signal("X"), EAssertionFailed);
  EXPECT_THROW(TkxInterfacedObject::Create<TSubscriber>(nullptr), EAssertionFailed);
}

TEST(SignalServer, HandlerMayTriggerAnotherKeyOnTheSameThread) {
  auto server = TkxInterfacedObject::Create<TSignalServer>();
  std::vector<std::string> keys;
  auto subscriber = TkxInterfacedObject::Create<TSubscriber>(
      [&](const std::string& key, const ISignalServerPtr& s) {
        keys.push_back(key);
        if (key == "A") s->TriggerEvent("B", nullptr);
      });
  server->Subscribe("*", subscriber);
  server->TriggerEvent("A", nullptr);
  EXPECT_EQ(keys, (std::vector<std::string>{"A", "B"}));
}

}  // namespace
}  // namespace kx
