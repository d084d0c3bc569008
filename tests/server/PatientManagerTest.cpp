// The patient manager on a real embedded database: demographics per source
// through the attribute store's procedures, stamped PID segments, the
// received segments, deletes dated now, merges read from the change log and
// the access test. Rows the manager reads but does not write (names, results)
// are put in with isql-fb before the pool opens.
#include <gtest/gtest.h>

#include <functional>

#include "MessageStoreFixture.h"
#include "hl7/HL7Decoder.h"
#include "server/HL7PatientManager.h"

namespace kx::test {
namespace {

class TPatientManagerTest : public TMessageStoreTest {
 protected:
  // Saves what one source states; answers how many changes the context counted.
  int32_t Save(int32_t pidKey, int32_t source, std::map<std::string, std::string> values) {
    TServerPID pid;
    pid.SetField("PID_KEY", pidKey);
    pid.SetField("XPN_KEY", pidKey + 1);
    pid.SetField("ASSIGNING_FACILITY", source);
    for (const auto& [name, value] : values) pid.SetField(name, value);
    const int32_t before = FContext.GetSignalKey(DataChangeSignalKey);
    int32_t key = -1;
    Manager<IHL7DataManager>("HL7PID")->SaveObject(&pid, 0, key);
    EXPECT_EQ(key, 0);
    return FContext.GetSignalKey(DataChangeSignalKey) - before;
  }
  // The patient as the manager reads it back now; empty when hidden.
  std::map<std::string, std::string> Read(int32_t pidKey) {
    TServerPID pid;
    Manager<IHL7DataManager>("HL7PID")->RetrieveObject(&pid, pidKey);
    return pid.Rows().empty() ? std::map<std::string, std::string>{} : pid.Rows().front();
  }
  std::string StampedID(int32_t pidKey) {
    const IHL7HDPtr facility = GetHL7Registrar()->AssigningFacility();
    return std::to_string(pidKey) + "^^^" + facility->GetNameSpaceID() + "&" +
           facility->GetUniversalID() + "&" + facility->GetUniversalIDType() + "^FI";
  }
};

// Field n of a segment text ("PID|a|b": 1 is a).
std::string FieldOf(const std::string& segment, int n) {
  size_t start = 0;
  for (int i = 0; i < n; ++i) {
    start = segment.find('|', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return segment.substr(start, segment.find('|', start) - start);
}

TEST_F(TPatientManagerTest, DemographicsChangeOnlyWhatASourceStatesAnew) {
  Lend();
  // Source 200 is strong (priority 1), 300 ordinary.
  Manager<IHDDataQuery>("HL7HD")->SaveAssignerFacility(200, 1, "OWN");
  Manager<IHDDataQuery>("HL7HD")->SaveAssignerFacility(300, 10, "LAB");
  const std::map<std::string, std::string> stated = {
      {"SEX", "M"}, {"DOB", "19700101"}, {"MEDICARE_NUMBER", "2123456701"}, {"BIRTH_ORDER", "0"}};
  EXPECT_EQ(Save(1000, 300, stated), 1);
  EXPECT_EQ(Save(1000, 300, stated), 0) << "the same statement again changes nothing";
  auto read = Read(1000);
  EXPECT_EQ(read["SEX"], "M");
  EXPECT_EQ(read["DOB"], "19700101");
  EXPECT_EQ(read["BIRTH_ORDER"], "") << "order 0 says nothing";
  EXPECT_EQ(read["ASSIGNING_AUTHORITY"], "300");

  // Omitting SEX leaves it; the explicit null clears it.
  EXPECT_EQ(Save(1000, 300, {{"DOB", "19700101"}}), 0);
  EXPECT_EQ(Read(1000)["SEX"], "M");
  EXPECT_EQ(Save(1000, 300, {{"SEX", "\"\""}}), 1);
  EXPECT_EQ(Read(1000)["SEX"], "");

  // The stronger source wins whatever the order; the weaker keeps its own view.
  Save(1000, 200, {{"SEX", "F"}, {"BIRTH_PLACE", "Hobart"}});
  Save(1000, 300, {{"SEX", "M"}});
  read = Read(1000);
  EXPECT_EQ(read["SEX"], "F");
  EXPECT_EQ(read["BIRTH_PLACE"], "Hobart");
  EXPECT_EQ(read["MEDICARE_NUMBER"], "2123456701");
  Commit();
  Release();
  // Statements per source: 300 made SEX M, DOB, MEDICARE, XPN, AA, SEX "", SEX M;
  // 200 made XPN, AA, SEX, BIRTH_PLACE.
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM RECORDVIEW;")).find("COUNT11"), std::string::npos);
}

TEST_F(TPatientManagerTest, DeleteDatedNowHidesThePatientAndThePastIsRefused) {
  Lend();
  Save(2000, 300, {{"SEX", "F"}});
  Save(2001, 300, {{"SEX", "M"}});
  const auto manager = Manager<IHL7DataManager>("HL7PID");
  try {
    manager->DeleteObject(2000, Now() - 25.0 / 24.0);
    FAIL() << "deleted 25 hours back";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Cannot use date in past to delete from Database.");
  }
  EXPECT_EQ(Read(2000)["SEX"], "F");
  manager->DeleteObject(2000, 0);
  EXPECT_TRUE(Read(2000).empty());
  EXPECT_EQ(Read(2001)["SEX"], "M") << "only that patient";
  // A later delete does not move an earlier one forward.
  manager->DeleteObject(2000, Now() + 2);
  EXPECT_TRUE(Read(2000).empty());
}

TEST_F(TPatientManagerTest, RetrievedSegmentsAreStampedWithTheKey) {
  Lend();
  const auto query = Manager<IPIDDataQuery>("HL7PID");
  query->SaveLookupValue(3000, "PID|1|OLD^^^X&1&L^MR|MRN7^^^LAB&1.2&ISO^MR||SMITH^ANN||19800101|F");
  query->SaveLookupValue(3000, "PID|1||MRN7^^^LAB&1.2&ISO^MR||SMITH^ANN||19800101|F");
  std::string pid;
  query->RetrievePID(3000, pid);
  EXPECT_EQ(FieldOf(pid, 2), StampedID(3000)) << pid;
  EXPECT_EQ(FieldOf(pid, 3), "MRN7^^^LAB&1.2&ISO^MR");
  EXPECT_EQ(FieldOf(pid, 5), "SMITH^ANN");

  struct TCase {
    int32_t Key;
    const char* Message;
  };
  for (const TCase& c : {TCase{0, "Invalid PID key: 0"}, TCase{-4, "Invalid PID key: -4"},
                         TCase{3999, "Failed to find an expected PID value."}}) {
    try {
      query->RetrievePID(c.Key, pid);
      FAIL() << c.Key;
    } catch (const EHL7Exception& e) {
      EXPECT_EQ(e.Message(), c.Message);
      EXPECT_EQ(pid, "");
    }
  }
  EXPECT_FALSE(query->RetrievePIDSegmentNoException(3999, pid));
  EXPECT_FALSE(query->RetrievePIDSegmentNoException(nullptr, 0));

  // Into a message: appended after what is there, stamped the same way.
  const auto message = THL7_Message::Create();
  message->AddSegmentLine("MSH|^~\\&|LAB|LAB|||20261217||ORU^R01|1|P|2.3.1");
  EXPECT_TRUE(query->RetrievePIDSegment(*message, 3000));
  ASSERT_EQ(message->SegmentCount(), 2);
  EXPECT_EQ(FieldOf(message->GetHL7SegmentString(1), 2), StampedID(3000));
  EXPECT_THROW(query->RetrievePIDSegment(*message, 3999), EHL7Exception);
  EXPECT_THROW(query->RetrievePIDSegment(*message, 0), EHL7DataManagerError);
  // The original segment is appended as received; a missing one falls back.
  bool isNew = false;
  const int32_t original = query->SaveOriginalPID("PID|1||RAW", 77, isNew);
  query->RetrieveOriginalPIDSegment(*message, original, 3000);
  EXPECT_EQ(message->GetHL7SegmentString(2), "PID|1||RAW");
  query->RetrieveOriginalPIDSegment(*message, original + 1000, 3000);
  EXPECT_EQ(FieldOf(message->GetHL7SegmentString(3), 2), StampedID(3000));
  EXPECT_THROW(query->RetrieveOriginalPIDSegment(*message, 0, 3000), EHL7DataManagerError);
  Commit();
  Release();
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM HL7PID_LOOKUP;")).find("COUNT1"), std::string::npos);
}

TEST_F(TPatientManagerTest, ReceivedSegmentsAreKeptOncePerSenderAndText) {
  Lend();
  const auto query = Manager<IPIDDataQuery>("HL7PID");
  struct TCase {
    const char* Text;
    int32_t Sender;
    bool New;
    int32_t SameAs;  // index of the earlier case with the same key, or -1
  };
  const std::vector<TCase> cases = {{"PID|1||A^^^L&1&ISO", 5, true, -1},
                                    {"  PID|1||A^^^L&1&ISO \r\n", 5, false, 0},
                                    {"PID|1||A^^^L&1&ISO", 6, true, -1},
                                    {"PID|1||a^^^L&1&ISO", 5, true, -1},
                                    {"PID|1||a^^^L&1&ISO", 5, false, 3}};
  std::vector<int32_t> keys;
  for (const TCase& c : cases) {
    bool isNew = !c.New;
    keys.push_back(query->SaveOriginalPID(c.Text, c.Sender, isNew));
    EXPECT_EQ(isNew, c.New) << c.Text;
    if (c.SameAs >= 0) {
      EXPECT_EQ(keys.back(), keys[static_cast<size_t>(c.SameAs)]) << c.Text;
    }
  }
  EXPECT_NE(keys[0], keys[2]);
  EXPECT_NE(keys[0], keys[3]);
  EXPECT_GE(keys[0], 100000);
}

TEST_F(TPatientManagerTest, MergesAreFollowedThroughTheChangeLog) {
  // Patient 10's two names went to 30 and later to 40; 40's then to 50.
  Sql("INSERT INTO HL7XPN (GUID_KEY, PID_KEY, SURNAME, FIRSTNAME) VALUES (11, 10, 'ZED', 'A');"
      "INSERT INTO HL7XPN (GUID_KEY, PID_KEY, SURNAME, FIRSTNAME) VALUES (12, 10, 'ZED', 'A');"
      "INSERT INTO HL7XPN (GUID_KEY, PID_KEY, SURNAME, FIRSTNAME) VALUES (21, 20, 'ABLE', 'B');"
      "COMMIT;"
      "UPDATE HL7XPN SET PID_KEY = 30 WHERE GUID_KEY = 11; COMMIT;"
      "UPDATE HL7XPN SET PID_KEY = 40 WHERE GUID_KEY = 12; COMMIT;"
      "UPDATE HL7XPN SET PID_KEY = 50 WHERE PID_KEY = 40; COMMIT;");
  Lend();
  const auto query = Manager<IPIDDataQuery>("HL7PID");
  struct TCase {
    int32_t OldKey;
    bool Found;
    int32_t NewKey;
  };
  // The newest merge of a key counts, and it is not followed further.
  for (const TCase& c : {TCase{10, true, 40}, TCase{40, true, 50}, TCase{20, false, -1}}) {
    int32_t newKey = -1;
    EXPECT_EQ(query->CurrentPIDKeyForOldValue(c.OldKey, newKey), c.Found) << c.OldKey;
    EXPECT_EQ(newKey, c.NewKey) << c.OldKey;
  }
  EXPECT_TRUE(query->IsActivePID_Key(50));
  EXPECT_FALSE(query->IsActivePID_Key(10));

  // Segments by name keys: one per patient, ordered by name, PID-3 filled
  // with the key where the stored segment has none.
  query->SaveLookupValue(30, "PID|1||MRN30^^^LAB&1&ISO^MR");
  query->SaveLookupValue(20, "PID|1");
  const auto message = THL7_Message::Create();
  message->AddSegmentLine("MSH|^~\\&|LAB|LAB|||20261217||ADR^A19|1|P|2.3.1");
  EXPECT_EQ(query->RetrievePIDSegments({}, *message), 0);
  EXPECT_EQ(query->RetrievePIDSegments({11, 21, 11}, *message), 2);
  ASSERT_EQ(message->SegmentCount(), 3);
  const std::string able = message->GetHL7SegmentString(1);
  EXPECT_EQ(FieldOf(able, 2), StampedID(20));
  const IHL7RegistrarPtr registrar = GetHL7Registrar();
  EXPECT_EQ(FieldOf(able, 3), "20^^^" + registrar->AssigningAuthority()->GetNameSpaceID() + "&" +
                                  registrar->AssigningAuthority()->GetUniversalID() + "&GUID^FI^" +
                                  registrar->AssigningFacility()->GetNameSpaceID() + "&" +
                                  registrar->AssigningFacility()->GetUniversalID() + "&GUID")
      << able;
  EXPECT_EQ(FieldOf(message->GetHL7SegmentString(2), 2), StampedID(30));
  EXPECT_EQ(FieldOf(message->GetHL7SegmentString(2), 3), "MRN30^^^LAB&1&ISO^MR");
}

TEST_F(TPatientManagerTest, MergeMovesNamesAndUnmergeRestoresThemWithTheirLinks) {
  // Patient 100 has two names, 200 one; a link of name 101 was hidden
  // before the merge, another one is dated after it.
  Sql("INSERT INTO HL7XPN (GUID_KEY, PID_KEY, SURNAME) VALUES (101, 100, 'OLD');"
      "INSERT INTO HL7XPN (GUID_KEY, PID_KEY, SURNAME) VALUES (102, 100, 'OLD');"
      "INSERT INTO HL7XPN (GUID_KEY, PID_KEY, SURNAME) VALUES (201, 200, 'NEW');"
      "INSERT INTO HL7LINK (GUID_KEY, CREATE_DATE, XPN_KEY, DELETE_DATE) "
      "VALUES (1, '2020-01-01 10:00:00', 101, '2020-02-01 10:00:00');"
      "INSERT INTO HL7LINK (GUID_KEY, CREATE_DATE, XPN_KEY, DELETE_DATE) "
      "VALUES (2, '2099-01-01 10:00:00', 101, '2099-02-01 10:00:00');"
      "COMMIT;");
  Lend();
  auto query = Manager<IPIDDataQuery>("HL7PID");
  query->SaveLookupValue(100, "PID|1||A100^^^LAB");
  TServerPID patient;
  TServerHD notAPatient;
  std::vector<int32_t> touched;
  struct TRefusal {
    const char* Expected;
    std::function<void()> Call;
  };
  for (const TRefusal& c : {
           TRefusal{"Cannot change PID Key to same value",
                    [&] { query->MergePIDValues(patient, 100, 100, true); }},
           TRefusal{"MergePIDValues-Wrong cds dataset type",
                    [&] { query->MergePIDValues(notAPatient, 200, 100, true); }},
           TRefusal{"UnMergePIDValues-1",
                    [&] { query->UnMergePIDValues(notAPatient, 200, touched); }},
           TRefusal{"No PID Keys found!", [&] { query->UnMergePIDValues(patient, 0, touched); }},
           TRefusal{"UpdateHL7String-PID dataset is nil",
                    [&] { query->UpdateHL7String(nullptr, 100); }},
       }) {
    try {
      c.Call();
      ADD_FAILURE() << c.Expected;
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), c.Expected);
    }
  }
  EXPECT_TRUE(touched.empty());

  query->MergePIDValues(patient, 200, 100, true);
  EXPECT_FALSE(query->IsActivePID_Key(100));
  int32_t newKey = -1;
  ASSERT_TRUE(query->CurrentPIDKeyForOldValue(100, newKey));
  EXPECT_EQ(newKey, 200);
  // The target had no ready segment: it takes the merged patient's, stamped
  // with its own key.
  std::string segment;
  query->RetrievePID(200, segment);
  EXPECT_EQ(FieldOf(segment, 2), StampedID(200));
  EXPECT_EQ(FieldOf(segment, 3), "A100^^^LAB");
  Commit();
  Release();
  const auto names = [&] {
    return Trimmed(
        Sql("SELECT GUID_KEY || ':' || PID_KEY || ':' || "
            "IIF(DELETE_DATE IS NULL, 'L', 'D') FROM HL7XPN ORDER BY GUID_KEY;"));
  };
  const std::string merged = names();
  for (const char* row : {"101:200:D", "102:200:D", "201:200:L"})
    EXPECT_NE(merged.find(row), std::string::npos) << row << " in " << merged;
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM CHANGELOG WHERE OLDVALUE = '100' AND "
                        "NEWVALUE = '200';"))
                .find("COUNT2"),
            std::string::npos);

  Lend();
  query = Manager<IPIDDataQuery>("HL7PID");
  query->UnMergePIDValues(patient, 200, touched);
  EXPECT_EQ(touched, (std::vector<int32_t>{200, 100}));
  EXPECT_TRUE(query->IsActivePID_Key(100));
  query->RetrievePID(100, segment);
  EXPECT_EQ(FieldOf(segment, 2), StampedID(100));
  Commit();
  Release();
  const std::string restored = names();
  for (const char* row : {"101:100:L", "102:100:L", "201:200:L"})
    EXPECT_NE(restored.find(row), std::string::npos) << row << " in " << restored;
  const std::string links = Trimmed(
      Sql("SELECT GUID_KEY || ':' || IIF(DELETE_DATE IS NULL, 'L', 'D') FROM HL7LINK ORDER BY "
          "GUID_KEY;"));
  EXPECT_NE(links.find("1:L"), std::string::npos) << links;
  EXPECT_NE(links.find("2:D"), std::string::npos) << links;
}

TEST_F(TPatientManagerTest, UsersSeePatientsOfTheirProvidersResultsOnly) {
  Sql("INSERT INTO HL7XPN (GUID_KEY, PID_KEY) VALUES (61, 60);"
      "INSERT INTO HL7XPN (GUID_KEY, PID_KEY) VALUES (71, 70);"
      "INSERT INTO HL7XPN (GUID_KEY, PID_KEY) VALUES (81, 80);"
      "INSERT INTO HL7OBR (GUID_KEY, XPN_KEY, RESULT_INTERPRETER_KEY) VALUES (1, 61, 500);"
      "INSERT INTO HL7COPIESTO (GUID_KEY, XPN_KEY, TARGET_DOCTOR_KEY) VALUES (2, 71, 501);"
      "INSERT INTO HL7OBR (GUID_KEY, XPN_KEY, RESULT_INTERPRETER_KEY) VALUES (3, 81, 999);"
      "COMMIT;");
  struct TCase {
    int32_t Mask;
    std::vector<int32_t> Providers;
    std::vector<int32_t> Visible;
  };
  const int32_t none = THL7Security::MaskOf({0});
  for (const TCase& c :
       {TCase{THL7Security::MaskOf({hpViewAllResults}), {}, {60, 70, 80}},
        TCase{THL7Security::MaskOf({hpViewAllUnrestrictedResults}), {}, {60, 70, 80}},
        TCase{none, {}, {}}, TCase{none, {500, 501}, {60, 70}}, TCase{none, {501}, {70}}}) {
    Lend(c.Mask);
    auto security = std::make_shared<THL7Security>("bob", c.Mask);
    security->SetProviderXCNKeys(c.Providers);
    FContext.SetSecurity(security);
    const auto query = Manager<IPIDDataQuery>("HL7PID");
    for (const int32_t pidKey : {60, 70, 80}) query->SaveLookupValue(pidKey, "PID|1");
    for (const int32_t pidKey : {60, 70, 80}) {
      const bool visible = std::find(c.Visible.begin(), c.Visible.end(), pidKey) != c.Visible.end();
      EXPECT_EQ(query->UserHasAccessToPatient(pidKey), visible) << pidKey;
      std::string pid;
      if (visible) {
        query->RetrievePIDChecked(pidKey, pid);
        EXPECT_EQ(FieldOf(pid, 2), StampedID(pidKey));
        continue;
      }
      try {
        query->RetrievePIDChecked(pidKey, pid);
        FAIL() << "retrieved " << pidKey;
      } catch (const EHL7AccessException& e) {
        EXPECT_EQ(e.Message(), "Access Denied");
        EXPECT_EQ(pid, "");
      }
    }
    Release();
  }
}

TEST_F(TPatientManagerTest, ReceivedUpdateIsKeptAsSentAndReadBackStamped) {
  const auto message = CorpusMessage("adt-a08-pid-update.hl7");
  ASSERT_EQ(message->SegmentName(2), "PID");
  const std::string segment = message->GetHL7SegmentString(2);
  Lend();
  std::map<std::string, std::string> stated;
  for (const auto& [name, field] :
       std::vector<std::pair<std::string, int32_t>>{{"DOB", 7},
                                                    {"SEX", 8},
                                                    {"BIRTH_PLACE", 23},
                                                    {"MULT_BIRTH_INDIC", 24},
                                                    {"BIRTH_ORDER", 25},
                                                    {"PATIENT_DEATH_DATE", 29},
                                                    {"PATIENT_DEATH_INDICATOR", 30}})
    stated[name] = FieldOf(segment, field);
  Save(4000, 300, {{"SEX", "M"}, {"BIRTH_PLACE", "Sale"}});
  EXPECT_GT(Save(4000, 300, stated), 0);
  const auto read = Read(4000);
  EXPECT_EQ(read.at("SEX"), "F") << "the source's newer statement";
  EXPECT_EQ(read.at("BIRTH_PLACE"), "Hobart");
  EXPECT_EQ(read.at("MULT_BIRTH_INDIC"), "Y");
  EXPECT_EQ(read.at("BIRTH_ORDER"), "2");
  EXPECT_EQ(read.at("PATIENT_DEATH_DATE"), "20240301");

  const auto query = Manager<IPIDDataQuery>("HL7PID");
  bool isNew = false;
  const int32_t original = query->SaveOriginalPID(segment + "\r", 77, isNew);
  EXPECT_TRUE(isNew);
  EXPECT_EQ(query->SaveOriginalPID(segment, 77, isNew), original);
  EXPECT_FALSE(isNew);
  query->SaveLookupValue(4000, segment);
  std::string pid;
  query->RetrievePID(4000, pid);
  EXPECT_EQ(FieldOf(pid, 2), StampedID(4000)) << "the sender's PID-2 is replaced";
  EXPECT_EQ(FieldOf(pid, 3), FieldOf(segment, 3));
  EXPECT_EQ(FieldOf(pid, 5), "O'BRIEN-SMITH^MARY^ANN^^MS");
}

}  // namespace
}  // namespace kx::test
