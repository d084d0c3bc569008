// The provider, master-table, filler-HD and entity-identifier managers on a
// real embedded database. Rows the managers only read are put in with
// isql-fb before the pool opens; what they wrote is read back after it closed.
#include <gtest/gtest.h>

#include "MessageStoreFixture.h"
#include "core/object/ObserverPattern.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7Validators.h"
#include "platform/StringList.h"
#include "server/HL7MasterTableManager.h"
#include "server/HL7ProviderManager.h"
#include "server/HL7SPRProcess.h"

namespace kx::test {
namespace {

struct TProvider {
  std::string Surname, FirstName, ID;
  int32_t Authority = 0, Facility = 0;
  std::string TypeCode = "UPIN", NameTypeCode = "";
};

class TProviderManagerTest : public TMessageStoreTest {
 protected:
  int32_t SaveProvider(const TProvider& p, int32_t* nameKey = nullptr) {
    TServerXCN xcn;
    xcn.SetField("SURNAME", p.Surname);
    xcn.SetField("FIRSTNAME", p.FirstName);
    xcn.SetField("FAMILY_NAME", p.Surname);
    xcn.SetField("GIVEN_NAME", p.FirstName);
    xcn.SetField("NAME_TYPE_CODE", p.NameTypeCode);
    xcn.SetField("CX_ID", p.ID);
    xcn.SetField("IDENTIFIER_TYPE_CODE", p.TypeCode);
    xcn.SetField("ASSIGNING_AUTHORITY", p.Authority);
    xcn.SetField("ASSIGNING_FACILITY", p.Facility);
    int32_t name = 0;
    const int32_t key = Manager<IXCNDataQuery>("HL7XCN")->SaveXCNKeys(xcn, name);
    if (nameKey) *nameKey = name;
    return key;
  }
  std::vector<int32_t> KeysFor(const std::string& number, const std::string& surname = "",
                               const std::string& firstName = "") {
    std::vector<int32_t> keys;
    Manager<IXCNDataQuery>("HL7XCN")->CXKeysforProvider(number, surname, keys, firstName);
    std::sort(keys.begin(), keys.end());
    return keys;
  }
};

TEST_F(TProviderManagerTest, OneNameRowPerNameAndOneIdentifierPerIdentity) {
  Lend();
  int32_t name = 0;
  int32_t again = 0;
  const TProvider smith{"SMITH", "JOHN", "2345671X", 5, 0};
  const int32_t first = SaveProvider(smith, &name);
  EXPECT_EQ(SaveProvider(smith, &again), first);
  EXPECT_EQ(again, name);
  TProvider otherFacility = smith;
  otherFacility.Facility = 9;
  const int32_t second = SaveProvider(otherFacility, &again);
  EXPECT_NE(second, first);
  EXPECT_EQ(again, name) << "the same name row";
  TProvider namedOtherwise = smith;
  namedOtherwise.NameTypeCode = "D";
  SaveProvider(namedOtherwise, &again);
  EXPECT_NE(again, name);
  const auto manager = Manager<IHL7DataManager>("HL7XCN");
  TServerXCN loaded;
  manager->RetrieveObject(&loaded, second);
  EXPECT_EQ(loaded.FieldText("SURNAME"), "SMITH");
  EXPECT_EQ(loaded.FieldText("ASSIGNING_FACILITY"), "9");
  // A deleted identifier is not found again by a save.
  manager->DeleteObject(first, 0);
  EXPECT_NE(SaveProvider(smith), first);
  Commit();
  Release();
  EXPECT_NE(
      Trimmed(Sql("SELECT COUNT(*) FROM HL7XCN_XPN WHERE NAME_TYPE_CODE = 'L';")).find("COUNT1"),
      std::string::npos);
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM HL7XCN_CX;")).find("COUNT4"), std::string::npos);
}

TEST_F(TProviderManagerTest, ProviderNumbersFindTheirVariants) {
  Lend();
  const int32_t padded = SaveProvider({"A", "A", "0123456A"});
  const int32_t seven = SaveProvider({"B", "B", "123456A"});
  const int32_t otherType = SaveProvider({"C", "C", "0123456A", 0, 0, "MR"});
  const int32_t placeholder = SaveProvider({"OBRIEN", "MARYANN", "0000000Y"});
  SaveProvider({"OBRIEN", "JOHN", "0000000Y"});
  Manager<IHL7DataManager>("HL7XCN")->DeleteObject(seven, 0);
  struct TCase {
    const char* Number;
    const char* Surname;
    const char* FirstName;
    std::vector<int32_t> Keys;
  };
  for (const TCase& c : {
           TCase{"123456A", "", "", {padded}},          // 7: padded with one "0"
           TCase{"0123456a", "", "", {padded, seven}},  // leading "0" dropped; deleted too
           TCase{"23456A", "", "", {}},                 // 6: "0023456A" only
           TCase{"0000000y", "O'Brien", "Mary-Ann", {placeholder}},
           TCase{"99999999", "O'Brien", "Mary-Ann", {}},  // placeholders search their own ID
       }) {
    EXPECT_EQ(KeysFor(c.Number, c.Surname, c.FirstName), c.Keys) << c.Number;
  }
  EXPECT_NE(otherType, padded);
  EXPECT_EQ(ProviderNumberVariants("123456a"), std::vector<std::string>{"0123456A"});
  EXPECT_EQ(ProviderNumberVariants("0123456a"), (std::vector<std::string>{"0123456A", "123456A"}));
  EXPECT_THROW(KeysFor(""), EAssertionFailed);
  std::vector<int32_t> keys;
  EXPECT_THROW(Manager<IXCNDataQuery>("HL7XCN")->DoProviderQuery({}, keys), EAssertionFailed);
  EXPECT_TRUE(keys.empty());
}

TEST_F(TProviderManagerTest, LongNumberListsAreSearchedInBatches) {
  Lend();
  std::vector<std::string> numbers;
  for (int i = 0; i < 1200; ++i) numbers.push_back("P" + std::to_string(1000000 + i));
  std::vector<int32_t> stored;
  for (const size_t at : {size_t{0}, size_t{500}, size_t{501}, size_t{1199}})
    stored.push_back(SaveProvider({"N", "N", numbers[at]}));
  numbers.push_back(numbers[500]);  // a repeat is searched once
  numbers.push_back("");            // an empty number is no number
  std::vector<int32_t> keys{1};
  Manager<IXCNDataQuery>("HL7XCN")->CXKeysForProviderNumbers(numbers, keys);
  std::sort(keys.begin(), keys.end());
  stored.insert(stored.begin(), 1);
  EXPECT_EQ(keys, stored);
}

TEST_F(TProviderManagerTest, ProviderTableListsLiveNumberedProvidersByNamePrefix) {
  Lend();
  SaveProvider({"OBRIENSMITH", "MARY", "1111111A"});
  SaveProvider({"OBRIENSMITH", "MARY", ""});  // no number: not listed
  const int32_t gone = SaveProvider({"OBRIENSMITH", "ANN", "2222222A"});
  Manager<IHL7DataManager>("HL7XCN")->DeleteObject(gone, 0);
  SaveProvider({"OBRIENSMITH", "ZOE", "3333333A", 0, 0, "MR"});  // not a provider number
  SaveProvider({"", "", "4444444A"});
  SaveProvider({"O%BRIEN", "X", "5555555A"});
  struct TCase {
    const char* Filters;
    std::vector<std::string> Numbers;
  };
  for (const TCase& c : {TCase{"SURNAME=O'Brien-Smith", {"1111111A"}},
                         TCase{"\"SURNAME=o brien\",FIRSTNAME=ma", {"1111111A"}},
                         TCase{"SURNAME=O%B", {"1111111A"}},  // the wildcard is no letter
                         TCase{"FIRSTNAME=X", {"5555555A"}},
                         TCase{"SURNAME=12-3", {}},  // nothing left: no surname at all
                         TCase{"", {"4444444A", "5555555A", "1111111A"}}}) {
    TStringList filters;
    filters.SetCommaText(c.Filters);
    auto table = TkxInterfacedObject::Create<TCollectedTable>();
    const int32_t rows = Manager<IXCNDataQuery>("HL7XCN")->ProviderVTQ(*table, filters);
    std::vector<std::string> numbers;
    for (const auto& row : table->Rows) numbers.push_back(row[0]);
    EXPECT_EQ(numbers, c.Numbers) << c.Filters;
    EXPECT_EQ(rows, static_cast<int32_t>(numbers.size()));
    ASSERT_EQ(table->Columns.size(), 7u);
    EXPECT_EQ(table->Columns[0].Name, "PROVIDERNO");
    EXPECT_EQ(table->Columns[0].Width, 36);
  }
}

TEST_F(TProviderManagerTest, StoredProviderNeedsItsAuthority) {
  Lend();
  const int32_t authority = SaveHD(*Manager<IHL7DataManager>("HL7HD"), "AUSHICPR");
  const int32_t known = SaveProvider({"SMITH", "JOHN", "2345671X", authority});
  const int32_t orphan = SaveProvider({"JONES", "AMY", "1234561X", 777777});
  const auto query = Manager<IXCNDataQuery>("HL7XCN");
  const TStoredProvider provider = query->TRetrieveXCNViaKey(known);
  EXPECT_EQ(provider.IDNumber, "2345671X");
  EXPECT_EQ(provider.FamilyName, "SMITH");
  EXPECT_EQ(provider.IdentifierTypeCode, "UPIN");
  EXPECT_EQ(provider.AssigningAuthority->GetNameSpaceID(), "AUSHICPR");
  for (const int32_t key : {orphan, 424242}) {
    const TStoredProvider empty = query->TRetrieveXCNViaKey(key);
    EXPECT_EQ(empty.IDNumber, "") << key;
    ASSERT_NE(empty.AssigningAuthority, nullptr);
    EXPECT_EQ(empty.AssigningAuthority->GetNameSpaceID(), "");
  }
}

// A valid identifier of the maker's own format (kind 2).
std::string OwnFormatID() {
  for (const char last : std::string("0123456789ABCDEFGHJKLMNPQRSTUVWXYZ")) {
    const std::string id = std::string("AB1234CDEF") + last;
    int32_t kind = 0;
    if (GetProviderNumberKind(id, kind) && kind == 2) return id;
  }
  return {};
}

TEST_F(TProviderManagerTest, RepairGivesProviderNumbersTheirAuthorityAndNeverNone) {
  const std::string own = OwnFormatID();
  ASSERT_FALSE(own.empty());
  const std::string number = GenerateProviderNumber("234567", "1");
  Lend();
  const auto hd = Manager<IHL7DataManager>("HL7HD");
  const int32_t wrong = SaveHD(*hd, "AUSHICPR", "L", "UPIN");
  const int32_t asMR = SaveProvider({"A", "A", " " + LowerCase(number) + " ", 0, 0, "MR"});
  const int32_t underWrong = SaveProvider({"B", "B", number, wrong});
  const int32_t ownID = SaveProvider({"C", "C", own, 0, 0, "MR"});
  const int32_t text = SaveProvider({"D", "D", "HELLO", 0, 0, "MR"});
  SaveProvider({"E", "E", "0000000Y", wrong});
  const auto query = Manager<IXCNDataQuery>("HL7XCN");
  auto authorityOf = [&](int32_t key) {
    TServerXCN row;
    Manager<IHL7DataManager>("HL7XCN")->RetrieveObject(&row, key);
    return row.FieldText("ASSIGNING_AUTHORITY") + "/" + row.FieldText("IDENTIFIER_TYPE_CODE") +
           "/" + row.FieldText("CX_ID");
  };
  // Neither the provider-number authority nor the network's HD is stored:
  // nothing may point at authority 0 or -1, so nothing changes yet.
  const std::string before = authorityOf(asMR) + authorityOf(underWrong) + authorityOf(ownID);
  query->FixBadlySavedCXIDs();
  EXPECT_EQ(authorityOf(asMR) + authorityOf(underWrong) + authorityOf(ownID), before);

  const int32_t providers = SaveHD(*hd, "AUSHICPR", "", "");
  const int32_t network =
      Supports<IHDDataQuery>(hd)->SaveHL7HD(*GetHL7Registrar()->AssigningAuthority());
  query->FixBadlySavedCXIDs();
  const std::string p = std::to_string(providers);
  EXPECT_EQ(authorityOf(asMR), p + "/UPIN/" + number);
  EXPECT_EQ(authorityOf(underWrong), p + "/UPIN/" + number);
  EXPECT_EQ(authorityOf(ownID), std::to_string(network) + "/UPIN/" + own);
  EXPECT_EQ(authorityOf(text), "0/MR/HELLO");
}

TEST(ProviderNumberNormalising, PadsValidNumbersAndNamesThePlaceholder) {
  const std::string valid = GenerateProviderNumber("034567", "1");
  struct TCase {
    std::string Text;
    std::string Expected;
    bool Valid;
  };
  for (const TCase& c : std::vector<TCase>{{" " + LowerCase(valid) + " ", valid, true},
                                           {valid.substr(1), valid, true},
                                           {"", "0000000Y", false},
                                           {"99999999", "0000000Y", false},
                                           {" 0000000y", "0000000Y", false},
                                           {"abc", "ABC", false}}) {
    bool isValid = !c.Valid;
    EXPECT_EQ(THL7SPRProcess::NormaliseProviderNumber(c.Text, isValid), c.Expected) << c.Text;
    EXPECT_EQ(isValid, c.Valid) << c.Text;
  }
}

// ---------------------------------------------------------------------------
// Code tables

class TMasterTableTest : public TMessageStoreTest {
 protected:
  void SetUp() override {
    TMessageStoreTest::SetUp();
    const std::string longText(57, 'd');
    Sql("INSERT INTO HL7MASTER_TABLES VALUES (1, 'HL7', 'Sex');"
        "INSERT INTO HL7MASTER_TABLES VALUES (2, 'user', 'Kinds');"
        "INSERT INTO HL7MASTER_TABLES VALUES (3, 'Odd', 'Broken');"
        "INSERT INTO HL7MASTER_TABLES VALUES (4, 'HL7', 'Empty');"
        "INSERT INTO HL7DETAIL_TABLES (GUID_KEY, TABLE_NUMBER, HL7_VALUE, DESCRIPTION, "
        "CODING_SCHEME, SORT_ORDER) VALUES (1, 1, 'F', 'Female', 'HL70001', 2);"
        "INSERT INTO HL7DETAIL_TABLES (GUID_KEY, TABLE_NUMBER, HL7_VALUE, DESCRIPTION, "
        "CODING_SCHEME, SORT_ORDER) VALUES (2, 1, 'M', 'Male', 'HL70001', 1);"
        "INSERT INTO HL7DETAIL_TABLES (GUID_KEY, TABLE_NUMBER, HL7_VALUE, DESCRIPTION, "
        "CODING_SCHEME, SORT_ORDER, DELETE_DATE) VALUES (3, 1, 'U', 'Unknown', '', 0, "
        "CURRENT_TIMESTAMP);"
        "INSERT INTO HL7DETAIL_TABLES (GUID_KEY, TABLE_NUMBER, HL7_VALUE, DESCRIPTION, "
        "SORT_ORDER) VALUES (4, 2, 'ABC', '" +
        longText +
        "', 1);"
        "INSERT INTO HL7DETAIL_TABLES (GUID_KEY, TABLE_NUMBER, HL7_VALUE, DESCRIPTION) "
        "VALUES (5, 3, 'X', 'x');"
        "COMMIT;");
    Lend();
  }
  std::shared_ptr<IMASTERDataQuery> Master() { return Manager<IMASTERDataQuery>("HL7MASTER"); }
};

TEST_F(TMasterTableTest, TableQueryListsLiveValuesInTheirOrderWithMeasuredWidths) {
  struct TCase {
    int32_t Table;
    std::vector<std::string> Codes;
    int32_t CodeWidth, DescriptionWidth;
  };
  for (const TCase& c : {TCase{1, {"M", "F"}, 1, 6}, TCase{2, {"ABC"}, 3, 57}, TCase{4, {}, 4, 20},
                         TCase{99, {}, 4, 20}}) {
    auto table = TkxInterfacedObject::Create<TCollectedTable>();
    EXPECT_EQ(Master()->MasterVTQ(*table, c.Table), static_cast<int32_t>(c.Codes.size()));
    std::vector<std::string> codes;
    for (const auto& row : table->Rows) codes.push_back(row[0]);
    EXPECT_EQ(codes, c.Codes) << c.Table;
    ASSERT_EQ(table->Columns.size(), 3u);
    EXPECT_EQ(table->Columns[0].Width, c.CodeWidth) << c.Table;
    EXPECT_EQ(table->Columns[1].Width, c.DescriptionWidth) << c.Table;
    EXPECT_EQ(table->Columns[2].Width, 20);
  }
  const auto cds = Master()->LookupCDS(1);
  ASSERT_EQ(cds->Rows().size(), 2u);
  EXPECT_EQ(cds->Rows()[0].at("DESCFIELD"), "Female");
  EXPECT_EQ(cds->Rows()[1].at("CODEFIELD"), "M");
  int32_t key = 0;
  try {
    Supports<IHL7DataManager>(Master())->SaveObject(cds.get(), 0, key);
    FAIL() << "saved";
  } catch (const EHL7Exception& e) {
    EXPECT_EQ(e.Message(), "MASTER.SaveObject should not be called");
  }
}

TEST_F(TMasterTableTest, InMemoryTablesCarryKindNameAndItems) {
  const IHL7TablePtr table = NewHL7Table();
  table->GetItems()->Add(NewHL7TableItem());
  Master()->LookupHL7Table(1, *table);
  EXPECT_EQ(table->GetNumber(), 1);
  EXPECT_EQ(table->GetName(), "Sex");
  EXPECT_EQ(table->GetTableType(), THL7TableType::ttHL7);
  ASSERT_EQ(table->GetItems()->GetCount(), 2);
  EXPECT_EQ(table->GetItems()->GetItem(0)->GetValue(), "M");
  EXPECT_EQ(table->GetItems()->GetItem(1)->GetNameOfCodingSystem(), "HL70001");
  Master()->LookupHL7Table(4, *table);  // no values: keeps the rest, loses the items
  EXPECT_EQ(table->GetName(), "Sex");
  EXPECT_EQ(table->GetItems()->GetCount(), 0);

  struct TCase {
    std::vector<int32_t> Numbers;
    std::vector<int32_t> Tables;
  };
  const IHL7TableListPtr list = NewHL7TableList();
  for (const TCase& c :
       {TCase{{1, 2, 1}, {1, 2}}, TCase{{2}, {2}}, TCase{{4, 4}, {}}, TCase{{}, {}}}) {
    Master()->LookupHL7TableList(c.Numbers, *list);
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < list->GetCount(); ++i) numbers.push_back(list->GetItem(i)->GetNumber());
    EXPECT_EQ(numbers, c.Tables);
  }
  Master()->LookupHL7TableList({1, 2}, *list);
  EXPECT_EQ(list->GetItem(1)->GetTableType(), THL7TableType::ttUser);
  try {
    Master()->LookupHL7TableList({1, 3}, *list);
    FAIL() << "an unknown kind was read";
  } catch (const EHL7Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown HL7 table type \"Odd\" in database.");
  }
  EXPECT_EQ(list->GetCount(), 2) << "tables read before stay";
}

// ---------------------------------------------------------------------------
// The server's own HDs and entity identifiers

TEST_F(TMessageStoreTest, FillerHDsAreStoredAsOwnAndAgainAfterAnIdentityChange) {
  Sql("DELETE FROM HL7HD WHERE GUID_KEY = 0;"
      "INSERT INTO HL7HD (GUID_KEY, NAMESPACE_ID, UNIVERSAL_ID, UNIVERSAL_ID_TYPE) "
      "VALUES (123456, 'NOASSIGNER', '', '');"
      "COMMIT;");
  Lend();
  const auto hd = Manager<IHDDataQuery>("HL7HD");
  int32_t authority = 0;
  const int32_t first = hd->FirstFillerHDKey();
  ASSERT_TRUE(hd->HDKey(*GetHL7Registrar()->AssigningAuthority(), authority));
  EXPECT_EQ(first, authority);
  EXPECT_LT(first, 100000);
  int32_t facility = 0;
  ASSERT_TRUE(hd->HDKey(*GetHL7Registrar()->AssigningFacility(), facility));
  EXPECT_TRUE(hd->IsFillerHDKey(facility));
  EXPECT_FALSE(hd->IsFillerHDKey(123456));
  EXPECT_EQ(hd->FillerHDKeysText(),
            "( " + std::to_string(authority) + " , " + std::to_string(facility) + " )");

  GetHL7Registrar()->SetAssigningFacility(
      TkxInterfacedObject::Create<TDefaultHD>("NEWFAC", "new.example", "DNS"));
  EXPECT_FALSE(hd->FillerHDKeysText().find("NEWFAC") != std::string::npos);
  GetHL7Registrar()->IdentityObservers()->NotifyObservers();
  TDefaultHD newFacility("NEWFAC", "new.example", "DNS");
  int32_t moved = 0;
  EXPECT_FALSE(hd->HDKey(newFacility, moved)) << "stored on next use, not at the notification";
  EXPECT_FALSE(hd->IsFillerHDKey(facility));
  ASSERT_TRUE(hd->HDKey(newFacility, moved));
  EXPECT_TRUE(hd->IsFillerHDKey(moved));
  EXPECT_LT(moved, 100000);
  Commit();
  Release();
  const std::string rows =
      Trimmed(Sql("SELECT ASSIGNERID, PRIORITY FROM ASSIGNER WHERE ASSIGNERID IN (123456, " +
                  std::to_string(moved) + ") ORDER BY PRIORITY;"));
  EXPECT_NE(rows.find(std::to_string(moved) + "1123456" + "10"), std::string::npos) << rows;
  EXPECT_NE(Trimmed(Sql("SELECT COUNT(*) FROM HL7HD WHERE GUID_KEY = 0;")).find("COUNT1"),
            std::string::npos);
}

TEST_F(TMessageStoreTest, EntityIdentifiersAreStoredOncePerHD) {
  Lend();
  const auto ei = Manager<IEIDataQuery>("HL7EI");
  TDefaultHD lab("LAB", "1.2.3", "ISO");
  TDefaultHD other("OTHER", "4.5", "ISO");
  const int32_t first = ei->SaveEIInHL7EI("ORDER-1", lab);
  EXPECT_EQ(ei->SaveEIInHL7EI("ORDER-1", lab), first);
  const int32_t second = ei->SaveEIInHL7EI("ORDER-1", other);
  EXPECT_NE(second, first);
  EXPECT_EQ(ei->FindEIKey("ORDER-1", other), second);
  EXPECT_EQ(ei->FindEIKey("ORDER-2", lab), -1);
  std::string identifier;
  IHL7HDPtr hd;
  ASSERT_TRUE(ei->EIFromPrimaryKey(second, identifier, hd));
  EXPECT_EQ(identifier, "ORDER-1");
  EXPECT_EQ(hd->GetNameSpaceID(), "OTHER");
  EXPECT_FALSE(ei->EIFromPrimaryKey(424242, identifier, hd));
  EXPECT_EQ(identifier, "");
  EXPECT_EQ(hd->GetUniversalID(), "");
  // The HD in a coded value's alternate triplet.
  TDefaultCE ce;
  ce.SetAlternateText("LAB");
  ce.SetAlternateIdentifier("1.2.3");
  ce.SetNameOfAlternateCodingSystem("ISO");
  EXPECT_EQ(ei->FindHDKeyFromCE(ce), ei->FindEIKeyFromEI(lab));
  EXPECT_GE(ei->FindHDKeyFromCE(ce), 100000);
  ce.SetNameOfAlternateCodingSystem("DNS");
  EXPECT_EQ(ei->FindHDKeyFromCE(ce), -1);
}

}  // namespace
}  // namespace kx::test
