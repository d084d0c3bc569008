// The executing container: where an exchange goes (here, a named server, an
// organisation's route), with whose rights, the synchronous marking, the one
// re-registration after a PGP key failure, and the reply check. The exchange
// service is a stand-in for the pipeline and routing layers; execution by
// server name goes through the HTTP executor to a server on 127.0.0.1.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "RegistrarFixture.h"
#include "UpstreamServer.h"
#include "connection/HL7HttpRequestExecutor.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Combo.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7Library.h"
#include "hl7/HL7SegmentClasses.h"
#include "support/Files.h"
#include "support/RegistrarState.h"

namespace kx::test {
namespace {

const std::string kRequest = "MSH|^~\\&|GP|||LAB|20260101||ORM^O01|123|P|2.3.1\rPID|1||42\r";
const std::string kAck = "MSH|^~\\&|LAB||GP||20260101||ACK|9|P|2.3.1\rMSA|AA|123\r";
const std::string kNegativeAck =
    "MSH|^~\\&|LAB||GP||20260101||ACK|9|P|2.3.1\rMSA|AE|123|Unknown patient\r";

// Stands for the pipeline and routing layers: records what it is asked and
// answers with the reply it is given.
class TFakeExchange : public TkxInterfacedObject, public IHL7ExchangeService {
 public:
  struct TCall {
    std::string Operation, Target, Text, User;
  };
  std::string Reply = kAck;
  bool HasRoute = true;
  int KeyFailures = 0;  // ExecuteOnRoute raises EPGP_DKError this often first
  std::vector<TCall> Calls;

  std::string ExecuteRequest(const std::string& server, const std::string& text,
                             int32_t kind) override {
    Calls.push_back({"name", server, text, std::to_string(kind)});
    return Reply;
  }
  std::string ProcessMessage(const std::string& text, const std::string& user) override {
    Calls.push_back({"local", "", text, user});
    return Reply;
  }
  bool ZDLForHD(const IHL7HDPtr& hd, std::string& route) override {
    Calls.push_back({"zdl", HDToText(hd), "", ""});
    if (HasRoute) route = "ZDL|" + HDToText(hd);
    return HasRoute;
  }
  std::string ExecuteOnRoute(const std::string& route, const std::string& text) override {
    Calls.push_back({"route", route, text, ""});
    if (KeyFailures > 0) {
      --KeyFailures;
      throw EPGP_DKError("Key not usable", 1, 2, 3);
    }
    return Reply;
  }
  void RegisterWithServer(const std::string& route) override {
    Calls.push_back({"register", route, "", ""});
  }
  std::vector<std::string> Operations() const {
    std::vector<std::string> names;
    for (const TCall& call : Calls) names.push_back(call.Operation);
    return names;
  }
};

// A running framework: the reply check logs what it refuses.
class THL7ComboExecuteTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    StartDefaultFramework();
    FExchange = TkxInterfacedObject::Create<TFakeExchange>();
    FCombo.SetExchangeService(FExchange);
    FCombo.SetRequestExecutor(FExchange);
    FCombo.SetUserName("alice");
    FCombo.SetHL7MessageString(kRequest);
  }
  std::string SentControlID() const {
    THL7Combo sent;
    sent.SetHL7MessageString(FExchange->Calls.back().Text);
    return sent.GetMessageControlID();
  }
  std::shared_ptr<TFakeExchange> FExchange;
  THL7Combo FCombo;
};

TEST_F(THL7ComboExecuteTest, WhereAnExchangeGoesByServerTypeAndName) {
  struct TCase {
    const char* Name;
    THL7ServerType Type;
    std::string Server, DefaultServer, Operation, Target;
  };
  const std::vector<TCase> cases = {
      {"default is here", THL7ServerType::stPractice, "DEFAULT", "DEFAULT", "local", ""},
      {"registration is here whatever the name", THL7ServerType::stRegistration, "LAB", "DEFAULT",
       "local", ""},
      {"a name goes to that server", THL7ServerType::stRouting, "LAB", "DEFAULT", "name", "LAB"},
      {"default may name another server", THL7ServerType::stPractice, "DEFAULT", "HUB", "name",
       "HUB"},
      {"staff without a setting is here", THL7ServerType::stStaff, "LAB", "DEFAULT", "local", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FExchange->Calls.clear();
    FCombo.SetHL7MessageString(kRequest);
    FCombo.SetDefaultServerName(c.DefaultServer);
    EXPECT_EQ(FCombo.Execute(c.Type, c.Server), kAck);
    ASSERT_EQ(FExchange->Calls.size(), 1u);
    EXPECT_EQ(FExchange->Calls[0].Operation, c.Operation);
    EXPECT_EQ(FExchange->Calls[0].Target, c.Target);
    EXPECT_EQ(FExchange->Calls[0].Text, kRequest);
    if (c.Operation == "local") {
      EXPECT_EQ(FExchange->Calls[0].User, "alice");
      EXPECT_NE(FExchange->Calls[0].User, "ROOT");
    } else {
      EXPECT_EQ(FExchange->Calls[0].User, std::to_string(static_cast<int>(c.Type)));
    }
    EXPECT_EQ(FCombo.GetHL7MessageString(), kAck);
  }
}

TEST_F(THL7ComboExecuteTest, StaffMessagesGoToTheConfiguredStaffServer) {
  WriteSetting("SERVER", "STF_SERVER", "STAFFHUB");
  EXPECT_EQ(FCombo.Execute(THL7ServerType::stStaff, "LAB"), kAck);
  ASSERT_EQ(FExchange->Calls.size(), 1u);
  EXPECT_EQ(FExchange->Calls[0].Operation, "name");
  EXPECT_EQ(FExchange->Calls[0].Target, "STAFFHUB");
}

TEST_F(THL7ComboExecuteTest, SynchronousMarksEachControlIDOnce) {
  FCombo.SetSynchronous(true);
  FCombo.Execute(THL7ServerType::stPractice, "DEFAULT");
  EXPECT_EQ(SentControlID(), "SYNC_123");

  FCombo.SetHL7MessageString(kRequest);
  THL7Combo::MarkSynchronous(FCombo.HL7Decoder());
  FCombo.Execute(THL7ServerType::stPractice, "DEFAULT");
  EXPECT_EQ(SentControlID(), "SYNC_123");
  EXPECT_TRUE(THL7Combo::IsSyncControlID("SYNC_1"));
  EXPECT_FALSE(THL7Combo::IsSyncControlID("sync_1"));
}

TEST_F(THL7ComboExecuteTest, RepliesAreCheckedUnlessTheCheckIsOff) {
  FExchange->Reply = kNegativeAck;
  EXPECT_THROW(FCombo.Execute(THL7ServerType::stPractice, "DEFAULT"), EHL7ResponseException);

  FExchange->Reply = "";
  FCombo.SetHL7MessageString(kRequest);
  EXPECT_THROW(FCombo.Execute(THL7ServerType::stPractice, "DEFAULT"), EHL7Exception);

  FExchange->Reply = kNegativeAck;
  FCombo.SetException_on_Error(false);
  FCombo.SetHL7MessageString(kRequest);
  EXPECT_EQ(FCombo.Execute(THL7ServerType::stPractice, "DEFAULT"), kNegativeAck);
  EXPECT_EQ(FCombo.GetHL7MessageString(), kNegativeAck);
}

TEST_F(THL7ComboExecuteTest, ExecutionByHDNeedsAnHDAndARoute) {
  try {
    FCombo.Execute(IHL7HDPtr());
    FAIL() << "executed without an HD";
  } catch (const EZI7RodizedException& e) {
    EXPECT_EQ(e.Message(), "Failed to execute; HD is invalid.");
  }
  FExchange->HasRoute = false;
  try {
    FCombo.Execute(TextToHD("NS^1.2.3^ISO"));
    FAIL() << "executed without a route";
  } catch (const EZI7RodizedException& e) {
    EXPECT_EQ(e.Message(), "Failed to retrieve ZDL for HD \"NS^1.2.3^ISO\".");
  }
  EXPECT_EQ(FExchange->Operations(), std::vector<std::string>{"zdl"});

  FExchange->HasRoute = true;
  EXPECT_EQ(FCombo.Execute(TextToHD("NS^1.2.3^ISO")), kAck);
  EXPECT_EQ(FExchange->Calls.back().Target, "ZDL|NS^1.2.3^ISO");
}

TEST_F(THL7ComboExecuteTest, AKeyFailureRegistersOnceAndRetriesOnce) {
  FExchange->KeyFailures = 1;
  EXPECT_EQ(FCombo.Execute(TextToHD("NS")), kAck);
  EXPECT_EQ(FExchange->Operations(),
            (std::vector<std::string>{"zdl", "route", "register", "route"}));

  FExchange->Calls.clear();
  FExchange->KeyFailures = 2;
  FCombo.SetHL7MessageString(kRequest);
  EXPECT_THROW(FCombo.Execute(TextToHD("NS")), EPGP_DKError);
  EXPECT_EQ(FExchange->Operations(),
            (std::vector<std::string>{"zdl", "route", "register", "route"}));
}

// Registration and user segments carry a token, a password hash and file
// contents: refused replies, refused copies and refused file names must not
// carry them into the log.
TEST_F(THL7ComboExecuteTest, UserSegmentSecretsNeverReachTheLog) {
  const std::string order =
      test::ReadFileBytes(std::string(KX_TEST_DATA_DIR) + "/hl7/pharmacy-billing.hl7");
  TRecordingLog::Clear();
  EXPECT_FALSE(THL7ComboBase::CheckAck(order));
  FExchange->Reply = order + "MSA|AE|MSG0001|Rejected\r";
  FCombo.SetHL7MessageString(order);
  EXPECT_THROW(FCombo.Execute(THL7ServerType::stPractice, "DEFAULT"), EHL7ResponseException);
  FCombo.SetHL7MessageString(order);
  THL7MsgTranslator& translator = FCombo.HL7Decoder();
  const auto zua = Supports<IZUA>(
      std::shared_ptr<IHL7Segment>(translator.SegmentAt(translator.IndexOfSegment("ZUA"))));
  const auto zus = translator.SegmentAt(translator.IndexOfSegment("ZUS"));
  ASSERT_NE(zua, nullptr);
  EXPECT_EQ(zua->GetSecurity_Token(), "TOKEN-SECRET-123");
  EXPECT_THROW(translator.SegmentAt(translator.IndexOfSegment("ZUA"))
                   ->HL7Assign(std::shared_ptr<IHL7Segment>(zus), false, THL7Version::vNone),
               Exception);
  EXPECT_THROW(zua->SetAuxillary_Config_Filename(0, "../x"), EHL7ParameterError);

  const std::vector<TLogEntry> entries = TRecordingLog::Snapshot();
  EXPECT_FALSE(entries.empty());  // the refused replies were logged
  for (const TLogEntry& entry : entries)
    for (const std::string secret : {"TOKEN-SECRET-123", "HASH-SECRET", "FILE-DATA-SECRET"}) {
      EXPECT_EQ(entry.Text.find(secret), std::string::npos) << entry.Text;
      EXPECT_EQ(entry.Details.find(secret), std::string::npos) << entry.Details;
    }
}

TEST_F(THL7ComboExecuteTest, TheRegisteredExchangeServiceIsUsedWhenNoneIsGiven) {
  TScopedRegistrarState registrar;
  THL7Combo combo;
  combo.SetHL7MessageString(kRequest);
  EXPECT_THROW(combo.Execute(THL7ServerType::stRegistration, ""), Exception);
  RegistrarRegister<IHL7ExchangeService, TFakeExchange>("ANY");
  EXPECT_EQ(combo.Execute(THL7ServerType::stRegistration, ""), kAck);
}

TEST_F(THL7ComboExecuteTest, ANamedServerIsReachedThroughTheHTTPExecutor) {
  TUpstreamServer server;
  server.SetReply(kAck);
  THL7Combo combo;
  combo.SetRequestExecutor(TkxInterfacedObject::Create<THL7HttpRequestExecutor>(server.Url()));
  combo.SetHL7MessageString(kRequest);
  EXPECT_EQ(combo.Execute(THL7ServerType::stRouting, "LAB"), kAck);
  ASSERT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(server.Requests()[0], kRequest);
  EXPECT_EQ(combo.GetMessageControlID(), "9");

  server.SetReply(kNegativeAck);
  combo.SetHL7MessageString(kRequest);
  EXPECT_THROW(combo.Execute(THL7ServerType::stRouting, "LAB"), EHL7ResponseException);
}

}  // namespace
}  // namespace kx::test
