// The message store's data managers on a real embedded database: keys,
// soft deletes, the registry, headers, hits, authorities and identifiers.
// What the managers wrote is read back with isql-fb after the pool closed.
#include "MessageStoreFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "hl7/HL7ListsIntf.h"
#include "hl7/HL7ValueTexts.h"

namespace kx::test {
namespace {

TEST_F(TMessageStoreTest, RegistryMakesOneManagerPerConnectionAndRefusesUnknownNames) {
  Lend();
  const auto hd = Manager<IHL7DataManager>("hl7hd");
  EXPECT_EQ(hd, Manager<IHL7DataManager>("HL7HD"));
  EXPECT_EQ(hd->DBVersion(), 108);
  EXPECT_NE(Supports<IHDDataQuery>(hd), nullptr);
  EXPECT_EQ(Supports<IMSHDataQuery>(hd), nullptr);
  // A catalogued manager no library supplied yet is as unknown as a made-up one.
  for (const char* name : {"X", "HL7SCH"}) {
    try {
      FConnection->GetDataManager(name);
      FAIL() << name;
    } catch (const EDatamanagerNotFound& e) {
      EXPECT_EQ(e.Message(), std::string("Unknown Datamanager \"") + name + "\"");
    }
  }
}

TEST_F(TMessageStoreTest, HeaderSaveGivesOneRowWithAnOrdinaryKey) {
  Lend();
  const auto msh = Manager<IHL7DataManager>("HL7MSH");
  const int32_t first = SaveHeader(*msh, "CTRL-1", 0, 0);
  const int32_t second = SaveHeader(*msh, "CTRL-2", 0, 0);
  EXPECT_GE(first, 100000);
  EXPECT_EQ(second, first + 1);  // keys come from one block
  // Two headers and the record of the sender's key name, made on first use.
  EXPECT_EQ(FContext.GetSignalKey(DataChangeSignalKey), 3);
  Commit();
  Release();
  const std::string rows =
      Sql("SELECT GUID_KEY, PGP_KEY, MESSAGE_TYPE, TRIGGER_EVENT, SEQUENCE_NUMBER FROM HL7MSH "
          "WHERE MSG_CONTROL_ID = 'CTRL-1';");
  // The sender's key record took the key before the first header's.
  EXPECT_NE(Trimmed(rows).find(std::to_string(first) + std::to_string(first - 1) + "ORUR010"),
            std::string::npos)
      << rows;
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM HL7MSH;")).find("COUNT2"), std::string::npos);
}

TEST_F(TMessageStoreTest, HitsTakeTheDatabasesKeyAndFollowTheSwitch) {
  Lend();
  const auto msh = Manager<IMSHDataQuery>("HL7MSH");
  const THitHeader header{TkxInterfacedObject::Create<TDefaultHD>("LAB", "1.2.3", "ISO"), "ORU",
                          "R01"};
  msh->LogHits(header);
  GetFrameworkConfig()->GetServerParameters()->SetSaveHL7Hits(false);
  msh->LogHits(header);
  Commit();
  Release();
  const std::string hits = Trimmed(Sql("SELECT MIN(GUID_KEY), COUNT(*) FROM HL7HITS;"));
  EXPECT_NE(hits.find("50000011"), std::string::npos) << hits;
  // The sending application was stored as an ordinary HD.
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM HL7HD WHERE NAMESPACE_ID = 'LAB' AND "
                        "GUID_KEY >= 100000;"))
                .find("COUNT1"),
            std::string::npos);
}

TEST_F(TMessageStoreTest, OwnHDsTakeReservedKeysAndTheStrongestPriority) {
  Lend();
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  hd->SetOption(true);
  const int32_t own = SaveHD(*hd, "KESTRIN", "own.example", "DNS");
  hd->SetOption(false);
  const int32_t other = SaveHD(*hd, "LAB", "lab.example", "DNS");
  const int32_t otherCase = SaveHD(*hd, "lab", "lab.example", "DNS");
  EXPECT_LT(own, 100000);
  EXPECT_GE(other, 100000);
  EXPECT_NE(other, otherCase);
  // Saving again finds the stored row; an existing assigner keeps its priority.
  EXPECT_EQ(SaveHD(*hd, "KESTRIN", "own.example", "DNS"), own);
  Supports<IHDDataQuery>(hd)->SaveAssignerFacility(own, 7, "renamed");
  TDefaultHD lab("LAB", "lab.example", "DNS");
  int32_t key = 0;
  EXPECT_TRUE(Supports<IHDDataQuery>(hd)->HDKey(lab, key));
  EXPECT_EQ(key, other);
  EXPECT_EQ(Supports<IHDDataQuery>(hd)->RetrieveHD(own)->GetUniversalID(), "own.example");
  EXPECT_EQ(Supports<IHDDataQuery>(hd)->RetrieveHD(424242)->GetNameSpaceID(), "");
  std::string nameSpace;
  TDefaultHD sameUniversalID("ANOTHER", "lab.example", "DNS");
  EXPECT_TRUE(Supports<IHDDataQuery>(hd)->HDExistsWithSameUniversalID(sameUniversalID, nameSpace));
  EXPECT_TRUE(nameSpace == "LAB" || nameSpace == "lab") << nameSpace;
  TDefaultHD otherType("LAB", "lab.example", "ISO");
  EXPECT_FALSE(Supports<IHDDataQuery>(hd)->HDExistsWithSameUniversalID(otherType, nameSpace));
  const int32_t bare = SaveHD(*hd, "BARE");
  struct TText {
    int32_t Key;
    const char* Text;
  };
  for (const TText& c : {TText{own, "own.example"}, TText{bare, "BARE"}, TText{0, "Unspecified"},
                         TText{424242, "Unspecified"}, TText{own, "own.example"}})
    EXPECT_EQ(Supports<IHDDataQuery>(hd)->HDAuthorityText(c.Key), c.Text) << c.Key;
  Commit();
  Release();
  const std::string assigners =
      Trimmed(Sql("SELECT ASSIGNERID, PRIORITY, ASSIGNERNAME FROM ASSIGNER ORDER BY PRIORITY;"));
  EXPECT_NE(assigners.find(std::to_string(own) + "1KESTRIN"), std::string::npos) << assigners;
  EXPECT_NE(assigners.find(std::to_string(other) + "10LAB"), std::string::npos) << assigners;
}

TEST_F(TMessageStoreTest, HDListChecksRightsFieldAndTakesTheFilterLiterally) {
  Lend(THL7Security::MaskOf({hpViewAllResults}));
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  for (const char* name : {"A_1", "AB1", "A_2", "B_1", "a_3"}) SaveHD(*hd, name, "x", "L");
  const auto query = Supports<IHDDataQuery>(hd);
  struct TCase {
    const char* Filter;
    int32_t Field;
    int32_t MaxRows;
    std::vector<std::string> Expected;
  };
  for (const TCase& c :
       {TCase{"A_", 0, 10, {"A_1", "A_2", "a_3"}}, TCase{"a_", 0, 1, {"A_1"}},
        TCase{"%", 0, 10, {}}, TCase{"", 0, 0, {}}, TCase{"x", 1, 2, {"AB1", "A_1"}}}) {
    auto table = TkxInterfacedObject::Create<TCollectedTable>();
    query->HDList(c.Filter, c.Field, *table, c.MaxRows, false);
    std::vector<std::string> names;
    for (const auto& row : table->Rows) names.push_back(row[0]);
    EXPECT_EQ(names, c.Expected) << c.Filter;
    ASSERT_EQ(table->Columns.size(), 3u);
    EXPECT_EQ(table->Columns[0].Name, "Namespace ID");
    EXPECT_EQ(table->Columns[0].Width, c.Expected.empty() ? 0 : 3);
  }
  auto table = TkxInterfacedObject::Create<TCollectedTable>();
  try {
    query->HDList("A", 3, *table, 10, false);
    FAIL() << "field 3";
  } catch (const EHL7ParameterError& e) {
    EXPECT_EQ(e.Message(), "Unknown HD Lookup Field");
  }
  Release();
  // Bits 0 and 5 are rights, but none of those that may list authorities.
  Lend(THL7Security::MaskOf({0, 5}));
  try {
    Manager<IHDDataQuery>("HL7HD")->HDList("", 0, *table, 10, false);
    FAIL() << "listed without rights";
  } catch (const EHL7AccessException& e) {
    EXPECT_EQ(e.Message(), "Access Denied");
  }
  // Each of the five rights alone is enough.
  for (const int right :
       {hpViewOwnResults, hpViewOwnRestrictedResults, hpViewAllUnrestrictedResults,
        hpViewAllResults, hpReadRoutingConfiguration}) {
    Release();
    Lend(THL7Security::MaskOf({right}));
    auto listed = TkxInterfacedObject::Create<TCollectedTable>();
    EXPECT_NO_THROW(Manager<IHDDataQuery>("HL7HD")->HDList("", 0, *listed, 10, false)) << right;
    EXPECT_EQ(listed->Columns.size(), 3u) << right;
  }
}

TEST_F(TMessageStoreTest, HDDisplayNamesComeFromTheRegisteredName) {
  Lend();
  IkxStoragePtr storage = GetFramework()->Storage();
  storage->WriteString("HDNAMES", "NAMED^named.example^DNS", "Named Lab|Long name of the lab");
  storage->UpdateFile();
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  const int32_t named = SaveHD(*hd, "NAMED", "named.example", "DNS");
  const int32_t plain = SaveHD(*hd, "PLAIN", "plain.example", "DNS");
  const int32_t onlyUniversal = SaveHD(*hd, "", "only.example", "DNS");
  const auto query = Supports<IHDDataQuery>(hd);
  struct TName {
    int32_t Key;
    const char* Name;
  };
  for (const TName& c : {TName{named, "Named Lab"}, TName{plain, "PLAIN"},
                         TName{onlyUniversal, "only.example"}, TName{424242, "Unspecified"}})
    EXPECT_EQ(query->HDDisplayName(c.Key), c.Name) << c.Key;
}

TEST_F(TMessageStoreTest, PracticeHDsAreListedByTheStateOfTheirDeliverySetup) {
  Lend();
  auto hd = Manager<IHL7DataManager>("HL7HD");
  const int32_t active = SaveHD(*hd, "ACTIVE", "a.example", "DNS");
  const int32_t inactive = SaveHD(*hd, "IDLE", "i.example", "DNS");
  const int32_t gone = SaveHD(*hd, "GONE", "g.example", "DNS");
  const int32_t blank = SaveHD(*hd, "", "", "DNS");
  SaveHD(*hd, "NOSETUP", "n.example", "DNS");
  Commit();
  Release();
  const auto setup = [](int32_t key, int32_t hdKey, const char* flag, const char* deleted) {
    return "INSERT INTO HL7DELIVERY_SETUP (GUID_KEY, PRACTICE_HD_KEY, PRACTICE_ID, ISACTIVE, "
           "DELETE_DATE) VALUES (" +
           std::to_string(key) + ", " + std::to_string(hdKey) + ", 'P" + std::to_string(key) +
           "', '" + flag + "', " + deleted + ");";
  };
  Sql(setup(1, active, "Y", "NULL") + setup(2, inactive, "N", "NULL") +
      setup(3, gone, "Y", "'2026-01-01 00:00:00'") + setup(4, blank, "Y", "NULL") + "COMMIT;");
  Lend(THL7Security::MaskOf({hpReadRoutingConfiguration}));
  const auto query = Manager<IHDDataQuery>("HL7HD");
  struct TMode {
    int32_t Mode;
    std::vector<std::vector<std::string>> Rows;
  };
  const std::vector<std::string> activeRow = {"ACTIVE", "a.example", "DNS", "P1", "Y"};
  const std::vector<std::string> idleRow = {"IDLE", "i.example", "DNS", "P2", "N"};
  for (const TMode& c : {TMode{1, {activeRow}}, TMode{2, {idleRow}}, TMode{0, {activeRow, idleRow}},
                         TMode{7, {activeRow, idleRow}}}) {
    auto table = TkxInterfacedObject::Create<TCollectedTable>();
    query->InactiveZDLHDList(*table, c.Mode);
    std::sort(table->Rows.begin(), table->Rows.end());
    EXPECT_EQ(table->Rows, c.Rows) << c.Mode;
  }
  // The authority list joined to the setups names only practices with a live one.
  auto table = TkxInterfacedObject::Create<TCollectedTable>();
  query->HDList("", 0, *table, 10, true);
  std::vector<std::string> names;
  for (const auto& row : table->Rows) names.push_back(row[0]);
  EXPECT_EQ(names, (std::vector<std::string>{"ACTIVE", "IDLE"}));
}

// Stands for the HD-list text conversions of the typed model, which are not
// registered in this tree yet: "ns^uid^type" items separated by "~".
class THDListDouble : public TkxInterfacedObject, public virtual IHL7HDList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(Items.size()); }
  IHL7HDPtr GetItem(int32_t index) override { return Items.at(index); }
  void Delete(int32_t index) override { Items.erase(Items.begin() + index); }
  void Swap(int32_t a, int32_t b) override { std::swap(Items.at(a), Items.at(b)); }
  int32_t Add(const IHL7HDPtr& hd) override {
    Items.push_back(hd);
    return GetCount() - 1;
  }
  void Delete_Invalid_Items() override {}
  std::vector<IHL7HDPtr> Items;
};

class THDTextsDouble : public TkxInterfacedObject, public virtual IHL7ValueTexts {
 public:
  std::shared_ptr<IHL7HDList> HDListFromText(const std::string& text) override {
    auto list = TkxInterfacedObject::Create<THDListDouble>();
    const auto split = [](const std::string& whole, char separator) {
      std::vector<std::string> parts(1);
      for (const char c : whole) {
        if (c == separator)
          parts.emplace_back();
        else
          parts.back().push_back(c);
      }
      return parts;
    };
    for (const std::string& item : split(text, '~')) {
      if (item.empty()) continue;
      std::vector<std::string> parts = split(item, '^');
      parts.resize(3);
      list->Add(TkxInterfacedObject::Create<TDefaultHD>(parts[0], parts[1], parts[2]));
    }
    return list;
  }
  int HDListCount(const std::shared_ptr<IHL7HDList>& list) override { return list->GetCount(); }
  std::shared_ptr<IHL7HD> HDListItem(const std::shared_ptr<IHL7HDList>& list, int i) override {
    return list->GetItem(i);
  }
  void HDListAdd(const std::shared_ptr<IHL7HDList>& list,
                 const std::shared_ptr<IHL7HD>& hd) override {
    list->Add(hd);
  }
  std::string HDListText(const std::shared_ptr<IHL7HDList>&) override { return Unused(); }
  std::shared_ptr<IHL7XCN> XCNFromText(const std::string&) override { return Unused(); }
  std::string XCNText(const std::shared_ptr<IHL7XCN>&) override { return Unused(); }
  std::shared_ptr<IHL7XCN> NewXCN(const std::string&, const std::string&,
                                  const std::string&) override {
    return Unused();
  }
  std::string XCNIDNumber(const std::shared_ptr<IHL7XCN>&) override { return Unused(); }
  std::shared_ptr<IHL7XCNList> XCNListFromText(const std::string&) override { return Unused(); }
  std::string XCNListText(const std::shared_ptr<IHL7XCNList>&) override { return Unused(); }
  void XCNListAdd(const std::shared_ptr<IHL7XCNList>&, const std::shared_ptr<IHL7XCN>&) override {
    Unused();
  }
  bool XCNListHasID(const std::shared_ptr<IHL7XCNList>&, const std::string&) override {
    return Unused();
  }
  bool IsProviderNumberKind(const std::string&) override { return Unused(); }

 private:
  struct TAnything {
    template <class T>
    operator T() const {
      return T();
    }
  };
  static TAnything Unused() { throw ENotSupportedException("not used by the HD manager"); }
};

TEST_F(TMessageStoreTest, DownloadExclusionsAreTheKeysOfTheConfiguredHDs) {
  RegistrarRegister<IHL7ValueTexts, THDTextsDouble>("ANY");
  struct TUnregister {
    ~TUnregister() { RegistrarUnregister<IHL7ValueTexts, THDTextsDouble>("ANY"); }
  } unregister;
  IkxStoragePtr storage = GetFramework()->Storage();
  storage->WriteString("DOWNLOAD_EXCLUDES", "LABS", "KNOWN^k.example^DNS~NEW^n.example^DNS");
  storage->WriteString("DOWNLOAD_EXCLUDES", "NONE", "");
  storage->UpdateFile();
  Lend();
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  const int32_t known = SaveHD(*hd, "KNOWN", "k.example", "DNS");
  const auto query = Supports<IHDDataQuery>(hd);
  const std::string labs = query->DownloadExclude("LABS");
  // The unknown HD was stored on the way.
  TDefaultHD added("NEW", "n.example", "DNS");
  int32_t addedKey = -1;
  ASSERT_TRUE(query->HDKey(added, addedKey));
  EXPECT_EQ(labs, "(" + std::to_string(known) + ", " + std::to_string(addedKey) + ")");
  EXPECT_EQ(query->DownloadExclude("NONE"), "");
  EXPECT_EQ(query->DownloadExclude("UNKNOWN"), "");
  // Read once per manager: a later change of the store is not seen.
  storage->WriteString("DOWNLOAD_EXCLUDES", "LATER", "KNOWN^k.example^DNS");
  EXPECT_EQ(query->DownloadExclude("LATER"), "");
  EXPECT_EQ(query->DownloadExclude("LABS"), labs);
}

TEST_F(TMessageStoreTest, AcknowledgementsFindOnlyHeadersSentToTheirSender) {
  Lend();
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  hd->SetOption(true);
  const int32_t own = SaveHD(*hd, "KESTRIN", "own.example", "DNS");
  hd->SetOption(false);
  const int32_t lab = SaveHD(*hd, "LAB", "lab.example", "DNS");
  SaveHD(*hd, "OTHER", "other.example", "DNS");
  const auto msh = Manager<IHL7DataManager>("HL7MSH");
  const int32_t sent = SaveHeader(*msh, "SENT-1", own, lab);
  SaveHeader(*msh, "RECEIVED-1", lab, own);  // a header we received, not sent
  const auto query = Supports<IMSHDataQuery>(msh);
  struct TCase {
    const char* ControlID;
    const char* Sender;
    const char* SenderID;
    bool Found;
  };
  for (const TCase& c :
       {TCase{"SENT-1", "LAB", "lab.example", true},
        TCase{"SENT-1", "OTHER", "other.example", false}, TCase{"SENT-1", "NEVER", "seen", false},
        TCase{"RECEIVED-1", "KESTRIN", "own.example", false},
        TCase{"' OR ''='", "LAB", "lab.example", false}}) {
    TDefaultHD sender(c.Sender, c.SenderID, "DNS");
    bool found = !c.Found;
    const int32_t key = query->FindMSHForACKByControl_ID(c.ControlID, sender, found);
    EXPECT_EQ(found, c.Found) << c.ControlID << " " << c.Sender;
    EXPECT_EQ(key, c.Found ? sent : 0);
  }
  std::vector<int32_t> keys{1};
  EXPECT_TRUE(query->MSH_Key_From_ControlID("SENT-1", "ORU", keys, "R01"));
  EXPECT_EQ(keys, (std::vector<int32_t>{1, sent}));
  EXPECT_FALSE(query->MSH_Key_From_ControlID("SENT-1", "ACK", keys, ""));
}

TEST_F(TMessageStoreTest, ReleaseCopyNeedsAStoredHeader) {
  Lend();
  const auto msh = Manager<IHL7DataManager>("HL7MSH");
  const int32_t source = SaveHeader(*msh, "REL-1", 0, 0);
  const auto query = Supports<IMSHDataQuery>(msh);
  const int32_t copy = query->CreateReleaseMSHRecord(source, 99, "20261218");
  EXPECT_GT(copy, source);
  EXPECT_THROW(query->CreateReleaseMSHRecord(424242, 99, "20261218"), EHL7ParameterError);
  Commit();
  Release();
  const std::string rows =
      Trimmed(Sql("SELECT GUID_KEY, PGP_KEY, MESSAGE_DATE FROM HL7MSH WHERE MSG_CONTROL_ID = "
                  "'REL-1' ORDER BY GUID_KEY;"));
  EXPECT_NE(rows.find(std::to_string(copy) + "9920261218"), std::string::npos) << rows;
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM HL7MSH;")).find("COUNT2"), std::string::npos);
}

TEST_F(TMessageStoreTest, SoftDeleteFollowsTheDateRule) {
  Lend();
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  const int32_t gone = SaveHD(*hd, "GONE", "g", "L");
  const int32_t later = SaveHD(*hd, "LATER", "l", "L");
  try {
    hd->DeleteObject(gone, Now() - 25.0 / 24.0);
    FAIL() << "deleted in the past";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Cannot use date in past to delete from Database.");
  }
  hd->DeleteObject(gone, 0);
  hd->DeleteObject(later, Now() - 23.0 / 24.0);
  // A deleted HD is not found again: saving it makes a new row.
  EXPECT_NE(SaveHD(*hd, "GONE", "g", "L"), gone);
  Commit();
  Release();
  EXPECT_NE(
      Trimmed(Sql("SELECT COUNT(*) FROM HL7HD WHERE DELETE_DATE IS NOT NULL;")).find("COUNT2"),
      std::string::npos);
}

TEST_F(TMessageStoreTest, IdentifiersAreFoundByTheirWholeIdentity) {
  Lend();
  const auto cx = Manager<IHL7DataManager>("HL7CX");
  auto save = [&](int32_t pid, int32_t xpn, const std::string& id) {
    TServerCX row;
    row.SetField("PID_KEY", pid);
    row.SetField("XPN_KEY", xpn);
    row.SetField("CX_ID", id);
    row.SetField("ASSIGNING_AUTHORITY", 5);
    row.SetField("IDENTIFIER_TYPE_CODE", "MR");
    int32_t key = 0;
    cx->SaveObject(&row, 0, key);
    return key;
  };
  const int32_t first = save(1, 11, "MRN1");
  EXPECT_EQ(save(1, 12, "MRN1"), first);  // the name row is no part of the identity
  const int32_t second = save(2, 21, "MRN1");
  EXPECT_NE(second, first);
  const auto query = Supports<ICXDataQuery>(cx);
  std::vector<std::string> keys;
  query->AllCXKeys({}, keys);
  EXPECT_TRUE(keys.empty());
  query->AllCXKeys({"21"}, keys);
  EXPECT_EQ(keys, std::vector<std::string>{std::to_string(second)});
  EXPECT_THROW(query->AllCXKeys({"1) OR (1=1"}, keys), EHL7ParameterError);
  std::vector<int32_t> byID;
  query->CXKeysForID("MRN1", "MR", byID);
  EXPECT_EQ(byID.size(), 2u);
  // One patient's identifiers; the shared lookup keeps answering for all.
  std::vector<int32_t> ofPatient;
  query->CXKeysForPIDKey(2, "MRN1", "MR", ofPatient);
  EXPECT_EQ(ofPatient, std::vector<int32_t>{second});
  byID.clear();
  query->CXKeysForID("MRN1", "MR", byID);
  EXPECT_EQ(byID.size(), 2u);
  cx->DeleteObject(first, 0);
  EXPECT_NE(save(1, 11, "MRN1"), first);
  TServerCX loaded;
  cx->RetrieveObject(&loaded, second);
  EXPECT_EQ(loaded.FieldText("CX_ID"), "MRN1");
  EXPECT_EQ(loaded.FieldInteger("PID_KEY"), 2);
}

TEST_F(TMessageStoreTest, CodedValuesDeleteOnlyWhatTheCallerNamed) {
  Lend();
  const auto is = Manager<IHL7DataManager>("HL7IS");
  auto save = [&](int32_t owner, const std::string& code, int32_t facility = 0) {
    TServerIS row;
    row.SetField("LINK_KEY", owner);
    row.SetField("LINK_SECTION", "STAFF");
    row.SetField("ASSIGNING_FACILITY", facility);
    row.SetField("IS_CODE", code);
    int32_t key = 0;
    is->SaveObject(&row, 0, key);
    return key;
  };
  const int32_t gp = save(1, "GP");
  EXPECT_EQ(save(1, "GP"), gp);
  const int32_t gpLower = save(1, "gp");
  save(1, "SPEC", 9);
  save(2, "GP");
  const auto query = Supports<IISDataQuery>(is);
  auto live = [&](int32_t owner) {
    TServerIS loaded;
    return query->RetrieveIS(loaded, {owner}, true, "STAFF");
  };
  EXPECT_EQ(live(1), 2);  // GP and gp count once; SPEC is the second code
  TServerIS any;
  EXPECT_EQ(query->RetrieveIS(any, {}, true, "STAFF"), 0);
  EXPECT_EQ(query->RetrieveIS(any, {1, 2}, false, "STAFF"), 1);

  // Empty keep lists and empty owner lists change nothing.
  query->Delete_Other_IS_Values({}, 1, 0);
  query->Delete_Other_IS_Values({}, {1, 2}, 0, false);
  query->Delete_Other_IS_Values({gp}, {}, 0, true);
  TServerIS all;
  EXPECT_EQ(query->RetrieveIS(all, {1}, false, "STAFF"), 1);
  EXPECT_EQ(live(1), 2);
  // Keeping GP of owner 1 at facility 9 leaves the values of facility 0 alone.
  query->Delete_Other_IS_Values({gp}, 1, 9);
  EXPECT_EQ(live(1), 1);
  query->Delete_Other_IS_Values({gp}, 1, 0);
  TServerIS remaining;
  EXPECT_EQ(query->RetrieveIS(remaining, {1}, true, "STAFF"), 1);
  EXPECT_EQ(remaining.FieldText("GUID_KEY"), std::to_string(gp));
  EXPECT_NE(gpLower, gp);
  query->Delete_Other_IS_Values({}, {2}, 0, true);
  EXPECT_EQ(live(2), 0);
  EXPECT_THROW(is->RetrieveObject(&remaining, gp), EHL7Exception);
}

TEST_F(TMessageStoreTest, StoredSegmentsOfResultsAreReadBackWhileLive) {
  Lend();
  const auto pv1 = Manager<IPV1DataQuery>("HL7PV1");
  auto visit = [&](int32_t obr, int32_t doctor, const std::string& text) {
    TServerPV1 row;
    row.SetField("OBR_KEY", obr);
    row.SetField("CONSULT_DOCTOR_KEY", doctor);
    row.SetField("SEGMENT_TEXT", text);
    return pv1->StorePV1ORU(row);
  };
  const int32_t first = visit(500, 1, "PV1|1|O");
  EXPECT_EQ(visit(500, 1, "PV1|1|I"), first);  // the first copy's text stays
  const int32_t second = visit(500, 2, "PV1|1|E");
  std::string text;
  ASSERT_TRUE(pv1->Retrieve_PV1_For_OBR(500, text));
  EXPECT_EQ(text, "PV1|1|E");  // the newest copy
  Supports<IHL7DataManager>(pv1)->SetOption(false);
  EXPECT_FALSE(pv1->Retrieve_PV1_For_OBR(0, text));
  EXPECT_EQ(text, "");

  // Copies of a result: one live row per doctor; forced visit copies always add.
  EXPECT_EQ(pv1->FindCopyRecord(500, 1), -1);
  const int32_t copy = pv1->SaveCopyRecord({500, 77, 1, 9, true});
  EXPECT_EQ(pv1->SaveCopyRecord({500, 78, 1, 9, false}), copy);
  EXPECT_EQ(pv1->FindCopyRecord(500, 1), copy);
  const int32_t otherDoctor = pv1->SaveCopyRecord({500, 77, 2, 9, false});
  EXPECT_NE(otherDoctor, copy);
  const int32_t forced = pv1->SaveNewPV1CopyRecord(3, 77, "PV1|1|F", 1, 500);
  EXPECT_GT(forced, second);
  EXPECT_NE(pv1->SaveNewPV1CopyRecord(3, 77, "PV1|1|F", 1, 500), forced);
  ASSERT_TRUE(pv1->Retrieve_PV1_For_OBR(500, text));
  EXPECT_EQ(text, "PV1|1|F");  // the newest copy

  const auto orc = Manager<IORCDataQuery>("HL7ORC");
  TServerORC order;
  order.SetField("OBR_KEY", 500);
  order.SetField("SEGMENT_TEXT", "ORC|RE|123");
  const int32_t orcKey = orc->StoreORCORU(order);
  ASSERT_TRUE(orc->Retrieve_ORC_For_OBR(500, text));
  EXPECT_EQ(text, "ORC|RE|123");
  Supports<IHL7DataManager>(orc)->DeleteObject(orcKey, 0);
  EXPECT_FALSE(orc->Retrieve_ORC_For_OBR(500, text));
  try {
    int32_t key = 0;
    Supports<IHL7DataManager>(orc)->SaveObject(&order, 0, key);
    FAIL() << "saved as a dataset";
  } catch (const EHL7ParameterError& e) {
    EXPECT_EQ(e.Message(), "ORC segments are not saved this way now");
  }
  EXPECT_NE(second, first);
}

TEST_F(TMessageStoreTest, ReceivedAcknowledgementHeaderIsStoredAndFoundByItsControlID) {
  const auto message = CorpusMessage("ack-r01-full-hd.hl7");
  // The codec counts the header's fields from the encoding characters (MSH-2).
  auto mshAt = [&](int32_t field, int32_t component = 1) {
    return ValueAt(*message, 0, field - 1, component);
  };
  auto hdAt = [&](int32_t field) {
    return TkxInterfacedObject::Create<TDefaultHD>(mshAt(field, 1), mshAt(field, 2),
                                                   mshAt(field, 3));
  };
  Lend();
  const auto hd = Manager<IHDDataQuery>("HL7HD");
  TServerMSH msh;
  msh.SetField("SENDING_FACILITY_KEY", hd->SaveHL7HD(*hdAt(4)));
  msh.SetField("RECEIVING_FACILITY_KEY", hd->SaveHL7HD(*hdAt(6)));
  msh.SetField("MESSAGE_DATE", mshAt(7));
  msh.SetField("MESSAGE_TYPE", mshAt(9, 1));
  msh.SetField("TRIGGER_EVENT", mshAt(9, 2));
  msh.SetField("MSG_CONTROL_ID", mshAt(10));
  msh.SetField("VERSION_ID", mshAt(12));
  msh.SetField("SEQUENCE_NUMBER", mshAt(13));
  msh.SetField("MSA_ACK_CODE", ValueAt(*message, 1, 1, 1));
  msh.SetField("MSA_CONTROL_ID", ValueAt(*message, 1, 2, 1));
  int32_t key = 0;
  Manager<IHL7DataManager>("HL7MSH")->SaveObject(&msh, 0, key);
  EXPECT_GE(key, 100000);
  Manager<IMSHDataQuery>("HL7MSH")->LogHits({hdAt(3), "ACK", "R01"});
  std::vector<int32_t> keys;
  EXPECT_TRUE(Manager<IMSHDataQuery>("HL7MSH")->MSH_Key_From_ControlID("ACK-20240312-0042", "ACK",
                                                                       keys, "R01"));
  EXPECT_EQ(keys, std::vector<int32_t>{key});
  Commit();
  Release();
  const std::string row =
      Trimmed(Sql("SELECT SEQUENCE_NUMBER, ACK_CODE, MSG_PARENT_ID, VERSION_ID FROM HL7MSH;"));
  EXPECT_NE(row.find("42AACTRL-77812.3.1"), std::string::npos) << row;
  EXPECT_NE(Trimmed(Sql("SELECT NAMESPACE_ID FROM HL7HD WHERE UNIVERSAL_ID = "
                        "'1.2.36.1.2001.1005.11';"))
                .find("LABSYS"),
            std::string::npos);
}

}  // namespace
}  // namespace kx::test
