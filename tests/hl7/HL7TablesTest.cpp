// The HL7 table model and its JSON, read back by Python's json module; the
// table translation's search pattern; the locked interface list.
#include <gtest/gtest.h>

#include <thread>

#include "hl7/HL7Tables.h"
#include "hl7/TableTranslation.h"
#include "hl7/ThreadIntf.h"
#include "json/JSONIntf.h"
#include "platform/Exception.h"
#include "support/Process.h"

namespace kx {
namespace {

// What Python makes of the JSON text: the script prints a canonical dump.
std::string PythonReading(const std::string& json) {
  return test::CheckedOutput(
      {test::Python3(), "-c",
       "import json,sys; print(json.dumps(json.load(sys.stdin), sort_keys=True))"},
      {.Input = json});
}

TEST(HL7TablesTest, TablesWriteJSONThatPythonReadsBack) {
  IHL7TableListPtr tables = NewHL7TableList();
  EXPECT_EQ(PythonReading(tables->ToJSON()->AsJSON()), "[]\n");

  IHL7TablePtr empty;
  tables->AddNew(empty);
  EXPECT_EQ(PythonReading(empty->ToJSON()->AsJSON()),
            "{\"items\": [], \"name\": \"\", \"number\": 0, \"type\": \"HL7\"}\n");

  IHL7TablePtr sex = NewHL7Table();
  sex->SetNumber(1);
  sex->SetName("Administrative \"sex\"\n");
  sex->SetTableType(THL7TableType::ttUser);
  IHL7TableItemPtr item;
  EXPECT_EQ(sex->GetItems()->AddNew(item), 0);
  item->SetValue("F");
  item->SetDescription("Female \\ ö");
  item->SetNameOfCodingSystem("HL70001");
  EXPECT_EQ(tables->Add(sex), 1);
  EXPECT_EQ(PythonReading(tables->ToJSON()->AsJSON()),
            "[{\"items\": [], \"name\": \"\", \"number\": 0, \"type\": \"HL7\"}, "
            "{\"items\": [{\"description\": \"Female \\\\ \\u00f6\", \"nameOfCodingSystem\": "
            "\"HL70001\", \"value\": \"F\"}], \"name\": \"Administrative \\\"sex\\\"\\n\", "
            "\"number\": 1, \"type\": \"User\"}]\n");
}

TEST(HL7TablesTest, NumbersLookupsAndTypes) {
  IHL7TablePtr table = NewHL7Table();
  struct TCase {
    int32_t Number;
    const char* Text;
    bool Assigned;
    bool Local;
  };
  for (const TCase& c : {TCase{0, "0000", false, false}, TCase{7, "0007", true, false},
                         TCase{78, "0078", true, false}, TCase{8999, "8999", true, false},
                         TCase{9000, "9000", true, true}, TCase{12345, "12345", true, true},
                         TCase{-3, "-0003", false, false}}) {
    table->SetNumber(c.Number);
    EXPECT_EQ(table->GetNumberText(), c.Text);
    EXPECT_EQ(table->IsAssigned(), c.Assigned) << c.Number;
    EXPECT_EQ(table->IsLocal(), c.Local) << c.Number;
  }

  IHL7TableListPtr tables = NewHL7TableList();
  IHL7TablePtr zero, first, second;
  tables->AddNew(zero);
  tables->AddNew(first);
  tables->AddNew(second);
  first->SetNumber(5);
  second->SetNumber(5);
  EXPECT_EQ(tables->FindByNumber(0), nullptr) << "0 is never found";
  EXPECT_EQ(tables->FindByNumber(5), first) << "the first added wins";
  EXPECT_EQ(tables->FindByNumber(6), nullptr);
  EXPECT_THROW(tables->GetItem(3), EListError);
  EXPECT_THROW(first->GetItems()->GetItem(-1), EListError);
  EXPECT_EQ(first->GetItems(), first->GetItems()) << "the table's own list";
  tables->Clear();
  EXPECT_EQ(tables->GetCount(), 0);

  THL7TableType type = THL7TableType::ttHL7;
  EXPECT_TRUE(FindHL7TableType("user", type));
  EXPECT_EQ(type, THL7TableType::ttUser);
  EXPECT_FALSE(FindHL7TableType("", type));
  EXPECT_FALSE(FindHL7TableType("HL7x", type));
  EXPECT_EQ(type, THL7TableType::ttUser) << "untouched when not found";
  EXPECT_EQ(HL7TableTypeName(THL7TableType::ttHL7), "HL7");
}

TEST(HL7TablesTest, TheTranslationOfHDLookupsAndItsEscapedSearchPattern) {
  TTableTranslation hd("HD", "50%_off\\");
  EXPECT_EQ(hd.GetTableName(), "HL7HD");
  EXPECT_EQ(hd.GetSearchColumn(), "NAMESPACE_ID");
  EXPECT_EQ(hd.GetColumnListText(), "GUID_KEY, Namespace_ID, Universal_ID, Universal_ID_Type");
  EXPECT_EQ(hd.SearchCondition(), "NAMESPACE_ID LIKE ? ESCAPE '\\'");
  EXPECT_EQ(hd.SearchPattern(), "%50\\%\\_off\\\\%");

  TTableTranslation lower("hd", "x");
  EXPECT_EQ(lower.GetTableName(), "");
  EXPECT_EQ(lower.GetSearchValue(), "") << "an unknown kind drops the value too";
  EXPECT_EQ(lower.GetColumns().Count(), 0);
  EXPECT_EQ(lower.GetColumnListText(), "");
  EXPECT_EQ(lower.SearchCondition(), "");
}

class TCountedObject : public IInterface {
 public:
  explicit TCountedObject(int& released) : FReleased(released) {}
  ~TCountedObject() override { ++FReleased; }

 private:
  int& FReleased;
};

TEST(HL7TablesTest, TheLockedListIsFreedAfterAnExceptionAndReleasesItsReferences) {
  int released = 0;
  {
    TThreadIntf list;
    try {
      TLockedList locked(list);
      locked->push_back(std::make_shared<TCountedObject>(released));
      locked->push_back(std::make_shared<TCountedObject>(released));
      throw Exception("inside");
    } catch (const Exception&) {
    }
    // Another thread can take the list now; it would block forever otherwise.
    std::thread other([&] {
      TLockedList locked(list);
      EXPECT_EQ(locked->size(), 2u);
    });
    other.join();
    EXPECT_EQ(released, 0);
  }
  EXPECT_EQ(released, 2) << "each reference released once";
}

}  // namespace
}  // namespace kx
