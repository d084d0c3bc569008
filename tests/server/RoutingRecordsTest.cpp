// The utility manager's routing records, their queries and the relay queue on
// a real embedded database; rows are read back by isql-fb once the pool is
// closed, and racing connections run on real threads.
#include <gtest/gtest.h>

#include "../hl7/HL7TypedMessage.h"
#include "MessageStoreFixture.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7SegmentClasses.h"
#include "hl7/HL7SegmentsIntf.h"
#include "hl7/HL7Validators.h"
#include "hl7/HL7ZDLSegment.h"
#include "server/HL7SMDManager.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

const std::string Header =
    "MSH|^~\\&|KESTRIN|NORTHLAB|KESTRIN|EASTPRAC|20240301090000||ZDL^Z01|1|P|2.3.1\r";

// A routing record: practice name and HD, version, providers, and the
// fields after ZDL-10 as given (ZDL-11 onwards).
std::string Tail(const std::string& serverType, const std::string& managedBy = "",
                 const std::string& smdActive = "", const std::string& endpoint = "",
                 const std::string& alternatives = "");

// An active routing record: practice name and HD, version, providers, and
// the fields from ZDL-11 on.
std::string ZDLText(const std::string& name, const std::string& hd, int version,
                    const std::string& doctors, const std::string& tail = Tail("SERVER")) {
  return "ZDL|" + name + "|" + hd + "|PGP|" + name + "-key|" + std::to_string(version) + "||||" +
         "|" + doctors + "|" + tail;
}

// ZDL fields from 11 on with the managing server (36), SMD flag (38),
// endpoint (39) and alternative HDs (40) set; active (ZDL-19).
std::string Tail(const std::string& serverType, const std::string& managedBy,
                 const std::string& smdActive, const std::string& endpoint,
                 const std::string& alternatives) {
  std::vector<std::string> fields(30);  // ZDL-11 .. ZDL-40
  fields[0] = serverType;
  fields[19 - 11] = "Y";
  fields[36 - 11] = managedBy;
  fields[38 - 11] = smdActive;
  fields[39 - 11] = endpoint;
  fields[40 - 11] = alternatives;
  std::string text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? "|" : "") + fields[i];
  return text;
}

// A parsed message with its translator; ZDL() is its first routing record.
struct TParsed : TTypedMessage {
  using TTypedMessage::TTypedMessage;
  IZDLPtr ZDL(int32_t index = 1) { return At<IZDL>(index); }
  std::string Segment(int32_t index = 1) { return Message->GetHL7SegmentString(index); }
};

IHL7HDPtr HD(const std::string& nameSpace, const std::string& universal) {
  return TkxInterfacedObject::Create<TDefaultHD>(nameSpace, universal, "ISO");
}

const TZDLSender Master{nullptr, true};

class TRoutingTest : public TMessageStoreTest {
 protected:
  void SetUp() override {
    TMessageStoreTest::SetUp();
    RegisterKeyNamesDouble();
    RegisterHL7MessageObjects();
    RegisterHL7SegmentClasses();
    RegisterHL7RoutingSegments();
  }
  void SetServerType(THL7ServerType type) {
    GetFramework()->Storage()->WriteInteger("SERVER", "SERVER_TYPE", static_cast<int32_t>(type));
  }
  std::shared_ptr<IUtilDataQuery> Util() { return Manager<IUtilDataQuery>("HL7UTIL"); }
  TKeyNamesDouble& KeyRing() { return *Manager<TKeyNamesDouble>("HL7UTIL"); }
  int32_t Save(const std::string& zdl, bool& saved, const TZDLSender& sender = Master) {
    TParsed parsed(Header + zdl + "\r");
    return Util()->SaveZDL(*parsed.ZDL(), parsed.Segment(), sender, saved);
  }
  int32_t Save(const std::string& zdl, const TZDLSender& sender = Master) {
    bool saved = false;
    return Save(zdl, saved, sender);
  }
  std::string Value(const std::string& sql) { return IsqlValueOf(FDatabase, sql); }
  // The segments a query appended, one per line.
  static std::string Segments(THL7MsgTranslator& translator, IHL7Message& message) {
    (void)translator;
    std::string text;
    for (int32_t i = 0; i < message.SegmentCount(); ++i)
      text += message.GetHL7SegmentString(i).substr(0, 3) + ";";
    return text;
  }
};

// A second valid provider number beside 4455667B.
const std::string Second = GenerateProviderNumber("223344", "1");
const std::string EastHD = "EAST^1.2.36.1.1^ISO";
const std::string WestHD = "WEST^1.2.36.1.2^ISO";

TEST_F(TRoutingTest, VersionsAreStoredOnlyWhenNewerAndRetireTheirPredecessor) {
  Lend();
  bool saved = false;
  const int32_t first = Save(ZDLText("East", EastHD, 7, "4455667B^OKAFOR~0000000Y^LOCUM"), saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(Save(ZDLText("East", EastHD, 7, "4455667B^OKAFOR"), saved), first);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Save(ZDLText("East", EastHD, 6, "4455667B^OKAFOR"), saved), first);
  EXPECT_FALSE(saved);
  const int32_t second = Save(ZDLText("East", EastHD, 8, "4455667B^OKAFOR"), saved);
  EXPECT_TRUE(saved);
  EXPECT_NE(second, first);
  EXPECT_TRUE(Util()->DoWeHaveActiveEntryForPractice(
      Manager<IHDDataQuery>("HL7HD")->SaveHL7HD(*HD("EAST", "1.2.36.1.1")), 8));
  Commit();
  Release();
  const std::string k1 = std::to_string(first), k2 = std::to_string(second);
  EXPECT_EQ(Value("SELECT VERSION || ISACTIVE || KEY_NAME || HL7PGPKEY_KEY FROM "
                  "HL7DELIVERY_SETUP WHERE GUID_KEY = " +
                  k2),
            "8YEast-key7");
  EXPECT_EQ(Value("SELECT IIF(DELETE_DATE IS NULL, 'live', 'retired') FROM HL7DELIVERY_SETUP "
                  "WHERE GUID_KEY = " +
                  k1),
            "retired");
  // the retired version's provider rows are gone; "0000000Y" was never kept
  EXPECT_EQ(
      Value("SELECT CAST(LIST(DELIVERY_SETUP_KEY || ':' || PROVIDER_NUMBER) AS VARCHAR(2000)) FROM "
            "HL7DELIVERY_XCN"),
      k2 + ":4455667B");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM HL7DELIVERY_HD WHERE DELETE_DATE IS NULL AND "
                  "DELIVERY_SETUP_KEY = " +
                  k2),
            "1");
}

// The corpus's routing record as a routing master sends it: its key is put
// on the ring from the record's IDs, the locum's "0000000Y" is not kept.
TEST_F(TRoutingTest, TheCorpusRoutingRecordIsStored) {
  Lend();
  KeyRing().Ring.insert({1, 2});
  const THL7_MessagePtr message = CorpusMessage("zdl-routing.hl7");
  THL7MsgTranslator translator;
  translator.SetMessage(message);
  bool saved = false;
  const int32_t key = Util()->SaveZDL(*Supports<IZDL>(translator.SegmentAt(1)),
                                      message->GetHL7SegmentString(1), Master, saved);
  EXPECT_TRUE(saved);
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT PRACTICE_ID || '/' || VERSION || '/' || KEY_NAME FROM "
                  "HL7DELIVERY_SETUP WHERE GUID_KEY = " +
                  std::to_string(key)),
            "East Practice/7/east-key");
  EXPECT_EQ(Value("SELECT CAST(LIST(PROVIDER_NUMBER) AS VARCHAR(200)) FROM HL7DELIVERY_XCN"),
            "4455667B");
}

TEST_F(TRoutingTest, LongNamesAreCutAtCharactersAndBadKeyIDsAreRefused) {
  Lend();
  // 58 letters, then a two-byte character as the 59th and more behind it
  const std::string name = std::string(58, 'N') + "\xC3\xA9" + std::string(21, 'X');
  const int32_t key = Save(ZDLText(name, EastHD, 1, ""));
  const std::string badKeyID = "ZDL|West|" + WestHD + "|PGP|west-key|1||G1|2B|||SERVER";
  EXPECT_THROW(Save(badKeyID), EConvertError);
  Commit();
  Release();
  EXPECT_EQ(
      Value("SELECT PRACTICE_ID FROM HL7DELIVERY_SETUP WHERE GUID_KEY = " + std::to_string(key)),
      std::string(58, 'N') + "\xC3\xA9");
}

// A record of this system's own kind saved on the routing master is always
// stored, one above the stored version, and the stored text says so.
TEST_F(TRoutingTest, RaisedVersionIsWrittenIntoTheStoredSegment) {
  SetServerType(THL7ServerType::stRouting);
  Lend();
  const int32_t first = Save(ZDLText("East", EastHD, 3, "", Tail("KESTRIN^Kestrin server^L")));
  bool saved = false;
  const int32_t second =
      Save(ZDLText("East", EastHD, 3, "", Tail("KESTRIN^Kestrin server^L")), saved);
  EXPECT_TRUE(saved);
  Commit();
  Release();
  const std::string stored = Value(
      "SELECT VERSION || '|' || CAST(SEGMENT_STRING AS VARCHAR(2000)) "
      "FROM HL7DELIVERY_SETUP WHERE GUID_KEY = " +
      std::to_string(second));
  // stored as 0, then 1 whatever the record says: VERSION and ZDL-5 of the
  // stored text agree
  EXPECT_EQ(stored.substr(0, 2), "1|");
  EXPECT_EQ(stored.substr(2, 4), "ZDL|");
  TParsed parsed(Header + stored.substr(2) + "\r");
  EXPECT_EQ(parsed.ZDL()->GetVersion_Number(), "1");
  EXPECT_NE(first, second);
}

TEST_F(TRoutingTest, RecordsClaimingAnotherPracticesHDsOrProvidersAreRefused) {
  Lend();
  Save(
      ZDLText("East", EastHD, 1, "4455667B^OKAFOR", Tail("SERVER", "", "", "", "EASTALT^9.9^ISO")));
  struct TCase {
    const char* Name;
    std::string Record;
    const char* Message;  // nullptr: no conflict
  };
  const std::vector<TCase> cases = {
      {"alternative HD is the other's practice HD",
       ZDLText("West", WestHD, 1, "", Tail("SERVER", "", "", "", EastHD)),
       "Duplicate HD detected \"EAST^1.2.36.1.1^ISO\" conflicts with routing record [East]"},
      {"alternative HD is one of the other's listed HDs",
       ZDLText("West", WestHD, 1, "", Tail("SERVER", "", "", "", "EASTALT^9.9^ISO")),
       "Duplicate HD detected \"EASTALT^9.9^ISO\" conflicts with routing record [East]"},
      {"provider of the other practice", ZDLText("West", WestHD, 1, "4455667B^OKAFOR^CHIDI"),
       "Unable to save ZDL for practice \"West\" due to duplicate provider ID conflict. "
       "\"CHIDI OKAFOR (4455667B)\" already exists on other routing record(s) [East]"},
      {"its own HDs again", ZDLText("East", EastHD, 2, "4455667B^OKAFOR"), nullptr},
      {"an unrelated practice", ZDLText("West", WestHD, 1, Second + "^NEW"), nullptr},
  };
  for (const TCase& c : cases) {
    TParsed parsed(Header + c.Record + "\r");
    try {
      Util()->CheckZDLForConflicts(*parsed.ZDL());
      EXPECT_EQ(c.Message, nullptr) << c.Name;
    } catch (const EZDLUpdateFailure& e) {
      ASSERT_NE(c.Message, nullptr) << c.Name << ": " << e.Message();
      if (std::string(c.Name).find("provider") != std::string::npos) {
        EXPECT_NE(dynamic_cast<const EXCNConflictOnZDL*>(&e), nullptr);
        // the display form of the provider is the HL7 layer's; the rest is fixed
        const size_t fixed = std::string(c.Message).find("conflict. ") + 11;
        EXPECT_EQ(e.Message().substr(0, fixed), std::string(c.Message).substr(0, fixed)) << c.Name;
        EXPECT_NE(e.Message().find("4455667B"), std::string::npos);
        EXPECT_EQ(e.Message().substr(e.Message().size() - 6), "[East]");
      } else {
        EXPECT_NE(dynamic_cast<const EHDConflictOnZDL*>(&e), nullptr);
        EXPECT_EQ(e.Message(), c.Message) << c.Name;
      }
    }
  }
}

// Only the practice's managing server, as the channel authenticated it, or
// the routing master may change a practice's routing record.
TEST_F(TRoutingTest, OnlyTheManagingServerOrTheRoutingMasterMayChangeARecord) {
  Lend();
  const TZDLSender manager{HD("MGR", "1.2.36.9.1"), false};
  const TZDLSender intruder{HD("EVIL", "1.2.36.9.666"), false};
  Manager<IHDDataQuery>("HL7HD")->SaveHL7HD(*intruder.HD);
  const std::string managed = Tail("SERVER", "MGR^1.2.36.9.1^ISO");
  // first record: the managing server it names sends it
  bool saved = false;
  Save(ZDLText("East", EastHD, 1, "", managed), saved, manager);
  EXPECT_TRUE(saved);
  struct TCase {
    const char* Name;
    std::string Record;
    TZDLSender Sender;
    bool Accepted;
  };
  const std::vector<TCase> cases = {
      {"no authenticated sender", ZDLText("East", EastHD, 2, "", managed), {nullptr, false}, false},
      {"another server naming itself manager",
       ZDLText("East", EastHD, 3, "", Tail("SERVER", "EVIL^1.2.36.9.666^ISO")), intruder, false},
      {"another server's first record for a new practice it does not manage",
       ZDLText("West", WestHD, 1, "", managed), intruder, false},
      {"the managing server", ZDLText("East", EastHD, 4, "", managed), manager, true},
      {"the routing master", ZDLText("East", EastHD, 5, "", managed), Master, true},
  };
  for (const TCase& c : cases) {
    bool stored = false;
    if (c.Accepted) {
      EXPECT_NO_THROW(Save(c.Record, stored, c.Sender)) << c.Name;
      EXPECT_TRUE(stored) << c.Name;
    } else {
      EXPECT_THROW(Save(c.Record, stored, c.Sender), EZDLSenderRefused) << c.Name;
      EXPECT_FALSE(stored) << c.Name;
    }
  }
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT CAST(LIST(VERSION) AS VARCHAR(200)) FROM (SELECT VERSION FROM "
                  "HL7DELIVERY_SETUP ORDER BY "
                  "VERSION)"),
            "1,4,5");
}

TEST_F(TRoutingTest, TheRecordsKeyMustBeOnTheRingAndIsOnlyImported) {
  Lend();
  const std::string keyed =
      "ZDL|East|" + EastHD + "|PGP|east-key|1||1A|2B|" + "KEYS:1a:2b" + "||SERVER";
  const std::string unknownKey = "ZDL|West|" + WestHD + "|PGP|west-key|1||3C|4D|||SERVER";
  bool saved = false;
  Save(keyed, saved);
  EXPECT_TRUE(saved);
  EXPECT_EQ(KeyRing().Imported, std::vector<std::string>{"KEYS:1a:2b"});
  try {
    Save(unknownKey, saved);
    ADD_FAILURE() << "a record whose key cannot be had was stored";
  } catch (const EHL7RoutingException& e) {
    EXPECT_EQ(e.Message(), "Could not Add PGP Key");
  }
  // a server that does not register records leaves keys alone
  GetFramework()->Storage()->WriteBool("SERVER", "DO_NOT_REGISTER_ZDL", true);
  Save(unknownKey, saved);
  EXPECT_TRUE(saved);
  const std::string noKeyName = "ZDL|North|NORTH^1.2.36.1.3^ISO|PGP||1|||||SERVER";
  GetFramework()->Storage()->WriteBool("SERVER", "DO_NOT_REGISTER_ZDL", false);
  try {
    Save(noKeyName, saved);
    ADD_FAILURE() << "a record without key name was stored";
  } catch (const EHL7ConfigError& e) {
    EXPECT_EQ(e.Message(), "PGP Key name or Email Key name must be valued");
  }
}

TEST_F(TRoutingTest, RemovalsRetireVersionsByKeyNameAndByHD) {
  Lend();
  const int32_t east = Save(ZDLText("East", EastHD, 1, "4455667B^A"));
  const int32_t west = Save(ZDLText("West", WestHD, 1, Second + "^B"));
  Util()->ChangePracticeActive("West-key", false);
  auto table = THL7_Message::Create();
  THL7MsgTranslator translator;
  translator.SetMessage(table);
  EXPECT_TRUE(Util()->InactiveZDLs(translator));
  EXPECT_EQ(table->SegmentCount(), 1);
  Util()->RemovePracticeFromRouting("East-key", Now());
  std::vector<int32_t> keys;
  Util()->GetZDLKeysForHD(*HD("WEST", "1.2.36.1.2"), keys, false);
  EXPECT_EQ(keys, std::vector<int32_t>{west});
  keys.clear();
  Util()->GetZDLKeysForHD(*HD("NOBODY", "0.0"), keys, true);
  EXPECT_TRUE(keys.empty());
  Util()->RemovePracticeFromRoutingViaHD(*HD("WEST", "1.2.36.1.2"), Now());
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM HL7DELIVERY_SETUP WHERE DELETE_DATE IS NULL"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM HL7DELIVERY_XCN"), "0");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM HL7DELIVERY_HD WHERE DELETE_DATE IS NULL"), "0");
  EXPECT_EQ(
      Value("SELECT ISACTIVE FROM HL7DELIVERY_SETUP WHERE GUID_KEY = " + std::to_string(west)),
      "N");
  EXPECT_NE(east, west);
}

TEST_F(TRoutingTest, TheUpdateQuestionListsEachLiveRecordsHDAndVersion) {
  Lend();
  Save(ZDLText("East", EastHD, 3, ""));
  Save(ZDLText("East", EastHD, 4, ""));
  Save(ZDLText("West", WestHD, 9, ""));
  TParsed query("MSH|^~\\&|A|B|C|D|20240101||QRY^Z01|1|P|2.3.1\rQRD|20240101|R|I|Q1\r");
  Util()->CurrentDeliveryPracticesForUpdate(*Supports<IQRD>(query.Translator.SegmentAt(1)));
  const std::string qrd9 = query.Segment(1);
  EXPECT_NE(qrd9.find("1.2.36.1.1^EAST^ISO^4"), std::string::npos) << qrd9;
  EXPECT_NE(qrd9.find("1.2.36.1.2^WEST^ISO^9"), std::string::npos) << qrd9;
  EXPECT_EQ(qrd9.find("^3"), std::string::npos) << qrd9;
  EXPECT_EQ(std::count(qrd9.begin(), qrd9.end(), '~'), 1) << qrd9;
}

// A record's secure-messaging endpoint is interned with the outbound queue's
// URIs, and the record is found by it while secure messaging is on for it.
TEST_F(TRoutingTest, RecordsAreFoundByTheirSecureMessagingEndpoint) {
  Lend();
  const int32_t key =
      Save(ZDLText("East", EastHD, 1, "", Tail("SERVER", "", "Y", "^http://ns.example/east^ISO")));
  Save(ZDLText("West", WestHD, 1, "", Tail("SERVER", "", "N", "^http://ns.example/west^ISO")));
  EXPECT_NE(Manager<ISMDDataQuery>("SMD_OUT")->RetrieveURI("http://ns.example/east"), -1);
  struct TCase {
    const char* Uri;
    bool Found;
  };
  for (const TCase& c :
       {TCase{"http://ns.example/east", true}, TCase{"http://ns.example/west", false},
        TCase{"http://ns.example/nobody", false}}) {
    TTypedMessage answer("MSH|^~\\&|A|B|C|D|20240101||MFN^M01|1|P|2.3.1\r");
    EXPECT_EQ(Util()->ZDLForSMDTargetURI(answer.Translator, c.Uri, true), c.Found) << c.Uri;
    if (!c.Found) continue;
    ASSERT_EQ(answer.Message->SegmentCount(), 3);
    EXPECT_EQ(answer.Message->GetHL7SegmentString(1).substr(0, 4), "MFE|");
    EXPECT_NE(answer.Message->GetHL7SegmentString(1).find("|" + std::to_string(key)),
              std::string::npos);
    EXPECT_EQ(answer.Message->GetHL7SegmentString(2).substr(0, 9), "ZDL|East|");
  }
}

// Records stored at one instant page out each exactly once, and every page
// moves on however small it is.
TEST_F(TRoutingTest, PagingHandsOutRecordsOfOneInstantOnceEach) {
  Lend();
  std::vector<int32_t> stored;
  for (int i = 0; i < 7; ++i)
    stored.push_back(
        Save(ZDLText("P" + std::to_string(i),
                     "P" + std::to_string(i) + "^1.2.36.7." + std::to_string(i) + "^ISO", 1, "")));
  Commit();
  Release();
  Sql("UPDATE HL7DELIVERY_SETUP SET CREATE_DATE = TIMESTAMP '2026-01-01 10:00:00'; COMMIT;");
  Lend();
  for (const int32_t maximum : {0, 1, 2, 500}) {
    std::string continuation = "0";
    std::vector<int32_t> seen;
    for (int page = 0; page < 20; ++page) {
      auto message = THL7_Message::Create();
      THL7MsgTranslator translator;
      translator.SetMessage(message);
      const int32_t count = Util()->AllZDLUsingDSC(continuation, translator, maximum);
      EXPECT_LE(count, maximum + 1);
      EXPECT_EQ(message->SegmentCount(), count);
      if (count == 0) break;
      seen.push_back(StrToInt(continuation));
    }
    // the continuation key is the last record of each page; every record
    // came once: the pages' last keys ascend, and all records were reached
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << maximum;
    EXPECT_EQ(seen.back(), *std::max_element(stored.begin(), stored.end())) << maximum;
    EXPECT_EQ(static_cast<int>(seen.size()), (7 + maximum) / (maximum + 1)) << maximum;
  }
  std::string bad = "x";
  auto message = THL7_Message::Create();
  THL7MsgTranslator translator;
  translator.SetMessage(message);
  EXPECT_THROW(Util()->AllZDLUsingDSC(bad, translator, 10), EConvertError);
}

TEST_F(TRoutingTest, PracticesWithWaitingResultsLeaveOutThisServersOwn) {
  Lend();
  auto hd = Manager<IHDDataQuery>("HL7HD");
  const int32_t own = hd->FirstFillerHDKey();
  Save(ZDLText("East", EastHD, 1, "4455667B^A"));
  Commit();
  Release();
  // a provider identifier with an unacknowledged copy sent from this server,
  // and a practice record under this server's own HD listing the same number
  Sql("INSERT INTO HL7XCN_CX (GUID_KEY, CX_ID, DELETE_DATE) VALUES (900001, '4455667B', NULL);"
      "INSERT INTO HL7COPIESTO (GUID_KEY, CREATE_DATE, TARGET_DOCTOR_KEY, SENDING_AUTH_KEY) "
      "VALUES (900002, CURRENT_TIMESTAMP, 900001, " +
      std::to_string(own) +
      ");"
      "INSERT INTO HL7DELIVERY_SETUP (GUID_KEY, CREATE_DATE, VERSION, ISACTIVE, PRACTICE_HD_KEY, "
      "PRACTICE_ID, SEGMENT_STRING) VALUES (900003, CURRENT_TIMESTAMP, 1, 'Y', " +
      std::to_string(own) +
      ", 'Self', 'ZDL|Self');"
      "INSERT INTO HL7DELIVERY_XCN (GUID_KEY, DELIVERY_SETUP_KEY, PROVIDER_NUMBER) VALUES "
      "(900004, 900003, '4455667B'); COMMIT;");
  Lend();
  auto message = THL7_Message::Create();
  THL7MsgTranslator translator;
  translator.SetMessage(message);
  Util()->DeliveryPracticesWithResults(translator);
  ASSERT_EQ(message->SegmentCount(), 1);
  EXPECT_EQ(message->GetHL7SegmentString(0).substr(0, 9), "ZDL|East|");
  // an acknowledged copy waits no more
  Commit();
  Release();
  Sql("UPDATE HL7COPIESTO SET ACK_DATE = '20260101' WHERE GUID_KEY = 900002; COMMIT;");
  Lend();
  auto none = THL7_Message::Create();
  THL7MsgTranslator noneTranslator;
  noneTranslator.SetMessage(none);
  Util()->DeliveryPracticesWithResults(noneTranslator);
  EXPECT_EQ(none->SegmentCount(), 0);
}

TEST_F(TRoutingTest, ProviderNumbersAreAskedInBatchesAndEachRecordAnswersOnce) {
  Lend();
  Save(ZDLText("East", EastHD, 1, "4455667B^A~" + Second + "^B"));
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM HL7DELIVERY_XCN"), "2");
  Lend();
  std::vector<std::string> numbers;
  for (int i = 0; i < 100; ++i) numbers.push_back("NOBODY" + std::to_string(i));
  numbers.push_back("4455667B");  // the 101st: in the second batch
  numbers.insert(numbers.begin(), Second);
  auto message = THL7_Message::Create();
  THL7MsgTranslator translator;
  translator.SetMessage(message);
  Util()->DeliveryPracticesForProviderNumbers(translator, numbers);
  EXPECT_EQ(message->SegmentCount(), 1);
}

// --- relay queue

TEST_F(TRoutingTest, RelayQueueKeepsFailedRowsAndHonoursOnlyTheDestinationsAcknowledgement) {
  Lend();
  auto hd = Manager<IHDDataQuery>("HL7HD");
  const int32_t east = hd->SaveHL7HD(*HD("EAST", "1.2.36.1.1"));
  const int32_t west = hd->SaveHL7HD(*HD("WEST", "1.2.36.1.2"));
  auto util = Util();
  EXPECT_EQ(util->PROXY_AddMessagetoRelay(hd->FirstFillerHDKey(), "MSH|own", "ORU", "R01"), 0);
  EXPECT_THROW(util->PROXY_AddMessagetoRelay(east, "", "ORU", "R01"), EAssertionFailed);
  const int32_t result = util->PROXY_AddMessagetoRelay(east, "MSH|result", "ORU", "R01");
  const int32_t adt = util->PROXY_AddMessagetoRelay(east, "MSH|adt", "ADT", "A28");
  const int32_t failed = util->PROXY_AddMessagetoRelay(west, "MSH|failed", "ORU", "R01");
  util->PROXY_MarkMessageFailed(failed);
  std::vector<int32_t> destinations;
  EXPECT_TRUE(util->PROXY_PracticesToRelayTo(destinations));
  EXPECT_EQ(destinations, std::vector<int32_t>{east});
  std::vector<int32_t> pending;
  util->PROXY_MessagesForPractice(west, pending);
  EXPECT_TRUE(pending.empty());
  std::string text, type, event;
  EXPECT_TRUE(util->PROXY_RetrieveMessageToRelay(failed, text, type, event));
  EXPECT_EQ(text + type + event, "MSH|failedORUR01");
  EXPECT_FALSE(util->PROXY_RetrieveMessageToRelay(424242, text, type, event));
  EXPECT_EQ(text + type + event, "");
  struct TAck {
    const char* Name;
    std::string Key;
    const char* Type;
    const char* Event;
    int32_t Acknowledger;
  };
  const std::vector<TAck> ignored = {
      {"another destination's acknowledgement", std::to_string(adt), "ADT", "A28", west},
      {"another message type", std::to_string(adt), "ORU", "A28", east},
      {"not a key", "abc", "ADT", "A28", east},
  };
  for (const TAck& a : ignored) {
    util->PROXY_DeleteMessageToRelayWithMsgType(a.Key, a.Type, a.Event, a.Acknowledger);
    EXPECT_TRUE(util->PROXY_RetrieveMessageToRelay(adt, text, type, event)) << a.Name;
  }
  util->PROXY_DeleteMessageToRelayWithMsgType(std::to_string(adt), "ADT", "A28", east);
  EXPECT_FALSE(util->PROXY_RetrieveMessageToRelay(adt, text, type, event));
  util->PROXY_DeleteMessageToRelay(result);
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT CAST(LIST(GUID_KEY) AS VARCHAR(200)) FROM HL7PROXY"),
            std::to_string(failed));
}

// Two connections go for the same pending row: exactly one takes it, and a
// taken row is no longer listed.
TEST_F(TRoutingTest, TwoConnectionsNeverTakeTheSameRelayRow) {
  Lend();
  const int32_t east = Manager<IHDDataQuery>("HL7HD")->SaveHL7HD(*HD("EAST", "1.2.36.1.1"));
  const int32_t row = Util()->PROXY_AddMessagetoRelay(east, "MSH|once", "ORU", "R01");
  Commit();
  FConnection->StartTransaction(true, 0);
  EXPECT_TRUE(Util()->PROXY_ClaimMessageToRelay(row));
  bool otherClaimed = true;
  EXPECT_TRUE(RaceAgainstCommit(
      [&](TOtherConnection& other) {
        otherClaimed = other.Manager<IUtilDataQuery>("HL7UTIL")->PROXY_ClaimMessageToRelay(row);
      },
      "HL7PROXY_CLAIM"));
  EXPECT_FALSE(otherClaimed);
  FConnection->StartTransaction(true, 0);
  std::vector<int32_t> pending;
  Util()->PROXY_MessagesForPractice(east, pending);
  EXPECT_TRUE(pending.empty());
  // given back, it can be taken again
  Util()->PROXY_ReleaseMessageToRelay(row);
  EXPECT_TRUE(Util()->PROXY_ClaimMessageToRelay(row));
}

}  // namespace
}  // namespace kx::test
