// The message store's fixture: a copy of the store's schema per test, a
// Write connection lent to a message context, and isql-fb to read what the
// managers wrote once the pool is closed.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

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
#include "server/HL7StoreManagers.h"
#include "server/ServerMonitor.h"
#include "support/Files.h"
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

// Stands for the utility manager, which is not built yet: one key per key name.
class TKeyNamesDouble : public TkxInterfacedObject, public virtual IUtilDataQuery {
 public:
  int32_t SavePGPKeyName(const std::string& keyName, int32_t) override {
    const auto found = FKeys.emplace(keyName, static_cast<int32_t>(FKeys.size()) + 7);
    return found.first->second;
  }
  std::string PGPKeyNameFromDBKey(int32_t key) override {
    for (const auto& [name, value] : FKeys)
      if (value == key) return name;
    return {};
  }
  bool FindEncryptionKey(const std::string& keyName, int32_t& key) override {
    const auto found = FKeys.find(keyName);
    if (found == FKeys.end()) return false;
    key = found->second;
    return true;
  }

 private:
  std::map<std::string, int32_t> FKeys;
};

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
    RegisterDataManagerClasses(
        {{"HL7UTIL", IUtilDataQuery::IID, {}, [](const TDataManagerSite&) -> IInterfacePtr {
            return TkxInterfacedObject::Create<TKeyNamesDouble>();
          }}});
  }
  void TearDown() override {
    Release();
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
