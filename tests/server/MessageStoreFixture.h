// The message store's fixture: a copy of the store's schema per test, a
// Write connection lent to a message context, and isql-fb to read what the
// managers wrote once the pool is closed.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "config/ConfigAreas.h"
#include "config/ConfigObjects.h"
#include "config/FrameworkConfig.h"
#include "core/errors/Exceptions.h"
#include "db/CreateDatabase.h"
#include "db/DbLibrary.h"
#include "db/FirebirdTestSupport.h"
#include "db/SchemaScripts.h"
#include "db/UIBDataIntf.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/NeighbourServicesIntf.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7RegistrarIntf.h"
#include "server/HL7DataManager.h"
#include "server/HL7ParamObj.h"
#include "server/HL7RoutingRecords.h"
#include "server/HL7StoreManagers.h"
#include "server/HL7UIBConnection.h"
#include "server/ServerMonitor.h"
#include "support/Files.h"
#include "support/Wait.h"
#include "users/HL7Security.h"

namespace kx::test {

// The binary's one embedded engine is set up by the smart-connection tests.

// The store's schema as the version scripts create it, made once per process
// and copied for each test.
inline const std::string& StoreTemplate() {
  static const std::string name = [] {
    const std::string path = Firebird().NewDatabaseName("store-template");
    TdmCreateDatabase module;
    if (!module.CreateDatabase(path, module.GetCurrentVersion(), "UTF8", false, ""))
      throw std::runtime_error("the store's template database was not created");
    return path;
  }();
  return name;
}

// Stands for the utility manager's PGP key records and the PGP engine's key
// ring (not built yet): one key per key name, a ring of key-ID pairs. The
// routing operations it carries are the real ones. Tests that want it call
// RegisterKeyNamesDouble after the fixture's set-up.
class TKeyNamesDouble : public THL7IBX_RoutingOperations, public virtual IUtilDataQuery {
 public:
  explicit TKeyNamesDouble(const TDataManagerSite& site)
      : THL7IBX_RoutingOperations(site, "HL7UTIL") {}
  int32_t SavePGPKeyName(const std::string& keyName, int32_t) override {
    const auto found = FKeys.emplace(keyName, static_cast<int32_t>(FKeys.size()) + 7);
    return found.first->second;
  }
  // The key records that neither the routing operations nor the header
  // manager reach.
  int32_t SavePGPKey(const std::string&, const std::string&, const std::string&, uint32_t,
                     uint32_t) override {
    throw EAssertionFailed("not used");
  }
  void PGPKeyNameFromDBKey(int32_t key, std::string& keyName) override {
    keyName.clear();
    for (const auto& [name, value] : FKeys)
      if (value == key) keyName = name;
  }
  bool FindEncryptionKey(const std::string& keyName, int32_t& key) override {
    const auto found = FKeys.find(keyName);
    if (found == FKeys.end()) return false;
    key = found->second;
    return true;
  }
  void RetrievePGPPublicKeyString(const std::string&, std::string&) override {
    throw EAssertionFailed("not used");
  }
  int32_t DatabaseVersion() override { throw EAssertionFailed("not used"); }
  TObject* UtilObject() override { return this; }
  // Armoured text "KEYS:<A>:<B>" puts the key of those IDs on the ring.
  std::set<std::pair<uint32_t, uint32_t>> Ring;
  std::vector<std::string> Imported;

 protected:
  bool RingHasKey(uint32_t a, uint32_t b) override { return Ring.count({a, b}) > 0; }
  void AddArmouredKeys(const std::string& text) override {
    Imported.push_back(text);
    unsigned a = 0, b = 0;
    if (std::sscanf(text.c_str(), "KEYS:%x:%x", &a, &b) == 2) Ring.insert({a, b});
  }

  int32_t SaveDataset(THL7SrvDataSet&) override { throw EAssertionFailed("not used"); }
  void RetrieveDataset(THL7SrvDataSet&, int32_t) override { throw EAssertionFailed("not used"); }

 private:
  std::map<std::string, int32_t> FKeys;
};

inline void RegisterKeyNamesDouble() {
  RegisterDataManagerClasses(
      {{"HL7UTIL", IUtilDataQuery::IID, {}, [](const TDataManagerSite& site) -> IInterfacePtr {
          return TkxInterfacedObject::Create<TKeyNamesDouble>(site);
        }}});
}

// Collects the RDF columns and RDT rows a manager writes.
class TCollectedTable : public TkxInterfacedObject, public virtual ITabularResponse {
 public:
  void BeginResponse(const std::string&, bool) override {}
  void SetQueryAcknowledgement(const std::string&, const std::string&) override {}
  void SetColumns(const std::vector<TTabularColumn>& columns) override { Columns = columns; }
  void AddRdtRow(const std::vector<std::string>& values) override { Rows.push_back(values); }
  std::string ResponseText() override { return {}; }
  std::vector<TTabularColumn> Columns;
  std::vector<std::vector<std::string>> Rows;
};

// A pooled connection of its own, lent to a context of its own, for the
// tests that race two connections.
struct TOtherConnection {
  TOtherConnection() {
    Item = GetDBInterface()->LockConnection("ROUTING", Connection);
    Context.SetSecurity(std::make_shared<THL7Security>("bob", THL7Security::AllRights));
    Context.SetPooledConnection(Connection);
    Connection->StartTransaction(true, 0);
  }
  ~TOtherConnection() {
    if (Connection->InTransaction()) Connection->Rollback();
    Context.ReleasePooledConnection();
    GetDBInterface()->UnlockConnection(Item, "ROUTING");
  }
  template <class T>
  std::shared_ptr<T> Manager(const std::string& name) {
    return Supports<T>(Context.DataManager(name));
  }
  IHL7DBTransactionPtr Connection;
  TPooledItem* Item = nullptr;
  THL7ParamObj Context;
};

class TMessageStoreTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    FDatabase = Firebird().NewDatabaseName("store");
    WriteText("kestrin.ini",
              "[DATABASE]\nPATH=" + FDatabase + "\nUSERNAME=SYSDBA\nDBPOOLSIZE=1\nDBWAIT=500\n");
    RegisterServerMonitor();
    RegisterDb();
    RegisterConfig();
    RegisterDatabaseScripts();
    RegisterHL7Registrar();
    StartDefaultFramework();
    // The pool opens on first use, so the copy is in place before it.
    std::filesystem::copy_file(StoreTemplate(), FDatabase);
    RegisterMessageStoreManagers();
    RegisterDataManagerConnection();
  }
  void TearDown() override {
    Release();
    // Other tests of the binary open databases without the store's schema.
    RegisterConnectionModuleFactory(nullptr);
    TFrameworkFixture::TearDown();
  }

  // A Write connection lent to a message context of a user with the mask.
  void Lend(int32_t mask = THL7Security::AllRights) {
    FItem = GetDBInterface()->LockConnection("WRITE", FConnection);
    FContext.SetSecurity(std::make_shared<THL7Security>("alice", mask));
    FContext.SetPooledConnection(FConnection);
    FConnection->StartTransaction(true, 0);
  }
  void Commit() { FConnection->Commit(); }
  // Gives the connection back and closes the pool, so that isql sees it all.
  void Release() {
    if (!FItem) return;
    if (FConnection->InTransaction()) FConnection->Rollback();
    FContext.ReleasePooledConnection();
    GetDBInterface()->UnlockConnection(FItem, "WRITE");
    FItem = nullptr;
    FConnection.reset();
    GetDBInterface()->CloseDatabase();
  }
  template <class T>
  std::shared_ptr<T> Manager(const std::string& name) {
    auto manager = Supports<T>(FContext.DataManager(name));
    EXPECT_NE(manager, nullptr) << name;
    return manager;
  }
  std::string Sql(const std::string& script) { return Isql(FDatabase, script); }
  static std::string Trimmed(std::string text) {
    std::string out;
    for (char c : text)
      if (c != ' ' && c != '\n' && c != '\r' && c != '=') out += c;
    return out;
  }

  // Runs the work on another pooled connection in a thread and commits it
  // there, while this connection holds an uncommitted change: waits until
  // the other connection runs a statement containing the text (held by this
  // one's change), then commits this one and joins. Answers whether the other
  // connection was seen waiting; its failure is a test failure.
  bool RaceAgainstCommit(const std::function<void(TOtherConnection&)>& work,
                         const std::string& statementText) {
    std::string failure;
    std::thread other([&] {
      try {
        TOtherConnection connection;
        work(connection);
        connection.Connection->Commit();
      } catch (const std::exception& e) {
        failure = e.what();
      }
    });
    const bool waiting = WaitUntil(
        [&] {
          return IsqlValueOf(FDatabase,
                             "SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND "
                             "MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND MON$SQL_TEXT "
                             "CONTAINING '" +
                                 statementText + "'") != "0";
        },
        20000);
    Commit();
    other.join();
    EXPECT_EQ(failure, "") << "the other connection failed";
    return waiting;
  }

  std::string FDatabase;
  IHL7DBTransactionPtr FConnection;
  TPooledItem* FItem = nullptr;
  THL7ParamObj FContext;
};

inline int32_t SaveHD(IHL7DataManager& manager, const std::string& nameSpace,
                      const std::string& universalID = "", const std::string& type = "") {
  TServerHD hd;
  hd.SetField("NAMESPACE_ID", nameSpace);
  hd.SetField("UNIVERSAL_ID", universalID);
  hd.SetField("UNIVERSAL_ID_TYPE", type);
  int32_t key = 0;
  manager.SaveObject(&hd, 0, key);
  return key;
}

inline int32_t SaveHeader(IHL7DataManager& manager, const std::string& controlID, int32_t sending,
                          int32_t receiving) {
  TServerMSH msh;
  msh.SetField("MESSAGE_DATE", "20261217101500");
  msh.SetField("MESSAGE_TYPE", "ORU");
  msh.SetField("TRIGGER_EVENT", "R01");
  msh.SetField("VERSION_ID", "2.3.1");
  msh.SetField("SEQUENCE_NUMBER", "not a number");
  msh.SetField("MSG_CONTROL_ID", controlID);
  msh.SetField("SENDING_FACILITY_KEY", sending);
  msh.SetField("RECEIVING_FACILITY_KEY", receiving);
  int32_t key = 0;
  manager.SaveObject(&msh, 0, key);
  return key;
}

// A message of the own corpus (tests/data/hl7).
inline THL7_MessagePtr CorpusMessage(const std::string& name) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageRawString(ReadFileBytes(std::string(KX_TEST_DATA_DIR) + "/hl7/" + name),
                                  nullptr);
  return message;
}

// The decoded value of a component (from 1) of the first repetition.
inline std::string ValueAt(IHL7Message& message, int32_t segment, int32_t field,
                           int32_t component = 0, int32_t subComponent = 0) {
  message.SetSegmentIndex(segment);
  message.SetHL7Field(field);
  message.SetHL7RepeatNo(1);
  message.SetHL7Component(component);
  message.SetHL7SubComponent(subComponent);
  return message.GetValue();
}

}  // namespace kx::test
