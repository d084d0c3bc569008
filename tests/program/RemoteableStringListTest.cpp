// The remotely kept string list against a fake "DEFAULT" configuration server
// on 127.0.0.1 that answers with the tabular response builder: one fetch an
// hour, refusals logged and the old lines kept, saving, and whole lists for
// readers while a fetch is under way.
#include "framework/RemoteableStringList.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "HL7FieldReader.h"
#include "ProgramFixture.h"
#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "connection/HL7HttpRequestExecutor.h"
#include "program/HL7SPQConnection.h"
#include "server/TabularResponse.h"
#include "support/Wait.h"
#include "transport/HTTPServer.h"

namespace kx::test {
namespace {

// The configuration server: named sections of lines; it can refuse, and it
// can hold a fetch until released.
class TFakeConfigServer {
 public:
  TFakeConfigServer() {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet([this](TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
      response.ContentText = Answer(request.ContentString());
    });
    FServer.SetActive(true);
  }
  ~TFakeConfigServer() { Release(); }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(FServer.ListeningPort()) + "/hl7/";
  }
  void SetSection(const std::string& text) {
    std::lock_guard guard(FLock);
    FSection = text;
  }
  void SetRefusing(bool refusing) {
    std::lock_guard guard(FLock);
    FRefusing = refusing;
  }
  void HoldFetches() {
    std::lock_guard guard(FLock);
    FHolding = true;
  }
  void Release() {
    {
      std::lock_guard guard(FLock);
      FHolding = false;
    }
    FReleased.notify_all();
  }
  int Fetches() {
    std::lock_guard guard(FLock);
    return FFetches;
  }
  std::vector<std::string> Requests() {
    std::lock_guard guard(FLock);
    return FRequests;
  }

 private:
  std::string Answer(const std::string& request) {
    std::unique_lock guard(FLock);
    FRequests.push_back(request);
    const std::string procedure = Field(request, "SPR", 3, 0, 1);
    TdmTBR reply;
    reply.BeginResponse("AA", false);
    reply.SetQueryAcknowledgement("CODES", FRefusing ? "NF" : "OK");
    if (procedure == "Get_Config_Section") {
      ++FFetches;
      // Bounded: a test that forgets to release fails instead of hanging.
      FReleased.wait_for(guard, std::chrono::seconds(10), [this] { return !FHolding; });
      reply.SetColumns({{"Data", "TX", 0}});
      reply.AddRdtRow({FSection});
    } else if (procedure == "Save_Config_Section") {
      reply.SetColumns({{"Result", "ST", 0}});
      reply.AddRdtRow({"OK"});
    }
    return reply.ResponseText();
  }

  std::mutex FLock;
  std::condition_variable FReleased;
  std::string FSection;
  bool FRefusing = false;
  bool FHolding = false;
  int FFetches = 0;
  std::vector<std::string> FRequests;
  TtslSyncHTTPServer FServer;
};

class TRemoteableStringListTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    StartFramework();
  }
  std::shared_ptr<TRemoteableStringlist> MakeList() {
    auto connection = TkxInterfacedObject::Create<THL7SPQConnection>(
        TkxInterfacedObject::Create<THL7HttpRequestExecutor>(FServer.Url()));
    return TkxInterfacedObject::Create<TRemoteableStringlist>("ORDER_NAMES", connection, [this] {
      return FStart + std::chrono::minutes(FMinutes.load());
    });
  }
  using TLines = std::vector<std::string>;

  TFakeConfigServer FServer;
  const std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
  std::atomic<int> FMinutes{0};
};

TEST_F(TRemoteableStringListTest, FetchesAtMostOnceAnHour) {
  FServer.SetSection("FBC\nLFT\nU&E");
  auto list = MakeList();
  EXPECT_EQ(FServer.Fetches(), 0);
  EXPECT_EQ(list->GetList(), (TLines{"FBC", "LFT", "U&E"}));
  EXPECT_EQ(list->GetList(), (TLines{"FBC", "LFT", "U&E"}));
  EXPECT_EQ(FServer.Fetches(), 1);
  const std::string request = FServer.Requests().at(0);
  EXPECT_EQ(Field(request, "SPR", 1, 0, 0), "CODES");
  EXPECT_EQ(Field(request, "SPR", 4, 1, 1), "Codeset");
  EXPECT_EQ(Field(request, "SPR", 4, 1, 2), "ORDER_NAMES");
  FServer.SetSection("TSH");
  FMinutes = 60;
  EXPECT_EQ(list->GetList(), (TLines{"FBC", "LFT", "U&E"}));
  EXPECT_EQ(FServer.Fetches(), 1);
  FMinutes = 61;
  EXPECT_EQ(list->GetList(), (TLines{"TSH"}));
  EXPECT_EQ(FServer.Fetches(), 2);
  FServer.SetSection("");
  FMinutes = 200;
  EXPECT_EQ(list->GetList(), TLines{});
}

TEST_F(TRemoteableStringListTest, ARefusalIsLoggedAndTheOldLinesStay) {
  FServer.SetRefusing(true);
  auto list = MakeList();
  EXPECT_EQ(list->GetList(), TLines{});
  EXPECT_EQ(list->GetList(), TLines{});
  // Every call tries again, and each failure is logged.
  EXPECT_EQ(FServer.Fetches(), 2);
  std::vector<TLogEntry> logged = LogEntries("SendExceptionText");
  ASSERT_EQ(logged.size(), 2u);
  EXPECT_NE(logged[0].Text.find("TRemoteableStringlist.GetList"), std::string::npos);
  EXPECT_NE(logged[0].Text.find("The server has rejected your call"), std::string::npos);
  FServer.SetRefusing(false);
  FServer.SetSection("FBC");
  EXPECT_EQ(list->GetList(), TLines{"FBC"});
  FServer.SetRefusing(true);
  FMinutes = 61;
  EXPECT_EQ(list->GetList(), TLines{"FBC"});
}

TEST_F(TRemoteableStringListTest, SetListSavesAndIsServedWithoutAsking) {
  FServer.SetSection("OLD");
  auto list = MakeList();
  EXPECT_EQ(list->GetList(), TLines{"OLD"});
  list->SetList({"FBC", "Blood culture"});
  EXPECT_EQ(list->GetList(), (TLines{"FBC", "Blood culture"}));
  EXPECT_EQ(FServer.Fetches(), 1);
  const std::string save = FServer.Requests().back();
  EXPECT_EQ(Field(save, "SPR", 3, 0, 1), "Save_Config_Section");
  EXPECT_EQ(Field(save, "SPR", 4, 1, 2), "ORDER_NAMES");
  EXPECT_EQ(Field(save, "SPR", 4, 2, 1), "Data");
  const std::string data = Field(save, "SPR", 4, 2, 2);
  EXPECT_NE(data.find("FBC"), std::string::npos);
  EXPECT_NE(data.find("Blood culture"), std::string::npos);
  // A refused save reaches the caller.
  FServer.SetRefusing(true);
  EXPECT_THROW(list->SetList({"X"}), Exception);
}

// Readers that come while a fetch waits on the server are not held up and
// see one whole list or the other, never a mixture.
TEST_F(TRemoteableStringListTest, ReadersSeeWholeListsWhileAFetchRuns) {
  const TLines before{"A1", "A2", "A3", "A4"};
  const TLines after{"B1", "B2", "B3"};
  FServer.SetSection("A1\nA2\nA3\nA4");
  auto list = MakeList();
  ASSERT_EQ(list->GetList(), before);
  FServer.SetSection("B1\nB2\nB3");
  FServer.HoldFetches();
  FMinutes = 61;
  std::thread fetching([&] { list->GetList(); });
  ASSERT_TRUE(WaitUntil([&] { return FServer.Fetches() == 2; }));
  std::atomic<int> done{0};
  std::atomic<int> mixed{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < 8; ++t)
    readers.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        const TLines seen = list->GetList();
        if (seen != before && seen != after) ++mixed;
      }
      ++done;
    });
  const bool readersFinishedDuringFetch = WaitUntil([&] { return done == 8; });
  FServer.Release();
  for (auto& reader : readers) reader.join();
  fetching.join();
  EXPECT_TRUE(readersFinishedDuringFetch);
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_EQ(list->GetList(), after);
  EXPECT_EQ(FServer.Fetches(), 2);
}

// The executor the registrar hands out: it posts to the fake server of the
// running test.
std::string& FakeServerUrl() {
  static std::string url;
  return url;
}
class TFakeServerExecutor : public THL7HttpRequestExecutor {
 public:
  TFakeServerExecutor() : THL7HttpRequestExecutor(FakeServerUrl()) {}
};

// The order names of the order settings are the configuration server's
// ORDER_NAMES section, found through the registered connection.
class TOrderNamesTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    FakeServerUrl() = FServer.Url();
    RegisterConfig();
    RegisterHL7SPQConnection();
    RegistrarRegister<IHL7RequestExecutor, TFakeServerExecutor>("ANY");
    StartFramework();
  }
  void TearDown() override {
    TProgramFixture::TearDown();
    ReleaseDefaultFrameworkConfig();
    FakeServerUrl().clear();
  }
  TFakeConfigServer FServer;
};

TEST_F(TOrderNamesTest, GetOrderNameReadsTheServersSectionOnce) {
  FServer.SetSection("FBC=\"Full blood count\",CBC\nLFT=Liver function");
  const IOrderConfigPtr orders = GetFrameworkConfig()->GetOrderConfig();
  TStringList names;
  orders->GetOrderName("FBC", names);
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names[0], "Full blood count");
  EXPECT_EQ(names[1], "CBC");
  orders->GetOrderName("LFT", names);
  EXPECT_EQ(names.Count(), 2);
  EXPECT_EQ(names[0], "Liver");
  orders->GetOrderName("TSH", names);
  EXPECT_EQ(names.Count(), 0);
  // One fetch serves every name within the hour.
  EXPECT_EQ(FServer.Fetches(), 1);
  const std::string request = FServer.Requests().at(0);
  EXPECT_EQ(Field(request, "SPR", 3, 0, 1), "Get_Config_Section");
  EXPECT_EQ(Field(request, "SPR", 4, 1, 2), "ORDER_NAMES");
}

}  // namespace
}  // namespace kx::test
