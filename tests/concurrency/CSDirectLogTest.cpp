#include "framework/CSDirectLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "ConcurrencyTestSupport.h"
#include "CslReader.h"
#include "core/errors/Exceptions.h"
#include "framework/CodeSite.h"
#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/KernelObjects.h"
#include "platform/StringList.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace kx {
namespace {

using test::WaitUntil;
using testing::kWaitMs;
using testing::ReadCslFile;
using testing::TCslRecord;

// A file log with its settings chosen by the test instead of the program folder.
class TTestCSLog : public TkxCSLog {
 public:
  TTestCSLog(std::string fileName, int32_t level)
      : FTestFileName(std::move(fileName)), FTestLevel(level) {}

 protected:
  void LoadSettings() override {
    FFileName = FTestFileName;
    FLogLevel = FTestLevel;
    FMaxParts = 1;
    FMaxSize = 0;
  }

 private:
  std::string FTestFileName;
  int32_t FTestLevel;
};

class FileLog : public ::testing::Test {
 protected:
  std::shared_ptr<TTestCSLog> NewLog(int32_t level, const std::string& name = "test.csl") {
    return TkxInterfacedObject::Create<TTestCSLog>(FFolder + name, level);
  }
  // The records once the file holds `count` of them (the writer thread writes them).
  std::vector<TCslRecord> RecordsWhen(size_t count, const std::string& name = "test.csl") {
    std::vector<TCslRecord> records;
    WaitUntil(
        [&] {
          try {
            records = ReadCslFile(FFolder + name);
          } catch (const std::exception&) {
            return false;  // a record being written
          }
          return records.size() >= count;
        },
        kWaitMs);
    return records;
  }

  test::TTempFolder FTemp;
  const std::string FFolder = FTemp.Path();
};

TEST_F(FileLog, AnEntryAtTheLevelIsWrittenAfterTheStartSeparator) {
  auto log = NewLog(3);
  const double before = Now();
  log->Log(3, "m", "d");
  const auto records = RecordsWhen(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].Get("MsgType"), "11") << "each start begins with a separator";
  const TCslRecord& r = records[1];
  EXPECT_EQ(r.Keys(),
            (std::vector<std::string>{"MsgType", "MsgContent", "MsgText", "TimeStamp", "ProcessID",
                                      "ThreadName", "AppName", "ComputerName"}));
  EXPECT_EQ(r.Get("MsgType"), "26");
  EXPECT_EQ(r.Get("MsgContent"), "7");
  EXPECT_EQ(r.Get("MsgText"), "m = 'd'");
  EXPECT_EQ(r.Get("ProcessID"), std::to_string(getpid()));
  EXPECT_EQ(r.Get("ThreadName"), std::to_string(GetCurrentThreadId()));
  EXPECT_EQ(r.Get("AppName"), ChangeFileExt(ExtractFileName(ProgramFileName()), ""));
  const std::string stamp = r.Get("TimeStamp");
  const int32_t day = std::stoi(stamp.substr(0, stamp.find('.')));
  EXPECT_EQ(day, codesite::TimeStampDate(before)) << stamp;
}

TEST_F(FileLog, EntriesAboveTheLevelAreNotWrittenButExceptionsAlwaysAre) {
  auto log = NewLog(0);
  log->Log(3, "dropped", "d");
  log->LogValue(1, "dropped", 1);
  log->SendEnterMethod(TLogObject(log.get()), "dropped");
  EXPECT_EQ(log->EnterMethod(TLogObject(log.get()), "dropped"), nullptr);
  const EConvertError error("first line\r\nsecond line");
  log->SendException(&error, "TUnit.Method", false);
  log->SendExceptionText(nullptr, "Nowhere", "");
  const auto records = RecordsWhen(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].Get("MsgType"), "37");
  EXPECT_EQ(records[1].Get("MsgText"),
            "Exception = 'TUnit.Method:EConvertError:first line\r\nsecond line'");
  EXPECT_EQ(records[2].Get("MsgText"), "Exception = 'Nowhere:Nil Exception'");
}

TEST_F(FileLog, EveryOperationWritesItsRecordKind) {
  auto log = NewLog(6);
  log->LogValue(2, "count", 7);
  log->LogBoolean(3, 1, "flag", true);
  log->LogInteger(3, 8, "n", -3);
  log->SendKind(3, 23, "reminder");
  log->SendText(3, 23, "reminder");
  log->SendXml(3, "doc", "<a b=\"1\"/>");
  log->SendFmt(3, 0, "%s has %d", {TVarRec("list"), TVarRec(2)});
  TStringList lines;
  lines.Add("one");
  lines.Add("two");
  log->LogStrings(5, "lines", lines);
  {
    IInterfacePtr exit = log->EnterMethod(TLogObject(log.get()), "Run");
    ASSERT_NE(exit, nullptr);
  }
  log->SendStackTrace(4, "here");
  const auto records = RecordsWhen(12);
  ASSERT_EQ(records.size(), 12u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"25", "count = 7"},     {"1", "flag = True"},
      {"8", "n = -3"},         {"23", "reminder"},
      {"23", "reminder"},      {"0", "doc"},
      {"0", "list has 2"},     {"28", "lines = 'one\r\ntwo\r\n'"},
      {"9", "TTestCSLog:Run"}, {"10", "TTestCSLog:Run"}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i + 1].Get("MsgType"), expected[i].first) << i;
    EXPECT_EQ(records[i + 1].Get("MsgText"), expected[i].second) << i;
  }
  EXPECT_EQ(records[6].Get("MsgContent"), "35");
  EXPECT_EQ(records[6].Get("TypeName"), "Xml Data");
  EXPECT_EQ(records[6].Get("Details"), "<a b=\"1\"/>");
  EXPECT_EQ(records[11].Get("MsgType"), "36");
  EXPECT_TRUE(records[11].Get("MsgText").starts_with("here = '")) << records[11].Get("MsgText");
}

// Many threads log at once: every record is in the file exactly once, each
// with the identifier of the thread that logged it, and each thread's records
// in the order it queued them.
TEST_F(FileLog, StressManyThreadsEveryRecordOnceInQueueOrder) {
  auto log = NewLog(3);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 400;
  std::vector<uint32_t> ids(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      ids[t] = GetCurrentThreadId();
      for (int n = 0; n < kPerThread; ++n) log->Log(3, "t" + std::to_string(t), std::to_string(n));
    });
  }
  for (auto& thread : threads) thread.join();
  const auto records = RecordsWhen(1 + kThreads * kPerThread);
  ASSERT_EQ(records.size(), static_cast<size_t>(1 + kThreads * kPerThread));
  std::vector<int> next(kThreads, 0);
  for (size_t i = 1; i < records.size(); ++i) {
    const std::string text = records[i].Get("MsgText");  // "t<thread> = '<n>'"
    const int t = std::stoi(text.substr(1, text.find(' ') - 1));
    const int n = std::stoi(text.substr(text.find('\'') + 1));
    ASSERT_EQ(n, next[t]++) << "thread " << t;
    ASSERT_EQ(records[i].Get("ThreadName"), std::to_string(ids[t]));
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kPerThread);
}

TEST_F(FileLog, TheFileIsClosedAfterASecondWithoutEntriesAndReopenedForTheNext) {
  auto log = NewLog(3);
  log->Log(2, "first", "");
  RecordsWhen(2);
  EXPECT_TRUE(WaitUntil([&] { return test::OpenDescriptorCount(FFolder + "test.csl") == 0; }, 5000))
      << "closed after the idle second";
  log->Log(2, "second", "");
  EXPECT_EQ(RecordsWhen(3).size(), 3u);
}

TEST_F(FileLog, TwoLogsOfOneThreadStopIndependently) {
  auto first = NewLog(3, "a.csl");
  auto second = NewLog(3, "b.csl");  // shares the stop event named after this thread
  first.reset();
  second->Log(2, "still running", "");
  EXPECT_EQ(RecordsWhen(2, "b.csl").size(), 2u);
  second.reset();
}

TEST_F(FileLog, AMissingFolderIsCreatedAtStart) {
  auto log = TkxInterfacedObject::Create<TTestCSLog>(FFolder + "deeper/LOG/x.csl", 3);
  log->Log(2, "m", "");
  EXPECT_EQ(RecordsWhen(2, "deeper/LOG/x.csl").size(), 2u);
}

}  // namespace
}  // namespace kx
