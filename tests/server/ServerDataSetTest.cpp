// The in-memory datasets the mappers cache a message's rows in: keys from the
// processing context, the transaction verbs on its signal server, locating
// rows and the widths of text fields.
#include <gtest/gtest.h>

#include "core/threading/SignalServer.h"
#include "server/HL7DataManager.h"
#include "server/HL7ParamObj.h"

namespace kx::test {
namespace {

class TCodeRows : public THL7SrvDataSet {
 public:
  TCodeRows() {
    DefineField("GUID_KEY", TSrvFieldKind::Integer);
    DefineField("INTERBASE_KEY", TSrvFieldKind::Integer);
    DefineField("CREATE_DATE", TSrvFieldKind::DateTime);
    DefineField("CODE", TSrvFieldKind::Text, 8);
  }
  int32_t Add(const std::string& code, int32_t databaseKey) {
    Insert();
    SetField("CODE", code);
    SetInterbaseKey(databaseKey);
    Post();
    return GuidKey();
  }
};

class ServerDataSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FContext.SetHL7SignalServerComp(&FSignals);
    FRows.SetParamObj(&FContext);
  }
  void Broadcast(const std::string& verb) { FSignals.SignalServer()->TriggerEvent(verb, nullptr); }
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const auto& row : FRows.Rows()) codes.push_back(row.at("CODE"));
    return codes;
  }

  TSigServer FSignals;
  THL7ParamObj FContext;
  TCodeRows FRows;
};

TEST_F(ServerDataSetTest, RowsAreNumberedFromTheContextSequence) {
  EXPECT_EQ(FRows.Add("A", 500), 1000);
  EXPECT_EQ(FRows.Add("B", 501), 1001);
  // A second dataset of the same context continues the sequence.
  TCodeRows other;
  other.SetParamObj(&FContext);
  EXPECT_EQ(other.Add("C", 502), 1002);
  EXPECT_FALSE(FRows.FieldText("CREATE_DATE").empty());
}

TEST_F(ServerDataSetTest, TransactionVerbsReachTheDatasetThroughTheSignalServer) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Verbs;  // "+X" adds a row with code X
    std::vector<std::string> Left;
  };
  const TCase cases[] = {
      {"rollback undoes the rows since the mark",
       {"+A", "BEGINTRANSACTION", "+B", "+C", "ROLLBACK"},
       {"A"}},
      {"a second begin keeps the first mark",
       {"+A", "BEGINTRANSACTION", "+B", "BEGINTRANSACTION", "+C", "ROLLBACK"},
       {"A"}},
      {"commit forgets the mark",
       {"BEGINTRANSACTION", "+A", "COMMIT", "+B", "ROLLBACK"},
       {"A", "B"}},
      {"commit in lower case is ignored",
       {"BEGINTRANSACTION", "+A", "commit", "+B", "ROLLBACK"},
       {}},
      {"clear empties at once", {"+A", "CLEAR", "+B"}, {"B"}},
      {"clear mode empties on commit",
       {"MODE_CLEAR_ON_COMMIT_ROLLBACK_ON", "+A", "COMMIT", "+B"},
       {"B"}},
      {"unknown verbs and other spellings do nothing",
       {"BEGINTRANSACTION", "+A", "FLUSH", "Rollback"},
       {"A"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FRows.DoCommand("MODE_CLEAR_ON_COMMIT_ROLLBACK_OFF");
    FRows.Clear();  // as after a committed message: no transaction open
    int32_t key = 900;
    for (const std::string& verb : c.Verbs) {
      if (verb[0] == '+')
        FRows.Add(verb.substr(1), key++);
      else
        Broadcast(verb);
    }
    EXPECT_EQ(Codes(), c.Left);
  }
}

TEST_F(ServerDataSetTest, ANewDatasetRollsBackToEmpty) {
  // Its transaction is open from the start, so a begin keeps that mark.
  FRows.Add("A", 1);
  Broadcast("BEGINTRANSACTION");
  FRows.Add("B", 2);
  Broadcast("ROLLBACK");
  EXPECT_EQ(FRows.RecordCount(), 0);
  EXPECT_EQ(FRows.TransactionMark(), -1);
}

TEST_F(ServerDataSetTest, RollbackRestoresAnEditedRowAndDropsAnUnpostedOne) {
  FRows.Add("A", 1);
  Broadcast("COMMIT");
  Broadcast("BEGINTRANSACTION");
  ASSERT_TRUE(FRows.LocateInterbaseKey(1));
  FRows.Edit();
  FRows.SetField("CODE", "Z");
  FRows.Post();
  FRows.Insert();
  FRows.SetField("CODE", "Q");
  Broadcast("ROLLBACK");
  EXPECT_EQ(Codes(), std::vector<std::string>{"A"});
  EXPECT_EQ(FRows.State(), TSrvDataSetState::Browse);
}

TEST_F(ServerDataSetTest, ReleasedOrDestroyedDatasetsHearNoMoreVerbs) {
  {
    TCodeRows shortLived;
    shortLived.SetParamObj(&FContext);
    shortLived.Add("A", 1);
  }
  Broadcast("ROLLBACK");  // must not reach the destroyed dataset
  Broadcast("BEGINTRANSACTION");
  FRows.Add("A", 1);
  Broadcast("RELEASE_INTERFACES");
  EXPECT_EQ(FRows.SignalServer(), nullptr);
  EXPECT_NE(FRows.ErrorHandler(), nullptr);
  Broadcast("ROLLBACK");
  EXPECT_EQ(Codes(), std::vector<std::string>{"A"});
}

TEST_F(ServerDataSetTest, LocateMatchesExactlyAndDuplicateKeysAreRefused) {
  FRows.Add("abc", 7);
  FRows.Add("ABC", 8);
  ASSERT_TRUE(FRows.Locate({{"CODE", "ABC"}}));
  EXPECT_EQ(FRows.InterbaseKey(), 8);
  EXPECT_FALSE(FRows.Locate({{"CODE", "Abc"}}));
  EXPECT_FALSE(FRows.LocateInterbaseKey(9));

  FRows.Insert();
  FRows.SetField("GUID_KEY", "1000");  // the number of the first row
  EXPECT_THROW(FRows.Post(), ESrvKeyViolation);
  FRows.Cancel();
  EXPECT_EQ(FRows.RecordCount(), 2);
}

TEST_F(ServerDataSetTest, TextFieldsRefuseValuesLongerThanTheirWidth) {
  FRows.Insert();
  EXPECT_NO_THROW(FRows.SetField("CODE", std::string(8, 'x')));
  EXPECT_THROW(FRows.SetField("CODE", std::string(9, 'x')), ESrvFieldTooLong);
  EXPECT_EQ(FRows.FieldText("CODE"), std::string(8, 'x'));
  EXPECT_THROW(FRows.SetField("INTERBASE_KEY", "twelve"), EConvertError);
  FRows.Cancel();
  EXPECT_THROW(FRows.SetInterbaseKey(0), EAssertionFailed) << "only while inserting";
}

}  // namespace
}  // namespace kx::test
