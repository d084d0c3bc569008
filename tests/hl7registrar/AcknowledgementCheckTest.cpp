// The message container's acknowledgement check on real reply texts, with
// the framework's log recording what the check writes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../hl7/HL7Oracle.h"
#include "RegistrarFixture.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7ComboBase.h"
#include "hl7/HL7SegmentsIntf.h"

namespace kx::test {
namespace {

const std::string kMSH = "MSH|^~\\&|LABAPP|LABFAC^1.2.3^ISO|||20240102||ACK|CTRL1|P|2.3.1\r";

enum class TOutcome { Pass, Response, Access };

struct TAckCase {
  const char* Name;
  std::string Text;
  TOutcome Outcome;
  std::string Message;  // of the raised exception
};

std::vector<TAckCase> AckCases() {
  return {
      {"AA passes", kMSH + "MSA|AA|ORIG1\r", TOutcome::Pass, ""},
      {"CA passes", kMSH + "MSA|CA|ORIG1\r", TOutcome::Pass, ""},
      {"AE raises the error condition text", kMSH + "MSA|AE|ORIG1|||| 207^Unsupported thing\r",
       TOutcome::Response, "Unsupported thing"},
      {"lower-case aa is not an acceptance", kMSH + "MSA|aa|ORIG1|||| X^lower case\r",
       TOutcome::Response, "lower case"},
      {"an ERR under AA raises from the ERR",
       kMSH + "MSA|AA|ORIG1\rERR|PID^1^3^207&Bad identifier\r", TOutcome::Response,
       "Bad identifier"},
      {"ERR wins over a bad MSA", kMSH + "MSA|AR|ORIG1|||| X^from MSA\rERR|PID^1^3^207&from ERR\r",
       TOutcome::Response, "from ERR"},
      {"MFA with error U raises access", kMSH + "MSA|AA|ORIG1\rMFA|MUP|K1||U^Unknown key\r",
       TOutcome::Access,
       "MFA.Error_Return_Code.Text=\"Unknown key\", MSH.SendingFacility=\"LABFAC^1.2.3^ISO\", "
       "MSH.SendingApplication=\"LABAPP\", MSH.ControlID=\"CTRL1\""},
      {"MFA with S passes", kMSH + "MSA|AA|ORIG1\rMFA|MUP|K1||S^Fine\r", TOutcome::Pass, ""},
      {"an empty reply fails", "", TOutcome::Response,
       "No acknowledgement: the reply holds no message"},
      {"a reply without MSA fails", kMSH + "PID|1\r", TOutcome::Response,
       "No acknowledgement: the reply holds no MSA"},
      {"the second message of a batch is checked too",
       kMSH + "MSA|AA|ORIG1\r" +
           "MSH|^~\\&|LABAPP|LABFAC|||20240102||ACK|CTRL2|P|2.3.1\rMSA|AE|ORIG2|||| X^second\r",
       TOutcome::Response, "second"},
  };
}

// The check raises E with exactly Message.
template <class E>
void ExpectRaised(THL7ComboBase& combo, const std::string& Message) {
  try {
    combo.CheckAcknowledgement();
    ADD_FAILURE() << "no exception";
  } catch (const E& e) {
    EXPECT_EQ(e.Message(), Message);
  }
}

class AcknowledgementCheckTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    StartDefaultFramework();
    TRecordingLog::Clear();
  }
  static bool Logged(const std::string& text, const std::string& details = "") {
    for (const TLogEntry& e : TRecordingLog::Snapshot())
      if (e.Op == "Log" && e.Text.find(text) != std::string::npos &&
          e.Details.find(details) != std::string::npos)
        return true;
    return false;
  }
};

TEST_F(AcknowledgementCheckTest, RepliesPassOrRaiseTheirFailure) {
  for (const TAckCase& c : AckCases()) {
    SCOPED_TRACE(c.Name);
    THL7ComboBase combo;
    if (!c.Text.empty()) combo.SetHL7MessageString(c.Text);  // an empty text does not parse
    switch (c.Outcome) {
      case TOutcome::Pass:
        EXPECT_NO_THROW(combo.CheckAcknowledgement());
        EXPECT_TRUE(THL7ComboBase::CheckAck(c.Text));
        break;
      case TOutcome::Response:
        ExpectRaised<EHL7ResponseException>(combo, c.Message);
        EXPECT_FALSE(THL7ComboBase::CheckAck(c.Text));
        break;
      case TOutcome::Access:
        ExpectRaised<EHL7AccessException>(combo, c.Message);
        EXPECT_FALSE(THL7ComboBase::CheckAck(c.Text));
        break;
    }
  }
}

TEST_F(AcknowledgementCheckTest, FailuresAreLoggedWithTheSendingHeader) {
  const std::string batch =
      kMSH + "MSA|AA|ORIG1\r" +
      "MSH|^~\\&|APP2|FAC2|||20240102||ACK|CTRL2|P|2.3.1\rMSA|AE|ORIG2|||| X^second\r";
  EXPECT_FALSE(THL7ComboBase::CheckAck(batch));
  EXPECT_TRUE(
      Logged("Bad ACK returned ClassName=\"THL7ComboBase\", ErrorCondition=\"second\" by "
             "MSH.SendingFacility=\"FAC2\", MSH.SendingApplication=\"APP2\", "
             "MSH.ControlID=\"CTRL2\""));
  EXPECT_TRUE(Logged("Bad ACK", "second"));

  TRecordingLog::Clear();
  EXPECT_FALSE(THL7ComboBase::CheckAck(kMSH + "MSA|AA|ORIG1\rERR|PID^1^3^207&Bad identifier\r"));
  EXPECT_TRUE(
      Logged("ERR Segment returned in \"THL7ComboBase\" by MSH.SendingFacility="
             "\"LABFAC^1.2.3^ISO\", MSH.SendingApplication=\"LABAPP\", "
             "MSH.ControlID=\"CTRL1\""));
}

TEST_F(AcknowledgementCheckTest, GarbageIsABadAckNotACrash) {
  for (const std::string& garbage :
       {std::string("not an hl7 message at all"), std::string("MSH|"), std::string("\x01\x02")}) {
    SCOPED_TRACE(garbage);
    TRecordingLog::Clear();
    EXPECT_FALSE(THL7ComboBase::CheckAck(garbage));
    EXPECT_TRUE(Logged("Bad ACK"));
    EXPECT_THROW(THL7ComboBase::VerifyAck(garbage), Exception);
  }
}

TEST_F(AcknowledgementCheckTest, TheCheckLeavesTheTranslatorsModeAsItFoundIt) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(kMSH + "MSA|AE|ORIG1\r");
  EXPECT_THROW(combo.CheckAcknowledgement(), EHL7ResponseException);
  EXPECT_FALSE(combo.HL7Decoder().IndividualMessages());
  combo.HL7Decoder().SetIndividualMessages(true);
  combo.SetHL7MessageString(kMSH + "MSA|AA|ORIG1\r");
  EXPECT_NO_THROW(combo.CheckAcknowledgement());
  EXPECT_TRUE(combo.HL7Decoder().IndividualMessages());
}

TEST_F(AcknowledgementCheckTest, ObservationNumberingFollowsTheLastObservation) {
  struct TCase {
    const char* Name;
    std::vector<std::string> SetIDs;
    std::string Expected;
  } cases[] = {
      {"no observation yet", {}, "1"},
      {"after 1 and 2", {"1", "2"}, "3"},
      {"after 1, 2 and x", {"1", "2", "x"}, "1"},
      {"only the last counts", {"7", "2"}, "3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THL7ComboBase combo;
    combo.AddMSH();
    for (const std::string& id : c.SetIDs) combo.AddOBX(false)->SetSegmentString("OBX|" + id);
    combo.AddSegment("NTE");
    EXPECT_EQ(combo.AddOBX(true)->ReadValue(1, 1, 0, 0), c.Expected);
  }
  THL7ComboBase combo;
  EXPECT_EQ(combo.AddOBXWithSetID(12)->GetSegmentString(), "OBX|12");
}

TEST_F(AcknowledgementCheckTest, HeadersCarryTheirControlIDs) {
  THL7ComboBase combo;
  THL7MessageSegmentPtr msh = combo.AddMSHForEvent("ORU", "R01");
  const std::string controlID = combo.GetMessageControlID();
  EXPECT_FALSE(controlID.empty());
  EXPECT_EQ(msh->ReadValue(8, 1, 1, 0), "ORU");
  EXPECT_EQ(msh->ReadValue(8, 1, 2, 0), "R01");
  EXPECT_EQ(THL7ComboBase::GetHL7MessageControlID(combo.GetHL7MessageString()), controlID);

  THL7ComboBase sync;
  sync.AddSyncMSH();
  const std::string syncID = sync.GetMessageControlID();
  EXPECT_EQ(syncID.rfind(std::string(HL7SyncControlIDPrefix), 0), 0u) << syncID;
  EXPECT_NE(syncID.substr(HL7SyncControlIDPrefix.size(), 1), "_");

  EXPECT_EQ(
      THL7ComboBase::GetHL7MessageControlID("FHS|^~\\&|||||||FILE9\rMSH|^~\\&|||||||ACK|C1\r"),
      "FILE9");
  EXPECT_EQ(THL7ComboBase().GetMessageControlID(), "");
  const THL7MessageDetails details = THL7ComboBase::GetMessageDetails(
      "FHS|^~\\&|||||||FILE9||FC11\rMSH|^~\\&|||||20240102||ORU^R01|C1\r");
  EXPECT_EQ(details.ControlID, "FILE9");
  EXPECT_EQ(details.FileControlID, "FC11");
  EXPECT_EQ(details.DateOfMessage, "20240102");
  EXPECT_EQ(details.MessageType, "ORU");
  EXPECT_EQ(details.TriggerEvent, "R01");
}

TEST_F(AcknowledgementCheckTest, StandAloneSegmentsOutliveTheirContainer) {
  THL7MessageSegmentPtr nte = THL7ComboBase::NewEmptyHL7Segment("NTE");
  nte->SetField(3);
  nte->SetValue("kept", 0, 0);
  EXPECT_EQ(nte->GetSegmentString(), "NTE|||kept");
  THL7MessageSegmentPtr pid = THL7ComboBase::NewHL7SegmentFromText("PID", "PID|1||123^^^AUSHIC^MC");
  EXPECT_EQ(pid->ReadValue(3, 1, 4, 1), "AUSHIC");
}

TEST_F(AcknowledgementCheckTest, ClearEmptiesForReuseAndVersionsCompareByParts) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(kMSH + "MSA|AA|ORIG1\r");
  THL7MessageSegmentPtr held = combo.HL7Decoder().SegmentAt(1);
  combo.Clear();
  EXPECT_EQ(combo.GetHL7MessageString(), "");
  EXPECT_EQ(held->ReadValue(2, 1, 0, 0), "ORIG1");  // the old message lives with its holder
  combo.SetHL7MessageString(kMSH + "MSA|AA|ORIG2\r");
  EXPECT_EQ(combo.HL7Decoder().SegmentAt(1)->ReadValue(2, 1, 0, 0), "ORIG2");

  EXPECT_EQ(THL7ComboBase::CompareVersionText("2.3.1", "2.3"), 1);
  EXPECT_EQ(THL7ComboBase::CompareVersionText("2.3", "2.5"), -2);
  EXPECT_EQ(THL7ComboBase::CompareVersionText("2.x", "2.0"), 0);
  EXPECT_EQ(THL7ComboBase::CompareVersionText("10.1", "9.9"), 1);
}

// The ready adders append their segment and hand it out typed; the built
// message reads back in python3-hl7.
TEST_F(AcknowledgementCheckTest, ReadyAddersBuildTheirSegments) {
  THL7ComboBase combo;
  combo.AddMSHForEvent("QRY", "A19");
  const struct {
    const char* ID;
    std::function<IInterfacePtr()> Add;
  } adders[] = {
#define KX_TEST_ADDER(Seg) {#Seg, [&] { return IInterfacePtr(combo.Add##Seg()); }},
      KX_HL7_COMBO_ADDERS(KX_TEST_ADDER)
#undef KX_TEST_ADDER
  };

  for (const auto& adder : adders) {
    SCOPED_TRACE(adder.ID);
    const int32_t before = combo.HL7Decoder().SegmentCount();
    EXPECT_NE(adder.Add(), nullptr);
    ASSERT_EQ(combo.HL7Decoder().SegmentCount(), before + 1);
    EXPECT_EQ(combo.HL7Decoder().SegmentName(before), adder.ID);
  }

  THL7ComboBase query;
  query.AddMSHForEvent("QRY", "A19");
  query.AddQRDForDepartment("RES", "20240102");
  query.AddQRDForDepartment("DEM", "");
  query.AddSPRFor("T1", "Z05", "KX");
  query.AddDSCWithPointer(42);
  const std::string text = query.GetHL7MessageString();
  EXPECT_EQ(OracleField(text, "QRD", 10, 0), "RES");
  EXPECT_EQ(OracleField(text, "QRD", 1, 0), "20240102");
  EXPECT_EQ(query.HL7Decoder().SegmentAt(2)->GetSegmentString(), "QRD||||||||||DEM");
  EXPECT_EQ(OracleField(text, "SPR", 1, 0), "T1");
  EXPECT_EQ(OracleField(text, "SPR", 3, 0), "Z05^^KX");
  EXPECT_EQ(OracleField(text, "DSC", 1, 0), "42");
}

TEST_F(AcknowledgementCheckTest, PatientIdentificationIsSetOrUpdatedInTheFirstPID) {
  THL7ComboBase source;
  source.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ADT^A08|C1|P|2.3.1\rPID|1||77^^^NETAA^MR||Citizen^Jane\r");
  auto patient = Supports<IPID>(IInterfacePtr(source.HL7Decoder().SegmentAt(1)));
  ASSERT_TRUE(patient);

  THL7ComboBase without;
  without.AddMSHForEvent("ORU", "R01");
  without.AddOBR();
  const std::string before = without.GetHL7MessageString();
  EXPECT_FALSE(without.UpdatePID(patient));
  EXPECT_EQ(without.GetHL7MessageString(), before);
  EXPECT_EQ(without.SetPID(patient), 2);
  EXPECT_EQ(OracleField(without.GetHL7MessageString(), "PID", 5, 1), "Citizen");

  THL7ComboBase with;
  with.SetHL7MessageString(
      "MSH|^~\\&|A|B|||20240101||ORU^R01|C2|P|2.3.1\rPID|1||1^^^X^MR||Old^Name\r"
      "OBR|1\rPID|2||2^^^X^MR||Second^Name\r");
  EXPECT_TRUE(with.UpdatePID(patient));
  EXPECT_EQ(with.SetPID(patient), 1);
  EXPECT_EQ(with.HL7Decoder().SegmentAt(1)->GetSegmentString(),
            "PID|1||77^^^NETAA^MR||Citizen^Jane");
  EXPECT_EQ(with.HL7Decoder().SegmentAt(3)->ReadValue(5, 1, 1, 1), "Second");

  // stand-alone copies and typed text segments
  THL7MessageSegmentPtr copy = THL7ComboBase::NewHL7Segment("PID", patient);
  EXPECT_EQ(copy->GetSegmentString(), "PID|1||77^^^NETAA^MR||Citizen^Jane");
  EXPECT_EQ(THL7ComboBase::NewHL7Segment("NTE", nullptr)->GetSegmentString(),
            THL7ComboBase::NewEmptyHL7Segment("NTE")->GetSegmentString());
  auto typed = THL7ComboBase::NewHL7SegmentFromTextAs<IPID>("PID", "PID|1||5^^^Y^MR");
  ASSERT_TRUE(typed);
  EXPECT_EQ(typed->GetInternal_ID(0)->GetIDNumber(), "5");
  EXPECT_EQ(THL7ComboBase::NewHL7SegmentFromTextAs<IOBR>("PID", "PID|1"), nullptr);
}

}  // namespace
}  // namespace kx::test
