#include "core/data/CsvFile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "support/Exceptions.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx::csvfile_test {

std::vector<std::string> Fields(const std::string& line, char separator = ',') {
  TStringList list;
  ParseCSVLine(line, list, separator, '"');
  std::vector<std::string> fields;
  for (int i = 0; i < list.Count(); ++i) fields.push_back(list[i]);
  return fields;
}

std::unique_ptr<TStringList> ListOf(std::initializer_list<std::string> items) {
  auto list = std::make_unique<TStringList>();
  for (const auto& item : items) list->Add(item);
  return list;
}

// Every row of the file as Python's csv module reads it: the field count, then
// each field in upper-case hex.
std::string PythonRows(const std::string& fileName, char separator) {
  const std::string script =
      "import csv,sys\n"
      "with open(sys.argv[1], newline='', encoding='latin-1') as f:\n"
      "    for row in csv.reader(f, delimiter=chr(int(sys.argv[2])), quotechar='\"', "
      "strict=True):\n"
      "        print(' '.join([str(len(row))] + [x.encode('latin-1').hex().upper() for x in "
      "row]))\n";
  return test::CheckedOutput(
      {test::Python3(), "-c", script, fileName, std::to_string(static_cast<int>(separator))});
}

// The same rows read through TcsFile.
std::string OwnRows(const std::string& fileName, char separator) {
  TcsFile file(false, separator, '"');
  file.LoadFromFile(fileName);
  std::string out;
  for (int r = 0; r < file.Count(); ++r) {
    file.SetItemIndex(r);
    const int count = static_cast<int>(Fields(file.GetCurrentRow(), separator).size());
    out += std::to_string(count);
    for (int f = 0; f < count; ++f) out += (" " + StringToHex(file.FieldValue(f)));
    out += "\n";
  }
  return out;
}

TEST(CsvFileTest, RowsParseAsPythonsCsvModuleParsesThem) {
  test::TTempFolder folder;
  struct TCase {
    const char* Name;
    char Separator;
    std::string Content;
  };
  const TCase cases[] = {
      {"commas", ',',
       "a,\"b,c\",\"d\"\"e\",\r\n"
       "plain,fields,here\r\n"
       "\"multi\r\nline field\",x\n"
       "\"lf\nonly\",\"cr\ronly\",y\r"
       ",,\r\n"
       "\"\"\r\n"
       "\r\n"
       "\"\"\"quoted\"\"\",\"a\"\"\",b\"c\r\n"
       "  lead, \"not quoted\" ,tail \n"
       "caf\xE9,\x01\x7F,\"\xFF,\xFE\"\n"
       "last,line,without,break"},
      {"semicolons", ';', "a;\"b;c\";\"x,y\"\r\n\"q\"\"\";;\r\n\"line\r\nbreak\";end\r\n"},
      {"tabs", '\t', "a\t\"b\tc\"\t\r\n\"\t\"\t\"\"\"\"\r\nz\n"},
  };
  for (const TCase& c : cases) {
    const std::string fileName = folder.File(c.Name);
    test::WriteFileBytes(fileName, c.Content);
    EXPECT_EQ(OwnRows(fileName, c.Separator), PythonRows(fileName, c.Separator)) << c.Name;
  }
}

TEST(CsvFileTest, ParseLineCases) {
  EXPECT_EQ(Fields("a,\"b,c\",\"d\"\"e\","), (std::vector<std::string>{"a", "b,c", "d\"e", ""}));
  EXPECT_EQ(Fields(",,"), (std::vector<std::string>{"", "", ""}));
  EXPECT_EQ(Fields(""), std::vector<std::string>{});
  EXPECT_EQ(Fields("a"), std::vector<std::string>{"a"});
  EXPECT_EQ(Fields("a,"), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(Fields("\"\",\"\""), (std::vector<std::string>{"", ""}));
  EXPECT_EQ(Fields("a\"b,c"),
            (std::vector<std::string>{"a\"b", "c"}));  // a quote inside an unquoted field
  EXPECT_EQ(Fields("a;\"b;c\"", ';'), (std::vector<std::string>{"a", "b;c"}));
  // The list is appended to, not cleared.
  TStringList list;
  list.Add("kept");
  ParseCSVLine("x,y", list, ',', '"');
  EXPECT_EQ(list.Count(), 3);
}

// A field whose quoting is broken would otherwise vanish, taking the rest of
// the line with it.
TEST(CsvFileTest, BrokenQuotingIsRefused) {
  struct TCase {
    const char* Line;
    const char* Message;
  };
  const TCase cases[] = {
      {"a,\"bc", "Quoted field not closed (position 3): a,\"bc"},
      {"\"", "Quoted field not closed (position 1): \""},
      {"a,\"b\"\"", "Quoted field not closed (position 3): a,\"b\"\""},
      {"\"ab\"cd,e", "Unexpected character after closing quote (position 5): \"ab\"cd,e"},
      {"\"ab\" ,e", "Unexpected character after closing quote (position 5): \"ab\" ,e"},
  };
  for (const TCase& c : cases) {
    TStringList list;
    EXPECT_EQ(test::MessageOf<ECSVError>([&] { ParseCSVLine(c.Line, list, ',', '"'); }), c.Message)
        << "no error for " << c.Line;
  }
  // In a file, a quote left open swallows the rest of the text: the load fails.
  TcsFile file(false, ',', '"');
  EXPECT_THROW(file.LoadasString("a,b\r\n\"open,c\r\nd,e\r\n"), ECSVError);
  EXPECT_EQ(file.Count(), 0);
  // A bad row fails when it is read, and no row is left current.
  file.LoadasString("a,b\r\n\"x\"y,z\r\n");
  file.SetItemIndex(0);
  EXPECT_THROW(file.SetItemIndex(1), ECSVError);
  EXPECT_EQ(file.ItemIndex(), 0);
  EXPECT_EQ(file.FieldValue(1), "b");
}

TEST(CsvFileTest, WriteLine) {
  EXPECT_EQ(WriteCSVLine(*ListOf({"a", "b;c"}), ';', '"', false), "a;\"b;c\"");
  EXPECT_EQ(WriteCSVLine(*ListOf({"", ""}), ';', '"', true), "");
  EXPECT_EQ(WriteCSVLine(*ListOf({"", ""}), ';', '"', false), ";");
  EXPECT_EQ(WriteCSVLine(*ListOf({"say \"hi\"", " spaced "}), ',', '"', false),
            "\"say \"\"hi\"\"\", spaced ");
  // A line break is quoted so that the record reads back as one.
  const std::string line = WriteCSVLine(*ListOf({"two\r\nlines", "x"}), ',', '"', false);
  EXPECT_EQ(line, "\"two\r\nlines\",x");
  TcsFile file(false, ',', '"');
  file.LoadasString(line + "\r\n");
  ASSERT_EQ(file.Count(), 1);
  file.SetItemIndex(0);
  EXPECT_EQ(file.FieldValue(0), "two\r\nlines");
  EXPECT_EQ(file.FieldValue(1), "x");
}

TEST(CsvFileTest, HeaderRowsAndFieldAccess) {
  auto file = TcsFile::CreateWithHeaderRow();
  EXPECT_EQ(file->Count(), 0);
  file->LoadasString("\xEF\xBB\xBFId,Name,Note\r\n1,Smith,\"a, b\"\r\n2,Jones\r\n");
  ASSERT_EQ(file->Count(), 2);
  EXPECT_EQ(file->FieldList()[0], "Id");  // the byte-order mark is gone
  EXPECT_EQ(file->GetHeaderRow(), "Id,Name,Note");
  EXPECT_EQ(file->ItemIndex(), -1);
  file->SetItemIndex(0);
  EXPECT_EQ(file->FieldbyName("NOTE"), "a, b");
  EXPECT_EQ(file->FieldbyName("id"), "1");
  file->SetItemIndex(1);
  EXPECT_EQ(file->FieldbyName("Note"), "");  // past the row's last field
  EXPECT_EQ(test::MessageOf<EListError>([&] { file->FieldbyName("Missing"); }), "Unknown Field")
      << "unknown field read";
  EXPECT_THROW(file->SetItemIndex(2), Exception);
  EXPECT_EQ(file->MaxFieldLength(1), 5);
  EXPECT_EQ(file->MaxFieldLength(2), 4);
  EXPECT_EQ(file->ItemIndex(), 1);
  EXPECT_THROW(file->MaxFieldLength(3), Exception);

  TcsFile headerOnly(true, ',', '"');
  headerOnly.LoadasString("A,B\r\n");
  EXPECT_EQ(headerOnly.Count(), 0);
  headerOnly.LoadasString("");
  EXPECT_EQ(headerOnly.Count(), 0);
  headerOnly.AddRow();
  EXPECT_EQ(headerOnly.Count(), 1);
}

TEST(CsvFileTest, AddingAndChangingRows) {
  TcsFile file(true, ',', '"');
  file.SetFieldList(*ListOf({"A", "B", "C"}));
  file.AddRow();
  EXPECT_EQ(file.GetCurrentRow(), ",,");
  EXPECT_EQ(file.ItemIndex(), 0);
  file.SetFieldValue(1, "x\r\ny");
  EXPECT_EQ(file.GetCurrentRow(), ",xy,");
  file.SetFieldValue(4, "needs,quotes");
  EXPECT_EQ(file.GetCurrentRow(), ",xy,,,\"needs,quotes\"");
  EXPECT_EQ(file.SaveAsString(), "A,B,C\r\n,xy,,,\"needs,quotes\"\r\n");

  file.AddRow();
  file.SetFieldValue(0, "second");
  // Inserting at the current row's index makes the new empty row current; the
  // row that was there moves down unchanged.
  file.InsertRow(1);
  EXPECT_EQ(file.GetCurrentRow(), ",,");
  file.SetFieldValue(0, "inserted");
  file.SetItemIndex(2);
  EXPECT_EQ(file.FieldValue(0), "second");
  EXPECT_EQ(file.SaveAsString(), "A,B,C\r\n,xy,,,\"needs,quotes\"\r\ninserted,,\r\nsecond,,\r\n");
  EXPECT_THROW(file.InsertRow(4), Exception);
  EXPECT_THROW(file.InsertRow(-1), Exception);

  file.DeleteCurrentRow();
  EXPECT_EQ(file.ItemIndex(), -1);
  EXPECT_EQ(file.Count(), 2);
  EXPECT_THROW(file.SetFieldValue(0, "no row"), Exception);
  EXPECT_THROW(file.GetCurrentRow(), Exception);

  // Without a header, an empty row has as many fields as the current row.
  TcsFile plain(false, ';', '"');
  plain.AddRow();
  EXPECT_EQ(plain.GetCurrentRow(), "");
  plain.SetFieldValue(2, "z");
  plain.AddRow();
  EXPECT_EQ(plain.GetCurrentRow(), ";;");

  file.Clear();
  EXPECT_EQ(file.Count(), 0);
  EXPECT_FALSE(file.FieldsOnFirstLine());
  EXPECT_EQ(file.FieldList().Count(), 0);
}

TEST(CsvFileTest, SaveAndLoadKeepEveryRecord) {
  test::TTempFolder folder;
  const std::string content =
      "Id;Text\r\n1;\"multi\r\nline; with \"\"quotes\"\"\"\r\n2;plain\r\n3;\"caf\xE9\"\r\n";
  TcsFile file(true, ';', '"');
  file.LoadasString(content);
  ASSERT_EQ(file.Count(), 3);
  file.SetItemIndex(0);
  EXPECT_EQ(file.FieldValue(1), "multi\r\nline; with \"quotes\"");
  EXPECT_EQ(file.SaveAsString(), content);

  const std::string fileName = folder.File("out.csv");
  file.SaveToFile(fileName);
  TcsFile again(true, ';', '"');
  again.LoadFromFile(fileName);
  EXPECT_EQ(again.SaveAsString(), content);

  TMemoryStream stream;
  stream.WriteBuffer(std::string_view("skip"));
  file.SaveToStream(stream);
  stream.SetPosition(4);
  TcsFile fromStream(true, ';', '"');
  fromStream.LoadFromStream(stream);
  EXPECT_EQ(fromStream.Count(), 3);
  fromStream.SetItemIndex(2);
  EXPECT_EQ(fromStream.FieldValue(1), "caf\xE9");
}

}  // namespace kx::csvfile_test
