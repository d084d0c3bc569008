#include "core/data/TypedData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/DateTime.h"
#include "support/Exceptions.h"

namespace kx::typeddata_test {

TEST(TypedDataTest, NewAndClearedRecords) {
  IDataPtr data = NewData();
  EXPECT_EQ(data->ID(), -1);
  EXPECT_EQ(data->Name(), "");
  EXPECT_EQ(data->Count(), 0);
  data->SetName("patient");
  data->SetID(12);
  data->Put("A", "1")->Add("x");
  IDataPtr child;
  data->Children()->AddNew(child);
  EXPECT_EQ(data->Children()->Count(), 1);
  EXPECT_EQ(data->Clear(), data);
  EXPECT_EQ(data->ID(), -1);
  EXPECT_EQ(data->Name(), "");
  EXPECT_EQ(data->Count(), 0);
  EXPECT_EQ(data->Children()->Count(), 0);
}

TEST(TypedDataTest, NamedAndPositionalItems) {
  IDataPtr data = NewData();
  data->Put("A", "1");
  data->Put("a", "2");
  ASSERT_EQ(data->Count(), 1);
  EXPECT_EQ(data->GetItem(0), "A=2");
  EXPECT_EQ(data->SetValue("B", "b=c"), 1);
  EXPECT_EQ(data->ValueAt(1), "b=c");  // the value is all after the first "="
  EXPECT_EQ(data->NameAt(1), "B");
  data->Put("A", "");  // an empty value is kept, not removed
  EXPECT_EQ(data->GetItem(0), "A=");
  EXPECT_TRUE(data->HasName("a"));

  data->Add("x");
  EXPECT_EQ(data->ValueAt(2), "");
  EXPECT_EQ(data->NameAt(2), "");
  EXPECT_FALSE(data->IsNamed(2));
  EXPECT_TRUE(data->IsNamed(1));
  EXPECT_EQ(data->GetItem(2), "x");
  EXPECT_EQ(data->ValueAt(-1), "");
  EXPECT_THROW(data->NameAt(3), Exception);
  EXPECT_THROW(data->NameAt(-1), Exception);

  int index = -5;
  EXPECT_TRUE(data->FindName("b", index));
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(data->FindName("zz", index));
  EXPECT_EQ(data->IndexOfName("zz"), -1);
}

TEST(TypedDataTest, ItemsGrowOnAccess) {
  IDataPtr data = NewData();
  EXPECT_EQ(data->GetItem(5), "");
  EXPECT_EQ(data->Count(), 6);
  data->SetItem(7, "last");
  EXPECT_EQ(data->Count(), 8);
  EXPECT_EQ(data->Items()[7], "last");
  EXPECT_THROW(data->GetItem(-1), Exception);
}

TEST(TypedDataTest, TypedValuesRoundTrip) {
  IDataPtr data = NewData();
  const TDateTime date = EncodeDate(2024, 2, 29);
  const TDateTime time = EncodeTime(13, 45, 30, 0);
  data->PutInteger("int", -9223372036854775807LL - 1)
      ->PutBoolean("bool", true)
      ->PutExtended("ext", 1234.5678901234)
      ->PutDate("date", date)
      ->PutDateTime("stamp", date + time)
      ->PutDateTime("midnight", date)
      ->PutTime("time", time);
  EXPECT_EQ(data->GetInteger("int"), -9223372036854775807LL - 1);
  EXPECT_EQ(data->GetString("bool"), "true");
  EXPECT_TRUE(data->GetBoolean("bool"));
  EXPECT_DOUBLE_EQ(data->GetExtended("ext"), 1234.5678901234);
  EXPECT_EQ(data->GetDate("date"), date);
  EXPECT_NEAR(data->GetDateTime("stamp"), date + time, 1e-9);
  EXPECT_EQ(data->GetString("midnight"), DateToStr(date));  // no time at midnight
  EXPECT_EQ(data->GetDateTime("midnight"), date);
  EXPECT_NEAR(data->GetTime("time"), time, 1e-9);

  data->SetInteger("int", 42);
  EXPECT_EQ(data->GetString("int"), "42");
  data->AddInteger(7)->AddBoolean(false)->AddIntegers({1, -2})->AddStrings({"p", "q"});
  EXPECT_EQ(data->Items()[data->Count() - 6], "7");
  EXPECT_EQ(data->Items()[data->Count() - 5], "false");
  EXPECT_EQ(data->Items()[data->Count() - 3], "-2");
  EXPECT_EQ(data->Items()[data->Count() - 1], "q");
}

TEST(TypedDataTest, FailedReadsAndDefaults) {
  IDataPtr data = NewData();
  data->Put("flag", "TRUE")
      ->Put("word", "yes")
      ->Put("num", "12x")
      ->Put("big", "99999999999999999999");
  EXPECT_TRUE(data->GetBoolean("flag"));
  struct TCase {
    std::function<void()> Read;
    const char* Message;
  };
  const TCase cases[] = {
      {[&] { data->GetBoolean("word"); }, "Failed to retrieve boolean value with name \"word\"."},
      {[&] { data->GetInteger("num"); }, "Failed to retrieve integer value with name \"num\"."},
      {[&] { data->GetInteger("big"); }, "Failed to retrieve integer value with name \"big\"."},
      {[&] { data->GetString("absent"); }, "Failed to retrieve string value with name \"absent\"."},
      {[&] { data->GetExtended("word"); }, "Failed to retrieve extended value with name \"word\"."},
      {[&] { data->GetDate("word"); }, "Failed to retrieve date value with name \"word\"."},
      {[&] { data->GetDateTime("word"); }, "Failed to retrieve datetime value with name \"word\"."},
      {[&] { data->GetTime("word"); }, "Failed to retrieve time value with name \"word\"."},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(test::MessageOf<EData>([&] { c.Read(); }), c.Message) << c.Message;
  }
  int64_t number = 5;
  EXPECT_FALSE(data->TryGetInteger("num", number));
  EXPECT_EQ(number, 5);
  EXPECT_EQ(data->GetIntegerDef("num", -1), -1);
  EXPECT_EQ(data->GetStringDef("absent", "none"), "none");
  EXPECT_EQ(data->GetStringDef("word", "none"), "yes");
  EXPECT_EQ(data->GetStringDefFmt("absent", "%s-%d", {"x", 3}), "x-3");
  EXPECT_TRUE(data->GetBooleanDef("word", true));
}

TEST(TypedDataTest, FormattedPuts) {
  IDataPtr data = NewData();
  data->PutFmtName("field%d", {2}, "v")
      ->PutFmtValue("n", "%s/%d", {"a", 1})
      ->PutFmt("k%s", {"1"}, "%d", {5});
  data->AddFmt("%.2f", {1.5});
  EXPECT_EQ(data->GetString("field2"), "v");
  EXPECT_EQ(data->GetString("n"), "a/1");
  EXPECT_EQ(data->GetInteger("k1"), 5);
  EXPECT_EQ(data->GetItem(3), "1.50");
}

TEST(TypedDataTest, TablesGrowAndFindRows) {
  IDataListPtr list = NewDataList();
  list->Row(3);
  EXPECT_EQ(list->Count(), 4);
  IDataPtr named, withId;
  EXPECT_EQ(list->AddNamed("Smith", named), 4);
  EXPECT_EQ(list->AddWithID(77, withId), 5);
  EXPECT_EQ(list->IndexOfName("SMITH"), 4);
  EXPECT_EQ(list->IndexOfID(77), 5);
  IDataPtr found = NewData();
  EXPECT_TRUE(list->FindByID(77, found));
  EXPECT_EQ(found, withId);
  EXPECT_FALSE(list->FindByName("Jones", found));
  EXPECT_EQ(found, nullptr);
  // Every new row carries -1; a negative identifier is never found.
  int index = 0;
  EXPECT_FALSE(list->FindID(-1, index));
  EXPECT_FALSE(list->HasID(-1));
  list->Delete(0);
  EXPECT_EQ(list->IndexOfID(77), 4);
  EXPECT_THROW(list->Delete(10), Exception);
  EXPECT_THROW(list->Row(-1), Exception);
}

TEST(TypedDataTest, CellsAndColumns) {
  IDataListPtr list = NewDataList();
  // An undefined column written to an empty row takes the position the value got.
  list->Put(0, "B", "b0");
  EXPECT_EQ(list->ColumnIndex("B"), 0);

  IDataListPtr other = NewDataList();
  other->Row(0)->Add("x")->Add("y");
  other->Put(0, "B", "b0");
  EXPECT_EQ(other->ColumnIndex("b"), 2);
  EXPECT_EQ(other->Row(0)->GetItem(2), "b0");

  IDataListPtr table = NewDataList();
  table->DefineColumns({"Name", "Age", "Born"});
  for (int r = 0; r < 3; ++r) {
    table->Put(r, "name", "n" + std::to_string(r))
        ->PutInteger(r, "AGE", 30 + r)
        ->PutDate(r, "Born", 45000 + r);
  }
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(table->GetString(r, "Name"), "n" + std::to_string(r));
    EXPECT_EQ(table->GetInteger(r, "Age"), 30 + r);
    EXPECT_EQ(table->GetDate(r, "Born"), 45000 + r);
  }
  // Reading out of column order still finds every column.
  EXPECT_EQ(table->GetInteger(1, "Age"), 31);
  EXPECT_EQ(table->GetString(2, "Name"), "n2");
  EXPECT_EQ(table->GetString(0, "Born"), DateToStr(45000));

  // A defined column of a short row reads empty; an undefined column has no value.
  table->Row(5);
  EXPECT_EQ(table->GetString(5, "Age"), "");
  std::string text = "kept";
  EXPECT_FALSE(table->TryGetString(0, "Missing", text));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(test::MessageOf<EData>([&] { table->GetInteger(5, "Age"); }),
            "Failed to retrieve integer on index 5 for name \"Age\".")
      << "empty integer cell read";
  EXPECT_THROW(table->GetString(0, "Missing"), EData);
  EXPECT_EQ(table->GetIntegerDef(5, "Age", -3), -3);
  EXPECT_EQ(table->GetStringDefFmt(0, "Missing", "<%s>", {"none"}), "<none>");

  table->SetColumnIndex("Age", 0);
  EXPECT_EQ(table->GetString(1, "Age"), "n1");
  table->PutEmpty(1, "Name");
  EXPECT_EQ(table->Row(1)->GetItem(0), "");
  table->Clear();
  EXPECT_EQ(table->Count(), 0);
  EXPECT_FALSE(table->TryGetString(0, "Name", text));
}

// An iterator that skips rows without a name.
class TNamedRowsIterator : public TDataListIterator {
 public:
  using TDataListIterator::TDataListIterator;

 protected:
  bool Accept(int rowIndex) override { return !List()->Row(rowIndex)->Name().empty(); }
};

TEST(TypedDataTest, Iteration) {
  IDataListPtr list = NewDataList();
  for (int i = 0; i < 3; ++i) list->Row(i)->SetID(i * 10);
  IDataListIteratorPtr it = list->Iterator();
  EXPECT_EQ(it->CurrentIndex(), -1);
  EXPECT_THROW(it->Current(), Exception);
  int seen = 0;
  while (it->Next()) {
    EXPECT_EQ(it->Current()->ID(), seen * 10);
    ++seen;
  }
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(it->Next());
  EXPECT_EQ(it->CurrentIndex(), 2);
  EXPECT_FALSE(it->HasNext());
  IDataPtr current;
  EXPECT_TRUE(it->CurrentAs(current));
  EXPECT_EQ(it->Reset()->CurrentIndex(), -1);
  EXPECT_TRUE(it->HasNext());

  list->Row(1)->SetName("kept");
  auto filtered = TkxInterfacedObject::Create<TNamedRowsIterator>(list);
  EXPECT_TRUE(filtered->Next());
  EXPECT_EQ(filtered->CurrentIndex(), 1);
  EXPECT_FALSE(filtered->Next());
  EXPECT_EQ(filtered->CurrentIndex(), 1);
}

}  // namespace kx::typeddata_test
