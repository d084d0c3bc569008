// Smart connections, automatic transactions and the server monitor's
// database gate on a real embedded database.
#include <gtest/gtest.h>
#include <ibase.h>

#include <atomic>

#include "core/errors/Exceptions.h"
#include "db/DbLibrary.h"
#include "db/FirebirdTestSupport.h"
#include "db/UIBDataIntf.h"
#include "db/UIBSQLQuery.h"
#include "framework/FrameworkTestSupport.h"
#include "server/HL7ParamObj.h"
#include "server/ServerMonitor.h"
#include "server/SmartConnection.h"
#include "users/HL7Security.h"

namespace kx::test {
namespace {

testing::Environment* const kFirebird = testing::AddGlobalTestEnvironment(new TFirebirdEnvironment);

const std::string& ServerDatabase() {
  static const std::string name = CreateTestDatabase(
      "server", "CREATE TABLE NOTE (ID INTEGER NOT NULL PRIMARY KEY, TEXT VARCHAR(40))");
  return name;
}

std::atomic<int32_t> GKey{1};

class TSmartConnectionTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    WriteText("kestrin.ini", "[DATABASE]\nPATH=" + ServerDatabase() +
                                 "\nUSERNAME=SYSDBA\nDBPOOLSIZE=1\nDBWAIT=500\n");
    RegisterServerMonitor();
    RegisterDb();
    StartDefaultFramework();
  }
  void TearDown() override {
    bool shuttingDown = false;
    GetServerMonitor()->SetShuttingDown(false);
    GetServerMonitor()->UnblockDatabaseAccess(shuttingDown);
    GetServerMonitor()->CheckDatabase();
    TFrameworkFixture::TearDown();
  }
  // The number of NOTE rows with the id, read on a connection of its own.
  static int Count(int32_t id) {
    TTestConnection connection(ServerDatabase());
    auto query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(&connection.Db);
    query->SQL().SetText("SELECT COUNT(*) FROM NOTE WHERE ID = :ID");
    query->GetParam(0).SetAsInteger(id);
    query->Open("TSmartConnectionTest.Count");
    return query->GetField(0).AsInteger();
  }
  static void Insert(IHL7DBTransaction& connection, int32_t id) {
    auto query = TComponent::Create<TkxUIBSQLQuery>();
    query->SetDatabase(connection.Database());
    query->SQL().SetText("INSERT INTO NOTE (ID, TEXT) VALUES (:ID, 'x')");
    query->GetParam(0).SetAsInteger(id);
    query->ExecSQL("TSmartConnectionTest.Insert");
  }
};

TEST_F(TSmartConnectionTest, OwnModeLendsAReadConnectionForItsLife) {
  const int32_t id = ++GKey;
  {
    auto smart = TSmartConnection::Create();
    ASSERT_NE(smart->ParamObj(), nullptr);
    EXPECT_EQ(smart->ParamObj()->Security()->UserName(), "ROOT");
    EXPECT_EQ(smart->ParamObj()->Security()->Mask(), 2147483647);
    EXPECT_EQ(smart->ParamObj()->PooledConnection()->Database(), smart->Database());
    smart->StartTransaction(false, 0);
    EXPECT_TRUE(smart->InTransaction());
    Insert(*smart, id);
    smart->Commit();
    // The pool has one Read connection, and this smart connection holds it.
    EXPECT_THROW(TSmartConnection::CreateWithoutRights(), EHL7PoolOverflowWaitTimeout);
  }
  EXPECT_EQ(Count(id), 1);
  auto again = TSmartConnection::CreateForUser("alice", {hpViewAllResults});
  EXPECT_EQ(again->ParamObj()->Security()->Mask(), 16);
  EXPECT_TRUE(again->ParamObj()->Security()->ViewAllResults());
  EXPECT_FALSE(again->ParamObj()->Security()->ViewOwnRestrictedResults());
}

TEST_F(TSmartConnectionTest, NoSmartConnectionWhileTheDatabaseIsBlocked) {
  bool shuttingDown = true;
  GetServerMonitor()->BlockDatabaseAccess(shuttingDown);
  EXPECT_FALSE(shuttingDown);
  try {
    TSmartConnection::Create();
    FAIL() << "made while blocked";
  } catch (const EHL7FailedMethod& e) {
    EXPECT_EQ(e.Message(), "Database being updated");
  }
  GetServerMonitor()->UnblockDatabaseAccess(shuttingDown);
  EXPECT_NO_THROW(TSmartConnection::Create());
}

TEST_F(TSmartConnectionTest, ContextModeIsASavepointOnTheMessagesConnection) {
  const int32_t kept = ++GKey;
  const int32_t undone = ++GKey;
  IHL7DBTransactionPtr connection;
  const IDBInterfacePtr intf = GetDBInterface();
  TPooledItem* item = intf->LockConnection("WRITE", connection);
  THL7ParamObj message;
  message.SetPooledConnection(connection);
  connection->StartTransaction(true, 0);
  Insert(*connection, kept);
  {
    auto smart = TSmartConnection::CreateForContext(&message);
    EXPECT_FALSE(smart->OwnsConnection());
    smart->StartTransaction(true, 0);
    EXPECT_FALSE(smart->InTransaction());
    Insert(*smart, undone);
    smart->Rollback();
  }
  // The message's connection is still lent to it and in its transaction.
  EXPECT_TRUE(connection->InTransaction());
  connection->Commit();
  intf->UnlockConnection(item, "WRITE");
  EXPECT_EQ(Count(kept), 1);
  EXPECT_EQ(Count(undone), 0);

  TObject notAContext;
  try {
    TSmartConnection::CreateForContext(&notAContext);
    FAIL() << "made for another object";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Must Past a THL7ParamObject or nil");
  }
}

TEST_F(TSmartConnectionTest, DataManagersComeFromTheConnection) {
  auto smart = TSmartConnection::Create();
  try {
    smart->AddDataManagers(smart->ParamObj());
    FAIL() << "data managers added";
  } catch (const EHL7AccessException& e) {
    EXPECT_EQ(e.Message(), "You can't add datamanagers in TSmartConnection");
  }
  try {
    smart->GetDataManager("HL7NOSUCH");
    FAIL() << "a data manager the connection does not hold";
  } catch (const EDatamanagerNotFound& e) {
    EXPECT_EQ(e.Message(), "Unknown Datamanager \"HL7NOSUCH\"");
  }
}

TEST_F(TSmartConnectionTest, AutoTransactionGivesTheConnectionBackWhatever) {
  std::vector<std::string> reported;
  const int32_t id = ++GKey;
  {
    TAutoTransaction guard(GetDBInterface(), [&](const std::string& text, const std::exception&) {
      reported.push_back(text);
    });
    guard.StartForWrite();
    try {
      guard.StartForWrite();
      FAIL() << "started twice";
    } catch (const EAssertionFailed& e) {
      EXPECT_EQ(e.Message(), "TAutoTransaction.StartForWrite - Already in transaction");
    }
    Insert(*guard.Connection(), id);
    // Left open: the destructor rolls back and reports.
  }
  EXPECT_EQ(Count(id), 0);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_NE(reported[0].find("Transaction still active"), std::string::npos);

  // The one Read connection is free again; Close raises the programming error.
  TAutoTransaction guard(GetDBInterface(), nullptr);
  guard.StartForRead();
  try {
    guard.Close();
    FAIL() << "closed with an open transaction";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(),
              "TAutoTransaction.Destroy - Transaction still active, should have been "
              "commited/rolledback");
  }
  TAutoTransaction next(GetDBInterface(), nullptr);
  EXPECT_THROW(next.Commit(), EAssertionFailed);
  next.StartForRead();
  next.Commit();
  next.StartForRead();
  next.Rollback();
}

TEST_F(TSmartConnectionTest, AutoTransactionRefusesAnUnusableDatabase) {
  struct TCase {
    bool ShuttingDown;
    const char* Text;
  };
  for (const TCase& c : {TCase{true, "Database is being shutdown"},
                         TCase{false, "Database is currently unavailable"}}) {
    bool ignored = false;
    if (c.ShuttingDown)
      GetServerMonitor()->SetShuttingDown(true);
    else
      GetServerMonitor()->NotifyDatabaseisDownAndLeave(ignored);
    TAutoTransaction guard(GetDBInterface(), nullptr);
    try {
      guard.StartForRead();
      FAIL() << c.Text;
    } catch (const EHL7FailedMethod& e) {
      EXPECT_EQ(e.Message(), c.Text);
    }
    GetServerMonitor()->SetShuttingDown(false);
    EXPECT_TRUE(GetServerMonitor()->CheckDatabase());
  }
}

TEST_F(TSmartConnectionTest, ALostConnectionTellsTheMonitor) {
  TTestConnection connection(ServerDatabase());
  auto query = TComponent::Create<TkxUIBSQLQuery>();
  query->SetDatabase(&connection.Db);
  query->SQL().SetText("SELECT ID FROM NOTE");
  query->Prepare("TSmartConnectionTest.Prepare");
  isc_tr_handle copy = *connection.Transaction.Handle();
  ISC_STATUS_ARRAY status{};
  ASSERT_EQ(isc_commit_transaction(status, &copy), 0);
  EXPECT_THROW(query->Open("TSmartConnectionTest.Lost"), EHL7NetworkError);
  EXPECT_TRUE(GetServerMonitor()->DatabaseDown());
  bool shuttingDown = true;
  EXPECT_FALSE(GetServerMonitor()->CanUseDatabase(shuttingDown));
  EXPECT_FALSE(shuttingDown);
  // The monitor's check finds the database again.
  EXPECT_TRUE(GetServerMonitor()->CheckDatabase());
  EXPECT_TRUE(GetServerMonitor()->CanUseDatabase(shuttingDown));
}

TEST(THL7SecurityTest, MasksAndCapabilities) {
  struct TCase {
    int32_t Mask;
    bool All, Unrestricted, OwnRestricted;
  };
  const TCase cases[] = {
      {0, false, false, false},
      {THL7Security::AllRights, true, true, true},
      {THL7Security::MaskOf({hpViewAllResults}), true, false, false},
      {THL7Security::MaskOf({hpViewAllUnrestrictedResults, hpViewOwnRestrictedResults}), false,
       true, true}};
  for (const TCase& c : cases) {
    const THL7Security security("u", c.Mask);
    EXPECT_EQ(security.ViewAllResults(), c.All) << c.Mask;
    EXPECT_EQ(security.ViewAllUnrestrictedResults(), c.Unrestricted) << c.Mask;
    EXPECT_EQ(security.ViewOwnRestrictedResults(), c.OwnRestricted) << c.Mask;
  }
  EXPECT_EQ(THL7Security("u", -1).Mask(), THL7Security::AllRights);
  EXPECT_THROW(THL7Security::MaskOf({31}), EConvertError);
}

}  // namespace
}  // namespace kx::test
