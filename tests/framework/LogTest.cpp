// The log contract, the fan-out and the debug-logger chain.
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "framework/FrameworkDebugLogger.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/MultiLog.h"
#include "framework/OVLoggerIntf.h"
#include "framework/ProcessReport.h"
#include "framework/StackTrace.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

TEST(LogContractTest, LevelsMapToKinds) {
  const struct {
    int32_t Level;
    int32_t Kind;
  } cases[] = {{0, 0}, {1, 24}, {3, 26}, {6, 29}, {7, 30}, {100, 30}, {-1, 30}};
  for (const auto& c : cases) EXPECT_EQ(LevelToMessageKind(c.Level), c.Kind) << c.Level;
  int32_t level = -1;
  EXPECT_TRUE(TryLogLevelFromName("creation", level));
  EXPECT_EQ(level, 5);
  EXPECT_FALSE(TryLogLevelFromName("verbose", level));
  EXPECT_EQ(LogMessageKindNames[37], "Exception");
}

TEST(LogContractTest, CategorySwitchesNeedTheExactName) {
  InitLogCategories(
      {"/loghl7", "-LogDBPoolItem=1", "LogHTTPResponseStream", "-LOGHL7SERVERMONITOR"});
  EXPECT_TRUE(LogCategoryEnabled(lcHL7));
  EXPECT_FALSE(LogCategoryEnabled(lcDBPoolItem)) << "text after the name does not count";
  EXPECT_FALSE(LogCategoryEnabled(lcHTTPResponseStream)) << "a prefix is required";
  EXPECT_TRUE(LogCategoryEnabled(lcHL7ServerMonitor));
  InitLogCategories({});
  EXPECT_FALSE(LogCategoryEnabled(lcHL7));
}

class TMultiLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TRecordingLog::Clear();
    FFanOut = TkxInterfacedObject::Create<TMultiLog>();
    FFanOut->AddLogger(TkxInterfacedObject::Create<TRecordingLog>());
    FFanOut->AddLogger(TkxInterfacedObject::Create<TRecordingLog>());
  }
  int Count(const std::string& op) {
    int n = 0;
    for (const TLogEntry& e : TRecordingLog::Snapshot()) n += e.Op == op;
    return n;
  }
  std::shared_ptr<TMultiLog> FFanOut;
};

TEST_F(TMultiLogTest, ForwardsToEveryLoggerAndKeepsItsOwnLevel) {
  FFanOut->Log(3, "m", "d");
  FFanOut->SendText(4, 21, "t");
  EXPECT_EQ(Count("Log"), 2);
  EXPECT_EQ(Count("SendText"), 2);
  FFanOut->SetLogLevel(5);
  EXPECT_EQ(FFanOut->GetLogLevel(), 5) << "the back ends clamp, the fan-out does not";
}

TEST_F(TMultiLogTest, EnterMethodWritesOneExitPerLoggerWhenReleased) {
  {
    IInterfacePtr scope = FFanOut->EnterMethod(nullptr, "Work");
    EXPECT_EQ(Count("SendEnterMethod"), 2);
    EXPECT_EQ(Count("SendExitMethod"), 0);
  }
  EXPECT_EQ(Count("SendExitMethod"), 2);
  auto empty = TkxInterfacedObject::Create<TMultiLog>();
  EXPECT_NE(empty->EnterMethod(nullptr, "x"), nullptr)
      << "an empty fan-out still answers an auto-exit object";
}

TEST_F(TMultiLogTest, ExceptionsCarryOneBackTraceToEveryLogger) {
  const Exception error("boom");
  FFanOut->SendException(&error, "here", false);
  auto entries = TRecordingLog::Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  for (const auto& e : entries) {
    EXPECT_EQ(e.Op, "SendExceptionText");
    EXPECT_EQ(e.Text, "here|boom");
    EXPECT_EQ(e.Details, "") << "no back-trace without the flag";
  }
  TRecordingLog::Clear();
  FFanOut->SendException(&error, "here", true);
  entries = TRecordingLog::Snapshot();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_FALSE(entries[0].Details.empty());
  EXPECT_EQ(entries[0].Details, entries[1].Details) << "the stack is taken once";
}

struct TFanOutCase {
  const char* Op;
  std::function<void(IkxLog&)> Call;
  int32_t Level;
  std::string Text;
  std::string Details;
};

TEST_F(TMultiLogTest, EveryEntryReachesEveryLoggerOnceWithItsArguments) {
  const Exception error("boom");
  TStringList list;
  list.Add("a");
  const std::vector<TFanOutCase> cases = {
      {"MarkBegin", [](IkxLog& l) { l.MarkBegin(); }, 0, "", ""},
      {"MarkEnd", [](IkxLog& l) { l.MarkEnd(); }, 0, "", ""},
      {"SetLogLevel", [](IkxLog& l) { l.SetLogLevel(5); }, 5, "", ""},
      {"LogValue", [](IkxLog& l) { l.LogValue(2, "n", 7); }, 2, "n", "7"},
      {"SendMemoryStatus", [](IkxLog& l) { l.SendMemoryStatus(3); }, 3, "", ""},
      {"Log", [](IkxLog& l) { l.Log(3, "m", "d"); }, 3, "m", "d"},
      {"SendEnterMethod", [](IkxLog& l) { l.SendEnterMethod(nullptr, "Work"); }, 4, ".Work", ""},
      {"SendExitMethod", [](IkxLog& l) { l.SendExitMethod(nullptr, "Work"); }, 4, ".Work", ""},
      {"SetFileName", [](IkxLog& l) { l.SetFileName("f.csl"); }, 0, "f.csl", ""},
      {"LogStrings", [&](IkxLog& l) { l.LogStrings(2, "list", list); }, 2, "list", list.Text()},
      {"SendKind", [](IkxLog& l) { l.SendKind(2, 5, "k"); }, 2, "k", "5"},
      {"LogBoolean", [](IkxLog& l) { l.LogBoolean(2, 0, "b", true); }, 2, "b", "True"},
      {"LogFloat", [](IkxLog& l) { l.LogFloat(2, 0, "f", 1.5); }, 2, "f", ""},
      {"LogInteger", [](IkxLog& l) { l.LogInteger(2, 0, "i", 9); }, 2, "i", "9"},
      {"LogDateTime", [](IkxLog& l) { l.LogDateTime(2, 0, "d", 1.0); }, 2, "d", ""},
      {"SendExceptionText", [&](IkxLog& l) { l.SendExceptionText(&error, "w", "bt"); }, 0, "w|boom",
       "bt"},
      {"SendFmt", [](IkxLog& l) { l.SendFmt(2, 0, "%d items", {TVarRec(7)}); }, 2, "7 items", ""},
      {"SendText", [](IkxLog& l) { l.SendText(2, 21, "t"); }, 2, "t", "21"},
      {"SendStackTrace", [](IkxLog& l) { l.SendStackTrace(2, "s"); }, 2, "s", ""},
      {"SendXml", [](IkxLog& l) { l.SendXml(2, "x", "<a/>"); }, 2, "x", "<a/>"},
  };
  for (const TFanOutCase& c : cases) {
    SCOPED_TRACE(c.Op);
    TRecordingLog::Clear();
    c.Call(*FFanOut);
    const std::vector<TLogEntry> entries = TRecordingLog::Snapshot();
    ASSERT_EQ(entries.size(), 2u);
    for (const TLogEntry& e : entries) {
      EXPECT_EQ(e.Op, c.Op);
      EXPECT_EQ(e.Level, c.Level);
      EXPECT_EQ(e.Text, c.Text);
      EXPECT_EQ(e.Details, c.Details);
    }
  }
  // The options the fan-out keeps for itself.
  EXPECT_EQ(FFanOut->GetFileName(), "f.csl");
  FFanOut->SetDumbTrace(1);
  FFanOut->SetExceptionBacktrace(true);
  EXPECT_EQ(FFanOut->GetDumbTrace(), 1);
  EXPECT_TRUE(FFanOut->GetExceptionBacktrace());
}

// A back end that writes one kind of entry and leaves the rest to the quiet base.
class TOnlyErrorsLog : public TkxInterfacedObject, public TkxLogBase {
 public:
  void Log(int32_t level, const std::string& message, const std::string&) override {
    Written.push_back(std::to_string(level) + " " + message);
  }
  std::vector<std::string> Written;
};

TEST(QuietLogBaseTest, IgnoresWhatABackEndDoesNotWriteAndKeepsItsOptions) {
  auto quiet = TkxInterfacedObject::Create<TOnlyErrorsLog>();
  auto fanOut = TkxInterfacedObject::Create<TMultiLog>();
  fanOut->AddLogger(quiet);
  fanOut->Log(2, "kept", "");
  fanOut->SendText(2, 21, "ignored");
  fanOut->SendXml(2, "x", "<a/>");
  EXPECT_EQ(quiet->Written, std::vector<std::string>{"2 kept"});
  // A back end without exit entries answers none; the fan-out holds nothing for it.
  EXPECT_EQ(quiet->EnterMethod(nullptr, "Work"), nullptr);
  auto scope =
      std::dynamic_pointer_cast<TMultiLogMethodAutoExit>(fanOut->EnterMethod(nullptr, "Work"));
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->Count(), 0u);
  // The options reach the back end through the fan-out and stay set there.
  fanOut->SetLogLevel(6);
  fanOut->SetFileName("quiet.csl");
  fanOut->SetDumbTrace(1);
  fanOut->SetExceptionBacktrace(true);
  EXPECT_EQ(quiet->GetLogLevel(), 6);
  EXPECT_EQ(quiet->GetFileName(), "quiet.csl");
  EXPECT_EQ(quiet->GetDumbTrace(), 1);
  EXPECT_TRUE(quiet->GetExceptionBacktrace());
}

// A logger that records the operations that reach it through the chain.
class TChainProbe : public TOVLoggerStub {
 public:
  std::vector<std::string> Calls;
  void SendMsg(const std::string& text) override { Calls.push_back("SendMsg " + text); }
  void SendBoolean(const std::string& name, bool) override {
    Calls.push_back("SendBoolean " + name);
  }
  void SendDateTimeKind(int32_t, const std::string& name, double) override {
    Calls.push_back("SendDateTimeKind " + name);
  }
};

using TDebugLoggerTest = TFrameworkFixture;

TEST_F(TDebugLoggerTest, WritesToTheFrameworkLogAndForwardsToThePreviousLogger) {
  StartDefaultFramework();
  auto probe = std::make_shared<TChainProbe>();
  auto logger = std::make_shared<TOVFrameworkDebugLogger>(probe);
  TRecordingLog::Clear();
  logger->SendBoolean("ready", true);
  logger->SendMsg("hello");
  logger->SendDateTimeKind(0, "when", 45000.5);
  bool found = false;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    found = found || (e.Op == "Log" && e.Level == 4 && e.Text == "ready" && e.Details == "-1");
  EXPECT_TRUE(found);
  EXPECT_EQ(probe->Calls, (std::vector<std::string>{"SendBoolean ready", "SendMsg hello",
                                                    "SendDateTimeKind when"}));
  StopDefaultFramework();
  EXPECT_THROW(logger->SendMsg("late"), EFrameworkShutdown);
}

TEST(OVLoggerTest, SetOVLoggerSwapsAndSectionTimerReports) {
  auto probe = std::make_shared<TChainProbe>();
  IOVLoggerPtr previous = SetOVLogger(probe);
  {
    IInterfacePtr timer = OVLoggerSectionTimer("load");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(probe->Calls.size(), 1u);
  const std::string& line = probe->Calls[0];
  EXPECT_EQ(line.rfind("SendMsg load took 0.0", 0), 0u) << line;
  EXPECT_EQ(line.substr(line.size() - 5), " secs");
  EXPECT_EQ(line.size(), std::string("SendMsg load took 0.020000 secs").size()) << "six decimals";
  EXPECT_EQ(SetOVLogger(nullptr), probe);
  EXPECT_NE(std::dynamic_pointer_cast<TOVLoggerStub>(GetOVLogger()), nullptr);
  SetOVLogger(previous);
}

TEST(StackTraceTest, SnapshotCapturesAndRenders) {
  auto snapshot = TkxInterfacedObject::Create<TCallStackSnapshot>(8, 0);
  EXPECT_EQ(snapshot->AsText(), "");
  snapshot->Capture();
  EXPECT_EQ(snapshot->Addresses().size(), 9u);
  EXPECT_NE(snapshot->Addresses()[0], nullptr);
  EXPECT_FALSE(snapshot->AsText().empty());
  snapshot->Clear();
  EXPECT_EQ(snapshot->AsText(), "");
  EXPECT_FALSE(CallStackText(0).empty());
}

using TProcessReportTest = TFrameworkFixture;

TEST_F(TProcessReportTest, SignalFromTheSameProgramWritesAPrivateReport) {
  SetArguments({"-target=" + FFolder + "x.ini"});
  StartProcessReporter();
  ASSERT_TRUE(SignalProcessReport(::getpid()));
  std::string report;
  WaitUntil([&] {
    for (const auto& entry : std::filesystem::directory_iterator(FFolder))
      if (entry.path().filename().string().rfind(
              "signalprocessreport_pid=" + std::to_string(::getpid()) + "-", 0) == 0)
        report = entry.path().string();
    return !report.empty();
  });
  StopProcessReporter();
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(FileMode(report), 0600);
  EXPECT_NE(ReadFileToString(report).find("thread "), std::string::npos);
  // Processes that do not run this program are never signalled.
  EXPECT_FALSE(SignalProcessReport(1));
  EXPECT_FALSE(SignalProcessReport(0));
}

// The report goes to the main folder's report place (its LOG folder), the
// main folder named by target= in any of its spellings.
TEST_F(TProcessReportTest, TheReportIsWrittenIntoTheMainFoldersLogFolder) {
  ForceDirectories(FFolder + "main/LOG");
  ForceDirectories(FFolder + "other");
  for (const std::string& argument :
       {"target=" + FFolder + "main/kestrin.ini", "t=" + FFolder + "main/kestrin.ini",
        "/target=" + FFolder + "main/kestrin.ini"}) {
    const std::string program = ProgramFileName();
    const char* argv[] = {program.c_str(), argument.c_str()};
    SetCommandLine(2, argv);
    const std::string report = WriteProcessReport();
    EXPECT_EQ(ExtractFilePath(report), FFolder + "main/LOG/") << argument;
    EXPECT_TRUE(FileExists(report)) << argument;
    DeleteFile(report);
  }
  // Without a LOG folder: the main folder itself.
  const std::string program = ProgramFileName();
  const std::string argument = "target=" + FFolder + "other/kestrin.ini";
  const char* argv[] = {program.c_str(), argument.c_str()};
  SetCommandLine(2, argv);
  EXPECT_EQ(ExtractFilePath(WriteProcessReport()), FFolder + "other/");
}

}  // namespace
}  // namespace kx::test
