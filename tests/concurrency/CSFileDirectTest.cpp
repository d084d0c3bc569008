#include "framework/CSFileDirect.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "ConcurrencyTestSupport.h"
#include "CslReader.h"
#include "platform/Files.h"
#include "support/Exceptions.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

using test::TTempFolder;
using testing::ParseCsl;
using testing::ReadCslFile;
using testing::TCslRecord;

int32_t RecordInt(const std::vector<uint8_t>& record, size_t offset) {
  int32_t value = 0;
  std::memcpy(&value, record.data() + offset, 4);
  return value;
}

std::string RecordString(const std::vector<uint8_t>& record, size_t offset) {
  return std::string(reinterpret_cast<const char*>(record.data() + offset));
}

// Captures what the builder hands to the write operation.
class TCapturingCodeSite : public TkxCodeSite {
 public:
  std::vector<std::vector<uint8_t>> Records;
  int WriteMessage(int32_t, size_t size, const uint8_t* record) override {
    Records.emplace_back(record, record + size);
    return 7;
  }
  std::string LastText() const {
    const auto& r = Records.back();
    const int32_t length = RecordInt(r, codesite::kTextLengthOffset);
    return std::string(reinterpret_cast<const char*>(r.data() + codesite::kHeaderSize), length);
  }
};

TEST(CodeSiteBuilder, RecordFieldsSitAtTheirOffsets) {
  TCapturingCodeSite builder;
  builder.SetCurrentThreadId(4711);
  builder.SetCurrentDateTime(EncodeDateTime(2024, 2, 29, 13, 14, 15, 16));
  builder.SetCategory(std::string(50, 'c'));
  EXPECT_EQ(builder.SendMessage(26, 7, std::string(60, 't'), "DEF", std::string("abc\r\n")), 7);
  const auto& r = builder.Records.back();
  EXPECT_EQ(RecordInt(r, codesite::kKindOffset), 26);
  EXPECT_EQ(RecordInt(r, codesite::kContentOffset), 7);
  EXPECT_EQ(RecordInt(r, codesite::kTimeOffset), ((13 * 60 + 14) * 60 + 15) * 1000 + 16);
  EXPECT_EQ(RecordInt(r, codesite::kDateOffset), 738945) << "days since 0001-01-01, plus one";
  EXPECT_EQ(RecordInt(r, codesite::kTextLengthOffset), 3) << "the final CR LF is not counted";
  EXPECT_EQ(RecordInt(r, codesite::kDetailsLengthOffset), 3);
  EXPECT_EQ(RecordInt(r, codesite::kProcessIdOffset), getpid());
  EXPECT_EQ(RecordInt(r, codesite::kThreadIdOffset), 4711);
  EXPECT_EQ(RecordString(r, codesite::kTypeNameOffset), std::string(40, 't'));
  EXPECT_EQ(RecordString(r, codesite::kCategoryOffset), std::string(40, 'c'));
  EXPECT_LE(RecordString(r, codesite::kComputerNameOffset).size(), 15u);
  EXPECT_EQ(RecordInt(r, codesite::kCategoryColorOffset), 0xFFFFFF);
  ASSERT_EQ(r.size(), codesite::kHeaderSize + 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data() + codesite::kHeaderSize), 7),
            std::string("abcDEF\0", 7));
}

TEST(CodeSiteBuilder, DisabledBuilderSendsNothing) {
  TCapturingCodeSite builder;
  builder.SetEnabled(false);
  builder.Send(3, "x");
  builder.SendBoolean(3, "b", true);
  builder.SendString(3, "s", "v");
  builder.SendXml("t", "<x/>");
  builder.SendMemoryStatus();
  builder.SendObject("source", nullptr);
  EXPECT_TRUE(builder.Records.empty());
}

struct TSendCase {
  const char* Name;
  std::function<void(TkxCodeSite&)> Send;
  int32_t Kind;
  std::string Text;
};

class CodeSiteSends : public ::testing::TestWithParam<TSendCase> {};

TEST_P(CodeSiteSends, BuildTheExpectedText) {
  TCapturingCodeSite builder;
  GetParam().Send(builder);
  ASSERT_EQ(builder.Records.size(), 1u);
  EXPECT_EQ(RecordInt(builder.Records[0], codesite::kKindOffset), GetParam().Kind);
  EXPECT_EQ(builder.LastText(), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Vocabulary, CodeSiteSends,
    ::testing::Values(
        TSendCase{"BooleanColon", [](TkxCodeSite& b) { b.SendBoolean(3, "Active:", true); }, 3,
                  "Active: True"},
        TSendCase{"BooleanPlain", [](TkxCodeSite& b) { b.SendBoolean(3, "Active", true); }, 3,
                  "Active = True"},
        TSendCase{"BooleanEmpty", [](TkxCodeSite& b) { b.SendBoolean(3, "", false); }, 3, " False"},
        TSendCase{"Integer", [](TkxCodeSite& b) { b.SendInteger(26, "n", -5); }, 26, "n = -5"},
        TSendCase{"Float", [](TkxCodeSite& b) { b.SendFloat(26, "f", 1234567.891L); }, 26,
                  "f = 1,234,567.89"},
        TSendCase{"String", [](TkxCodeSite& b) { b.SendString(26, "m", "d"); }, 26, "m = 'd'"},
        TSendCase{"Separator", [](TkxCodeSite& b) { b.SendSeparator(); }, 11, ""},
        TSendCase{"Error", [](TkxCodeSite& b) { b.SendError("e"); }, 2, "e"},
        TSendCase{"EnterFormat",
                  [](TkxCodeSite& b) { b.EnterMethod("Load", "%d items", {TVarRec(3)}); }, 9,
                  "Load - 3 items"},
        TSendCase{"BadFormatIsSentAsError",
                  [](TkxCodeSite& b) { b.SendFmt(3, "%d", {TVarRec("x")}); }, 2,
                  "Format '%d' invalid or incompatible with argument"},
        TSendCase{"NilObject", [](TkxCodeSite& b) { b.SendObject("src", nullptr); }, 2,
                  "src: Call to SendObject with nil object"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(CSFileDirect, PartNamesAreNumberedAndPaddedByTheNumberOfParts) {
  TkxCSFileDirect writer;
  writer.SetPath("/tmp/SRV.csl");
  writer.SetMaxParts(3);
  EXPECT_EQ(writer.PartName(1), "/tmp/SRV1.csl");
  EXPECT_EQ(writer.PartName(3), "/tmp/SRV3.csl");
  writer.SetPath("/tmp/x.csl");
  writer.SetMaxParts(500);
  EXPECT_EQ(writer.PartName(7), "/tmp/x 7.csl");
  EXPECT_EQ(writer.PartName(100), "/tmp/x100.csl");
  writer.SetMaxParts(1);
  EXPECT_EQ(writer.PartName(1), "/tmp/x.csl");
}

TEST(CSFileDirect, PathTakesTheLogExtensionAndRefusesAMissingFolder) {
  TTempFolder folder;
  TkxCSFileDirect writer;
  writer.SetPath(folder.Path() + "a.txt");
  EXPECT_EQ(writer.Path(), folder.Path() + "a.csl");
  writer.SetPath(folder.Path() + "missing/b.csl");
  EXPECT_EQ(writer.Path(), "") << "silently cleared";
  writer.SetSilentErrors(false);
  ASSERT_EQ(
      test::MessageOf<ECSFileDirect>([&] { writer.SetPath(folder.Path() + "missing/c.csl"); }),
      "Invalid Log file path: " + folder.Path() + "missing/c.csl");
}

TEST(CSFileDirect, ItemsWithSeparatorsLineBreaksAndQuotesStayOneItem) {
  TTempFolder folder;
  TkxCSFileDirect writer;
  writer.SetPath(folder.Path() + "items.csl");
  writer.SetCategory("Cat One");
  writer.SetCategoryColor(0x0000FF);
  const std::string text = "a|b \"q\"\r\nsecond line";
  writer.SendMessage(26, 7, "TMyType", "detail|x", text);
  writer.SetCategory("");
  writer.SetCategoryColor(0xFFFFFF);
  writer.Send(3, "plain");
  auto records = ReadCslFile(folder.Path() + "items.csl");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Get("MsgText"), text);
  EXPECT_EQ(records[0].Get("Details"), "detail|x");
  EXPECT_EQ(records[0].Get("TypeName"), "TMyType");
  EXPECT_EQ(records[0].Get("Category"), "Cat One");
  EXPECT_EQ(records[0].Get("CategoryColor"), "255");
  EXPECT_EQ(records[1].Keys(),
            (std::vector<std::string>{"MsgType", "MsgContent", "MsgText", "TimeStamp", "ProcessID",
                                      "ThreadName", "AppName", "ComputerName"}));
  EXPECT_EQ(records[1].Get("MsgType"), "3");
  EXPECT_EQ(records[1].Get("MsgContent"), "7");
}

TEST(CSFileDirect, KindsThatAreNeverWrittenCreateNoFile) {
  TTempFolder folder;
  TkxCSFileDirect writer;
  writer.SetPath(folder.Path() + "none.csl");
  for (int32_t kind : {12, 13, 14, 15, 45, -1}) writer.Send(kind, "x");
  EXPECT_FALSE(FileExists(folder.Path() + "none.csl"));
  writer.Send(11, "");
  EXPECT_TRUE(FileExists(folder.Path() + "none.csl"));
}

TEST(CSFileDirect, RotationKeepsTheNewestRecordsInNumberedParts) {
  TTempFolder folder;
  TkxCSFileDirect writer;
  writer.SetPath(folder.Path() + "SRV.csl");
  writer.SetMaxSize(1);  // 1024 bytes
  writer.SetMaxParts(3);
  writer.SetKeepOpen(true);
  constexpr int kRecords = 40;
  for (int i = 1; i <= kRecords; ++i)
    writer.Send(3, "record " + std::to_string(i) + std::string(150, '.'));
  writer.Close();
  std::vector<int> numbers;
  for (int part = 3; part >= 1; --part) {
    const std::string name = writer.PartName(part);
    ASSERT_TRUE(FileExists(name)) << name;
    const auto records = ReadCslFile(name);
    ASSERT_FALSE(records.empty());
    EXPECT_LT(FileSize(name), 1024 + 400) << "a part grows past the limit by one record at most";
    for (const TCslRecord& r : records) numbers.push_back(std::stoi(r.Get("MsgText").substr(7)));
  }
  EXPECT_FALSE(FileExists(folder.Path() + "SRV4.csl"));
  // The newest records, contiguous and in order; the oldest are gone.
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers.back(), kRecords);
  EXPECT_GT(numbers.front(), 1);
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], numbers[i - 1] + 1);
}

TEST(CSFileDirect, TheRecordThatTriggersRotationStartsTheNewPart) {
  TTempFolder folder;
  TkxCSFileDirect writer;
  writer.SetPath(folder.Path() + "r.csl");
  writer.SetMaxSize(1);
  writer.SetMaxParts(2);
  int written = 0;
  while (FileSize(writer.PartName(1)) < 1024)
    writer.Send(3, "filler " + std::to_string(++written) + std::string(100, '-'));
  writer.Send(3, "trigger");
  const auto part1 = ReadCslFile(writer.PartName(1));
  ASSERT_EQ(part1.size(), 1u);
  EXPECT_EQ(part1[0].Get("MsgText"), "trigger");
  EXPECT_EQ(ReadCslFile(writer.PartName(2)).size(), static_cast<size_t>(written));
}

}  // namespace
}  // namespace kx
