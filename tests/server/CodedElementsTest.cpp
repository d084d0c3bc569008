// Coded elements stored once per value: the mapper's normalisation and cache,
// its rollback with the message's transaction, the normalised codes of the
// manager (read back with isql-fb) and the widths of the stored parts.
#include <gtest/gtest.h>

#include "core/threading/SignalServer.h"
#include "db/UIBSQLQuery.h"
#include "hl7/HL7Defaults.h"
#include "server/HL7CodedElements.h"
#include "server/MessageStoreFixture.h"

namespace kx::test {
namespace {

IHL7CEPtr CE(const std::string& identifier, const std::string& text, const std::string& system,
             const std::string& altIdentifier = "", const std::string& altText = "",
             const std::string& altSystem = "") {
  return TkxInterfacedObject::Create<TDefaultCE>(identifier, text, system, altIdentifier, altText,
                                                 altSystem);
}

class CodedElementsTest : public TMessageStoreTest {
 protected:
  void SetUp() override {
    TMessageStoreTest::SetUp();
    Lend();
    FContext.SetHL7SignalServerComp(&FSignals);
    FCodes.SetParamObj(&FContext);
  }
  void Broadcast(const std::string& verb) { FSignals.SignalServer()->TriggerEvent(verb, nullptr); }
  // "IDENTIFIER|TEXT|CODING_SCHEME|ALT_IDENTIFIER|ALT_TEXT|ALT_CODING_SCHEME" of a row.
  // Read once the connection is committed and released.
  std::string StoredRow(int32_t key) {
    return Trimmed(
        Sql("SELECT IDENTIFIER || '|' || TEXT || '|' || CODING_SCHEME || '|' || "
            "ALT_IDENTIFIER || '|' || ALT_TEXT || '|' || ALT_CODING_SCHEME AS R "
            "FROM HL7CE WHERE GUID_KEY = " +
            std::to_string(key) + ";"));
  }

  TSigServer FSignals;
  TServerCE FCodes;
};

TEST_F(CodedElementsTest, ValuesAreNormalisedBeforeTheyAreStored) {
  const struct {
    const char* Name;
    IHL7CEPtr Value;
    const char* Stored;
  } cases[] = {
      {"LOINC alternate becomes primary",
       CE("GLU", "Glucose", "L", "2345-7", "Glucose SerPl", "LN"),
       "R2345-7|GlucoseSerPl|LN|GLU|Glucose|L"},
      {"lower-case ln is swapped too", CE("NA", "Sodium", "L", "2951-2", "Sodium", "ln"),
       "R2951-2|Sodium|LN|NA|Sodium|L"},
      {"SNOMED-CT is named SCT", CE("103764000", "Non-reportable", "SNOMED-CT"),
       "R103764000|Non-reportable|SCT|||"},
  };
  std::vector<int32_t> keys;
  for (const auto& c : cases) keys.push_back(FCodes.SaveCE(*c.Value, "7.3.1.4"));
  Commit();
  Release();
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    EXPECT_EQ(StoredRow(keys[i]), cases[i].Stored);
  }
}

TEST_F(CodedElementsTest, ARepeatInTheContextIsAnsweredFromTheCache) {
  const IHL7CEPtr glucose = CE("GLU", "Glucose", "L");
  const int32_t key = FCodes.SaveCE(*glucose, "OBX Observation Identifier");
  ASSERT_GT(key, 0);
  // Deleted in the database, the row would not be found there again: the
  // second save can only answer the same key from memory.
  Manager<IHL7DataManager>("HL7CE")->DeleteObject(key, 0);
  EXPECT_EQ(FCodes.SaveCE(*glucose, "OBX Observation Identifier"), key);
  EXPECT_EQ(FCodes.RecordCount(), 1);
  // Differing only in case is another value.
  EXPECT_NE(FCodes.SaveCE(*CE("glu", "Glucose", "L"), "OBX"), key);
  EXPECT_EQ(FCodes.SaveCE(*CE("", "", ""), "OBX"), 0) << "an unassigned value is not stored";
}

TEST_F(CodedElementsTest, RollbackForgetsTheRowsCachedSinceTheTransactionBegan) {
  const int32_t kept = FCodes.SaveCE(*CE("K", "Kept", "L"), "1");
  Broadcast("COMMIT");
  Broadcast("BEGINTRANSACTION");
  FCodes.SaveCE(*CE("A", "First", "L"), "2");
  FCodes.SaveCE(*CE("B", "Second", "L"), "3");
  Broadcast("commit");  // ignored: verbs are compared exactly
  Broadcast("ROLLBACK");
  ASSERT_EQ(FCodes.RecordCount(), 1);
  EXPECT_TRUE(FCodes.LocateInterbaseKey(kept));
}

TEST_F(CodedElementsTest, RetrieveReadsTheCacheThenTheDatabase) {
  EXPECT_EQ(FCodes.RetrieveCE(0), nullptr);
  const int32_t key =
      Manager<ICEDataQuery>("HL7CE")->CESave(*CE("8867-4", "Heart rate", "LN", "HR", "Pulse", "L"));
  const IHL7CEPtr read = FCodes.RetrieveCE(key);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetIdentifier(), "8867-4");
  EXPECT_EQ(read->GetNameOfAlternateCodingSystem(), "L");
  EXPECT_EQ(FCodes.RecordCount(), 1);
  FCodes.RetrieveCE(key);
  EXPECT_EQ(FCodes.RecordCount(), 1) << "read again from the cache";
  EXPECT_EQ(FCodes.RetrieveCE(key + 100000), nullptr);
}

TEST_F(CodedElementsTest, PartsAreStoredWholeOrRefused) {
  const std::string longest(180, 'x');
  const int32_t key = FCodes.SaveCE(*CE(longest, "Long", "L"), "7.3.1.4");
  EXPECT_THROW(FCodes.SaveCE(*CE(longest + "y", "Long", "L"), "7.3.1.4"), ESrvFieldTooLong);
  EXPECT_EQ(FCodes.RecordCount(), 1) << "the refused row is cancelled";
  EXPECT_EQ(FCodes.State(), TSrvDataSetState::Browse);
  Commit();
  Release();
  EXPECT_EQ(StoredRow(key), "R" + longest + "|Long|L|||");
}

TEST_F(CodedElementsTest, ManagerNamesSnomedAndNormalisesCodesCaseInsensitively) {
  auto codes = Manager<ICEDataQuery>("HL7CE");
  const int32_t sct = codes->CESave(*CE("22298006", "Myocardial infarction", "SNOMED-CT"));
  int32_t found = 0;
  EXPECT_TRUE(codes->CEExists(*CE("22298006", "Myocardial infarction", "SCT"), found));
  EXPECT_EQ(found, sct);
  EXPECT_TRUE(codes->CEExists(*CE("22298006", "Myocardial infarction", "SNOMED-CT"), found));
  EXPECT_EQ(found, sct);
  EXPECT_EQ(codes->CESave(*CE("", "", "")), 0);

  int32_t upperKey = 0, upperNorm = 0, upperAlt = 0, lowerKey = 0, lowerNorm = 0, lowerAlt = 0;
  const int32_t upper = codes->CESave(*CE("ABC", "Upper", "L"));
  const int32_t lower = codes->CESave(*CE("abc", "Lower", "l"));
  ASSERT_TRUE(codes->CEExistsWithNorm(*CE("ABC", "Upper", "L"), upperKey, upperNorm, upperAlt));
  ASSERT_TRUE(codes->CEExistsWithNorm(*CE("abc", "Lower", "l"), lowerKey, lowerNorm, lowerAlt));
  EXPECT_EQ(upperKey, upper);
  EXPECT_EQ(lowerKey, lower);
  EXPECT_NE(upper, lower);
  EXPECT_GT(upperNorm, 0);
  EXPECT_EQ(upperNorm, lowerNorm);
  EXPECT_EQ(upperAlt, 0) << "no alternate code";
  int32_t key = 0, alt = 0;
  EXPECT_EQ(codes->CESaveNorm(*CE("Abc", "Mixed", "L"), key, alt), upperNorm);

  Commit();
  Release();
  EXPECT_EQ(Trimmed(Sql("SELECT COUNT(*) AS N FROM HL7CE_NORMALISED WHERE IDENTIFIER = 'ABC';")),
            "N1");
  EXPECT_EQ(Trimmed(Sql("SELECT CODING_SCHEME AS S FROM HL7CE WHERE GUID_KEY = " +
                        std::to_string(sct) + ";")),
            "SSCT");
  EXPECT_EQ(Trimmed(Sql("SELECT COUNT(*) AS N FROM HL7CE WHERE GUID_KEY = " +
                        std::to_string(upper) + " AND NORMALISED_ALT_CE_KEY IS NULL;")),
            "N1");
}

TEST_F(CodedElementsTest, NormalisedOperationsNeedVersion46) {
  TDataManagerClass row;
  for (const TDataManagerClass& each : DataManagerClasses())
    if (each.Datatype == "HL7CE") row = each;
  ASSERT_TRUE(row.Create);
  TDataManagerSite site;
  site.QueryClass = {"TkxUIBSQLQuery", nullptr, []() -> TComponentPtr<TkxSQLQuery> {
                       return TComponent::Create<TkxUIBSQLQuery>();
                     }};
  site.DBVersion = 45;
  auto old = Supports<ICEDataQuery>(row.Create(site));
  ASSERT_NE(old, nullptr);
  int32_t key = 0, norm = 0, alt = 0;
  const IHL7CEPtr value = CE("ABC", "Upper", "L");
  try {
    old->CEExistsWithNorm(*value, key, norm, alt);
    FAIL() << "no error at version 45";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "THL7IBX_CEMan.CEExistsWithNorm failed because DB Version 46 is not in use");
  }
  try {
    old->CESaveNorm(*value, key, alt);
    FAIL() << "no error at version 45";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "THL7IBX_CEMan.CESaveNorm failed. Requires DB Version 46");
  }
}

}  // namespace
}  // namespace kx::test
