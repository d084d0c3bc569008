// The HL7 registrar on a real store: control IDs and decision-support numbers
// in blocks of the counter storage, the time zone, the identities (defaults,
// configured, immutable, observed), HD names, known HD values, the sender
// check, and the upstream queries through a loopback HTTP server.
#include <gtest/gtest.h>

#include <regex>

#include "RegistrarFixture.h"
#include "UpstreamServer.h"
#include "connection/HL7HttpRequestExecutor.h"
#include "core/errors/Exceptions.h"
#include "core/object/ObserverPattern.h"
#include "core/text/TextFiles.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7Immutable.h"
#include "support/Exceptions.h"
#include "transport/HTTPServer.h"

namespace kx::test {
namespace {

using THL7RegistrarTest = TRegistrarFixture;

bool LooksLikeGUID(const std::string& text) {
  static const std::regex guid("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  return std::regex_match(text, guid);
}

std::string Ending(const std::string& id) {
  return id.substr(id.rfind('-'));
}

TEST_F(THL7RegistrarTest, ControlIDsComeInBlocksOfAHundredFromTheCounterStorage) {
  StartDefaultFramework();
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  const std::string first = registrar->NewMessageControlID();
  EXPECT_TRUE(std::regex_match(first, std::regex("XX[0-9]{11}-1"))) << first;
  EXPECT_EQ(StoredValue("GENERAL", "SEQUENCENO"), "101");
  std::string id;
  for (int i = 2; i <= 100; ++i) id = registrar->NewMessageControlID();
  EXPECT_EQ(Ending(id), "-100");
  EXPECT_EQ(StoredValue("GENERAL", "SEQUENCENO"), "101") << "one write per block";
  EXPECT_EQ(Ending(registrar->NewMessageControlID()), "-101");
  EXPECT_EQ(StoredValue("GENERAL", "SEQUENCENO"), "201");

  // Numbers past 10000 are written whole, so they never come round again.
  WriteCounter("SEQUENCENO", 20000);
  Restart();
  EXPECT_EQ(Ending(GetHL7Registrar()->NewMessageControlID()), "-20000");

  WriteSetting("SERVER", "FILE_PREFIX", "LAB");
  EXPECT_TRUE(StartsStr("LAB", GetHL7Registrar()->NewMessageControlID()));
}

TEST_F(THL7RegistrarTest, NumbersLeftInABlockAreSkippedAfterARestart) {
  StartDefaultFramework();
  EXPECT_EQ(GetHL7Registrar()->NewCDSSequenceNumber(), 1);
  EXPECT_EQ(GetHL7Registrar()->NewCDSSequenceNumber(), 2);
  Restart();
  EXPECT_EQ(GetHL7Registrar()->NewCDSSequenceNumber(), 101);
  EXPECT_EQ(StoredValue("GENERAL", "CDSSEQUENCENO"), "201");
  EXPECT_EQ(StoredValue("GENERAL", "SEQUENCENO"), "") << "the two counters are apart";
}

TEST_F(THL7RegistrarTest, ACounterNearTheTopIsUsedOnceThenStartsAgainAtOne) {
  struct TCase {
    int32_t Stored;
    int32_t First;
    const char* After;
  };
  const TCase cases[] = {
      {2147483547, 2147483547, "2147483647"},  // the last full block
      {2147483548, 2147483548, "1"},
      {-5, -5, "1"},
  };
  StartDefaultFramework();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored);
    WriteCounter("CDSSEQUENCENO", c.Stored);
    Restart();
    EXPECT_EQ(GetHL7Registrar()->NewCDSSequenceNumber(), c.First);
    EXPECT_EQ(StoredValue("GENERAL", "CDSSEQUENCENO"), c.After);
  }
}

TEST_F(THL7RegistrarTest, TheTimeZoneIsASignAndFourDigitsOrTheDefault) {
  struct TCase {
    const char* Stored;  // nullptr: no key
    const char* Zone;
  };
  const TCase cases[] = {
      {"+0930", "+0930"}, {"-0500", "-0500"}, {"+10", "+1000"},
      {"0930", "+1000"},  {"10:00", "+1000"}, {nullptr, "+1000"},
  };
  StartDefaultFramework();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Stored ? c.Stored : "(none)");
    IkxStoragePtr storage = GetFramework()->Storage();
    if (c.Stored)
      storage->WriteString("GENERAL", "TIMEZONE", c.Stored);
    else
      storage->DeleteKey("GENERAL", "TIMEZONE");
    storage->UpdateFile();
    Restart();
    EXPECT_EQ(GetHL7Registrar()->ServerTimeZone(), c.Zone);
    EXPECT_EQ(StoredValue("GENERAL", "TIMEZONE"), c.Stored ? c.Stored : "+1000");
  }
}

TEST_F(THL7RegistrarTest, TheDefaultIdentityHasRealGUIDsKeptForTheInstallation) {
  StartDefaultFramework();
  IHL7HDPtr authority = GetHL7Registrar()->AssigningAuthority();
  IHL7HDPtr facility = GetHL7Registrar()->AssigningFacility();
  EXPECT_EQ(authority->GetNameSpaceID(), "Orvane");
  EXPECT_EQ(facility->GetNameSpaceID(), "Unassigned");
  EXPECT_EQ(facility->GetUniversalIDType(), "GUID");
  EXPECT_TRUE(LooksLikeGUID(authority->GetUniversalID())) << authority->GetUniversalID();
  EXPECT_TRUE(LooksLikeGUID(facility->GetUniversalID())) << facility->GetUniversalID();
  EXPECT_NE(authority->GetUniversalID(), facility->GetUniversalID());
  EXPECT_EQ(StoredValue("MASTER IDENTIFIERS", "DEFAULT_AF_UNIVERSALID"),
            facility->GetUniversalID());
  Restart();
  EXPECT_EQ(GetHL7Registrar()->AssigningFacility()->GetUniversalID(), facility->GetUniversalID());
}

struct TObserverCount {
  void Changed(TObject*) { ++Count; }
  std::atomic<int> Count{0};
};

TEST_F(THL7RegistrarTest, TheConfiguredIdentityIsFollowedAndObservedOnlyWhenItChanges) {
  StartDefaultFramework();
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  TObserverCount observer;
  const auto method = TkxNotifyMethod::Of<&TObserverCount::Changed>(&observer);
  registrar->IdentityObservers()->AddObserver(method);

  IkxStoragePtr storage = GetFramework()->Storage();
  storage->WriteString("MASTER IDENTIFIERS", "AF_NAMESPACEID", "NORTHLAB");
  storage->WriteString("MASTER IDENTIFIERS", "AF_UNIVERSALID", "1.2.36.1.2001.1005.77");
  storage->WriteString("MASTER IDENTIFIERS", "AF_UNIVERSALID_TYPE", "ISO");
  storage->WriteString("MASTER IDENTIFIERS", "OTHER ASSIGNING FACILITIES",
                       "SOUTHLAB^1.2.3^ISO~EASTLAB^^");
  storage->UpdateFile();
  EXPECT_EQ(observer.Count, 1);
  IHL7HDPtr facility = registrar->AssigningFacility();
  EXPECT_EQ(facility->GetNameSpaceID(), "NORTHLAB");
  EXPECT_EQ(registrar->ServerEntityIdentifier(), "NORTHLAB");
  EXPECT_EQ(registrar->OtherAssigningFacilities().size(), 2u);
  EXPECT_TRUE(registrar->IsOwnFacility(
      TkxInterfacedObject::Create<TDefaultHD>("SOUTHLAB", "1.2.3", "ISO")));
  EXPECT_FALSE(registrar->IsOwnFacility(
      TkxInterfacedObject::Create<TDefaultHD>("southlab", "1.2.3", "ISO")));

  WriteSetting("GENERAL", "UNRELATED", "x");
  EXPECT_EQ(observer.Count, 1) << "an unchanged identity is not announced";

  // Handed-out identities refuse every change and keep their value.
  EXPECT_EQ(MessageOf<EHL7ImmutableViolationAttempt>([&] { facility->SetNameSpaceID("OTHER"); }),
            "cannot be set property on immutable object");
  EXPECT_EQ(registrar->AssigningFacility()->GetNameSpaceID(), "NORTHLAB");

  registrar->SetFollowConfiguration(false);
  WriteSetting("MASTER IDENTIFIERS", "AF_NAMESPACEID", "WESTLAB");
  EXPECT_EQ(registrar->AssigningFacility()->GetNameSpaceID(), "NORTHLAB");
  registrar->IdentityObservers()->RemoveObserver(method);
}

TEST_F(THL7RegistrarTest, TheFrameworkViewIsTheFullRegistrar) {
  StartDefaultFramework();
  auto view = GetFramework()->HL7Registrar();
  EXPECT_EQ(std::dynamic_pointer_cast<IHL7Registrar>(view), GetHL7Registrar());
  std::string nameSpaceID, universalID, type;
  view->ServerHD(nameSpaceID, universalID, type);
  EXPECT_EQ(nameSpaceID, "Unassigned");
  IHL7HDPtr application = GetHL7Registrar()->ApplicationHD();
  EXPECT_EQ(view->ApplicationNamespaceID(), application->GetNameSpaceID());
  EXPECT_EQ(application->GetUniversalIDType(), "L");
  EXPECT_TRUE(StartsStr(application->GetNameSpaceID() + ":", application->GetUniversalID()));
  EXPECT_TRUE(EndsStr("{SVV=109;DBV=-1}", application->GetUniversalID()));
}

TEST_F(THL7RegistrarTest, HDNamesComeFromTheStoreThenTheDefaultsThenTheNamespace) {
  StartDefaultFramework();
  WriteSetting("HDNAMES", "NATA^1964^N", "Our own name for it|OWN");
  Restart();
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  struct TCase {
    const char* NameSpace;
    const char* UniversalID;
    const char* Type;
    bool Full;
    const char* Name;
  };
  const TCase cases[] = {
      {"AUSHIC", "", "", true, "Health Insurance Commission"},
      {"AUSHIC", "", "", false, "HIC"},
      {"NATA", "1964", "N", true, "Our own name for it"},  // the stored entry wins
      {"QLD_HEALTH_DEPT", "", "", true, "Qld Health Dept"},
      {"LOCAL_LAB_ID", "", "", true, "Local Lab ID"},
      {"pathology__north_x", "", "", true, "Pathology North x"},
      {"", "1.2.3.4", "ISO", true, "1.2.3.4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.NameSpace);
    EXPECT_EQ(
        registrar->HDName(
            TkxInterfacedObject::Create<TDefaultHD>(c.NameSpace, c.UniversalID, c.Type), c.Full),
        c.Name);
  }
  EXPECT_EQ(registrar->UniversalServiceID_Name("2184"), "Queensland Medical Laboratories|QML");
  EXPECT_EQ(registrar->UniversalServiceID_Name("9999"), "9999");
}

TEST_F(THL7RegistrarTest, KnownHDValuesWithoutTheServerComeFromTheFileAndAlwaysHoldTheTwoLabs) {
  StartDefaultFramework();
  THDValues values = GetHL7Registrar()->KnownHDValues();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0]->GetUniversalID(), "2184");
  EXPECT_EQ(values[1]->GetUniversalID(), "1964");

  WriteText("HDValues.hl7", "MSH|^~\\&|||||||MFR^M01\rRDT|NORTHLAB|1.2.3|ISO\rRDT|SNP|1964|NATA\r");
  Restart();
  values = GetHL7Registrar()->KnownHDValues();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0]->GetNameSpaceID(), "NORTHLAB");
  EXPECT_EQ(values[1]->GetNameSpaceID(), "SNP");
  EXPECT_EQ(values[2]->GetUniversalID(), "2184");
}

TEST_F(THL7RegistrarTest, TheUserIsAnImmutableXCNFromTheLoginService) {
  StartDefaultFramework();
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  {
    std::lock_guard guard(TTestUserLogin::State().Lock);
    TTestUserLogin::State().LoggedIn = false;
    TTestUserLogin::State().LogIns = 0;
    TTestUserLogin::State().UserText = "049960CT=Smith^Jane";
  }
  EXPECT_EQ(MessageOf<EHL7ServerNotAccessible>([&] { registrar->UserXCN(); }),
            "Unable to contact Server");
  TTestServerAccess::Access() = true;
  IHL7XCNPtr user = registrar->UserXCN();
  EXPECT_EQ(TTestUserLogin::State().LogIns, 1) << "nobody was logged in";
  EXPECT_EQ(user->GetIDNumber(), "049960CT");
  EXPECT_EQ(user->GetFamilyName(), "Smith");
  EXPECT_EQ(user->GetFamilyNameEx()->GetSurname(), "Smith");
  EXPECT_EQ(user->GetGivenName(), "Jane");
  EXPECT_EQ(MessageOf<EHL7ImmutableViolationAttempt>([&] { user->SetGivenName("X"); }),
            "cannot be set property on immutable object");
  {
    std::lock_guard guard(TTestUserLogin::State().Lock);
    TTestUserLogin::State().UserText = "7=Nobody";
  }
  IHL7XCNPtr second = registrar->UserXCN();
  EXPECT_EQ(second->GetFamilyName(), "Nobody");
  EXPECT_EQ(second->GetGivenName(), "");
  EXPECT_EQ(TTestUserLogin::State().LogIns, 1);
  {
    std::lock_guard guard(TTestUserLogin::State().Lock);
    TTestUserLogin::State().UserText = "";
  }
  EXPECT_THROW(registrar->UserXCN(), EAssertionFailed);
}

TEST_F(THL7RegistrarTest, IdentifierDefaultsDescribeTheirCodes) {
  StartDefaultFramework();
  IkxStoragePtr storage = GetFramework()->Storage();
  storage->WriteString("CX_DEFAULTS", "ROW1", "MC,\"Medicare number\",AUSHIC,,,,,,MC");
  storage->WriteString("CX_DEFAULTS", "ROW2", "DVA,\"Veterans, gold\",AUSDVA,,,,,,DVG");
  storage->WriteString("CX_DEFAULTS", "ROW3", ",\"no code\"");
  storage->WriteString("CX_DEFAULTS", "ROW4", "EMPTY,");
  storage->UpdateFile();
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  // Rows are comma texts: values holding blanks or commas are quoted.
  struct TCase {
    const char* Code;
    const char* Description;
  };
  for (const TCase& c : {TCase{"mc", "Medicare number"}, TCase{"DVA", "Veterans, gold"},
                         TCase{"EMPTY", "EMPTY"}, TCase{"XX", "XX"}, TCase{"", "Unspecified"}})
    EXPECT_EQ(registrar->CXDefaultDescription(c.Code), c.Description) << c.Code;
  const auto rows = registrar->CXDefaults();
  ASSERT_EQ(rows.size(), 3u) << "the row without a code is left out";
  EXPECT_EQ(rows[0][0], "EMPTY") << "ordered by description";
  EXPECT_EQ(rows[2][8], "DVG");

  storage->WriteString("CX_DEFAULTS", "ROW1", "MC,\"Medicare card\",AUSHIC,,,,,,MC");
  storage->UpdateFile();
  EXPECT_EQ(registrar->CXDefaultDescription("MC"), "Medicare number");
  registrar->ReloadCXDefaults();
  EXPECT_EQ(registrar->CXDefaultDescription("MC"), "Medicare card");
}

// A message whose header names the sending facility.
IHL7MessagePtr MessageFrom(const std::string& facility) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|APP|" + facility + "|||20240101||ORU^R01|1|P|2.3.1\r");
  return message;
}

TEST_F(THL7RegistrarTest, ASenderIsAcceptedOnlyAsTheKnownPeerThatAuthenticated) {
  StartDefaultFramework();
  WriteText("HDValues.hl7", "MSH|^~\\&|||||||MFR^M01\rRDT|NORTHLAB|1.2.3|ISO\r");
  Restart();
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  auto hd = [](const char* n, const char* u, const char* t) {
    return TkxInterfacedObject::Create<TDefaultHD>(n, u, t);
  };
  struct TCase {
    const char* Name;
    std::string Facility;
    IHL7HDPtr Peer;
    bool Accepted;
  };
  const TCase cases[] = {
      {"known peer", "NORTHLAB^1.2.3^ISO", hd("NORTHLAB", "1.2.3", "ISO"), true},
      {"no authenticated peer", "NORTHLAB^1.2.3^ISO", nullptr, false},
      {"another peer claims the facility", "NORTHLAB^1.2.3^ISO", hd("EVIL", "6.6", "ISO"), false},
      {"case differs", "northlab^1.2.3^ISO", hd("northlab", "1.2.3", "ISO"), false},
      {"unknown facility", "NOBODY^9.9^ISO", hd("NOBODY", "9.9", "ISO"), false},
      {"empty facility", "", hd("", "", ""), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(registrar->AcceptsSender(*MessageFrom(c.Facility), c.Peer), c.Accepted);
  }
}

// The executor the connection library will register, pointed at the test's server.
class TLoopbackExecutor : public THL7HttpRequestExecutor {
 public:
  TLoopbackExecutor() : THL7HttpRequestExecutor(Target()) {}
  static std::string& Target() {
    static std::string url;
    return url;
  }
};

class TUpstreamTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    TLoopbackExecutor::Target() = FServer.Url();
    RegistrarRegister<IHL7RequestExecutor, TLoopbackExecutor>("ANY");
    StartDefaultFramework();
  }
  std::string Field(const std::string& text, const std::string& segment, int field, int component) {
    auto message = THL7_Message::Create();
    message->SetHL7MessageString(text);
    message->SetSegmentIndex(message->IndexOfSegment(segment));
    message->SetHL7Field(field);
    message->SetHL7RepeatNo(1);
    message->SetHL7Component(component);
    message->SetHL7SubComponent(0);
    return message->GetValue();
  }
  TUpstreamServer FServer;
};

TEST_F(TUpstreamTest, TheSecurityTokenFailsClosedWithoutTheServer) {
  FServer.SetReply("MSH|^~\\&|||||||TBR^R08\rMSA|AA\rRDT|TOKEN-42\r");
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  EXPECT_EQ(registrar->SecurityToken(), "") << "no rights, never all of them";
  EXPECT_TRUE(FServer.Requests().empty());

  TTestServerAccess::Access() = true;
  EXPECT_EQ(registrar->SecurityToken(), "TOKEN-42");
  ASSERT_EQ(FServer.Requests().size(), 1u);
  EXPECT_EQ(Field(FServer.Requests()[0], "SPR", 3, 2), "Security_Token");
  FServer.SetReply("MSH|^~\\&|||||||TBR^R08\rMSA|AA\rRDT|TOKEN-43\r");
  EXPECT_EQ(registrar->SecurityToken(), "TOKEN-42") << "kept until the user logs out";
  registrar->UserHasLoggedOut();
  EXPECT_EQ(registrar->SecurityToken(), "TOKEN-43");
}

TEST_F(TUpstreamTest, OrderNumbersComeInBlocksAndANewBlockIsFetchedBeforeItRunsOut) {
  TTestServerAccess::Access() = true;
  FServer.SetReply("MSH|^~\\&|||||||MFR^M01\rMFI|ORDER_NO\rMFE|MAD|||5000^60^ORD\r");
  IHL7RegistrarPtr registrar = GetHL7Registrar();
  EXPECT_EQ(registrar->NewOrderNumber(), "ORD-00005000");
  EXPECT_EQ(StoredValue("ORDER_NUMBER", "CURRENT_VALUE"), "5001");
  EXPECT_EQ(StoredValue("ORDER_NUMBER", "MAX_VALUE"), "5060");
  ASSERT_EQ(FServer.Requests().size(), 1u);
  EXPECT_EQ(Field(FServer.Requests()[0], "QRD", 9, 1), "ORDER_NO");

  // 5060 - 5011 < 50: the eleventh number also fetches the next block.
  FServer.SetReply("MSH|^~\\&|||||||MFR^M01\rMFI|ORDER_NO\rMFE|MAD|||9000^100^ORD\r");
  std::string number;
  for (int i = 0; i < 10; ++i) number = registrar->NewOrderNumber();
  EXPECT_EQ(number, "ORD-00005010");
  EXPECT_EQ(FServer.Requests().size(), 2u);
  EXPECT_EQ(registrar->NewOrderNumber(), "ORD-00009000");
}

TEST_F(TUpstreamTest, WithoutABlockTheOrderNumberIsAGUIDAndTheLogSaysSo) {
  FServer.SetReply("MSH|^~\\&|||||||MFR^M01\rMSA|AE\r");  // a reply without a block
  const std::string number = GetHL7Registrar()->NewOrderNumber();
  EXPECT_TRUE(LooksLikeGUID(number)) << number;
  EXPECT_EQ(StoredValue("ORDER_NUMBER", "CURRENT_VALUE"), "");
  bool logged = false;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    logged = logged || (e.Op == "Log" && e.Text.find("GUID") != std::string::npos &&
                        e.Details.find(number) != std::string::npos);
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace kx::test
