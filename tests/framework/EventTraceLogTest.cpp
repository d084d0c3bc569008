// The event-tracing log: which entries pass the administrator's maximum
// level, and how each becomes one journal entry with its event id, level and
// data items, ending with the installation's identifier.
#include <gtest/gtest.h>

#include "framework/EventTraceLog.h"
#include "framework/ServerFramework.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "support/Journal.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

constexpr TGUID Instance = TGUID::Parse("{0B5C1D2E-3F40-4A51-8B62-7C93D4E5F601}");

class TEventTraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAppClusterID(Instance);
    SetEventJournalSocket(FFolder.File("journal.socket"));
    SetEventLogSettingsFile(FFolder.File("eventlog.ini"));
    FJournal = std::make_unique<TTestJournal>(FFolder.File("journal.socket"));
    FLog = TkxInterfacedObject::Create<TkxWinEventLogFramework>();
  }
  void TearDown() override {
    SetEventJournalSocket(DefaultJournalSocket);
    SetEventLogSettingsFile(DefaultEventLogSettingsFile);
  }
  void Settings(const std::string& text) {
    WriteStringToFileAtomic(FFolder.File("eventlog.ini"), "[MaxLogLevel]\n" + text);
  }
  TTempFolder FFolder;
  std::unique_ptr<TTestJournal> FJournal;
  std::shared_ptr<TkxWinEventLogFramework> FLog;
};

TEST_F(TEventTraceLogTest, WithoutSettingsOnlyErrorsAndMoreImportantEntriesAreWritten) {
  EXPECT_FALSE(FLog->IsRegistered()) << "connected only by the first event";
  FLog->SetLogLevel(llDebug);
  EXPECT_EQ(FLog->GetLogLevel(), llError);
  FLog->Log(llInfo, "routine", "");
  FLog->SendEnterMethod(nullptr, "Quiet");
  EXPECT_TRUE(FJournal->Quiet());
  FLog->Log(llError, "disk full", "/var/lib/kestrin");
  auto entry = FJournal->Next();
  ASSERT_TRUE(entry);
  EXPECT_TRUE(FLog->IsRegistered());
  const std::map<std::string, std::string> expected{
      {"KX_PROVIDER", "{E596115A-FADE-494A-A1D3-E86CC89713A1}"},
      {"KX_EVENT_ID", "3"},
      {"KX_EVENT_LEVEL", "18"},
      {"KX_EVENT_CHANNEL", "17"},
      {"KX_EVENT_VERSION", "0"},
      {"KX_EVENT_OPCODE", "0"},
      {"KX_EVENT_TASK", "0"},
      {"KX_EVENT_KEYWORD", "4000000000000000"},
      {"KX_TEXT", "disk full"},
      {"KX_DETAILS", "/var/lib/kestrin"},
      {"MESSAGE", "disk full | /var/lib/kestrin"},
      {"PRIORITY", "3"},
      {"SYSLOG_IDENTIFIER", "kestrintray"}};
  for (const auto& [name, value] : expected) EXPECT_EQ(FieldValue(*entry, name), value) << name;
  EXPECT_EQ(entry->back(), std::make_pair(std::string("KX_INSTANCE"), GUIDToString(Instance)));
}

TEST_F(TEventTraceLogTest, TheAdministratorsSettingsBoundTheLevel) {
  const std::string own = GUIDToString(Instance);
  struct TCase {
    std::string Settings;
    int32_t Configured;
    int32_t Expected;
  };
  const TCase cases[] = {
      {"Default=debug\n", llDetails, llDebug},
      {"Default=debug\n", llInfo, llInfo},
      {own + "=Details\nDefault=debug\n", llDetails, llDetails},
      {own + "=loud\nDefault=Info\n", llDetails, llInfo},
      {"{00000000-0000-0000-0000-000000000001}=Details\n", llDetails, llError},
      {"Default=None\n", llError, llNone},
  };
  for (const TCase& c : cases) {
    Settings(c.Settings);
    FLog->SetLogLevel(c.Configured);
    EXPECT_EQ(FLog->GetLogLevel(), c.Expected) << c.Settings;
  }
}

TEST_F(TEventTraceLogTest, EachOperationWritesItsEventWithItsItems) {
  Settings("Default=Details\n");
  FLog->SetLogLevel(llDetails);
  TStringList lines;
  lines.Add("first line");
  lines.Add("second line");
  struct TCase {
    const char* Operation;
    std::function<void()> Call;
    std::string EventId, Level;
    std::map<std::string, std::string> Items;
  };
  const std::vector<TCase> cases = {
      {"LogValue",
       [&] { FLog->LogValue(llInfo, "queued", 42); },
       "1",
       "19",
       {{"KX_NAME", "queued"}, {"KX_VALUE", "42"}}},
      {"LogStrings",
       [&] { FLog->LogStrings(llInfo, "lines", lines); },
       "7",
       "19",
       {{"KX_NAME", "lines"}, {"KX_TEXT", "first line\r\nsecond line\r\n"}}},
      {"SendKind",
       [&] { FLog->SendKind(llDetails, lmkWarning, "careful"); },
       "8",
       "22",
       {{"KX_KIND", "1"}, {"KX_TEXT", "careful"}}},
      {"LogBoolean",
       [&] { FLog->LogBoolean(llInfo, lmkInfo, "ready", true); },
       "9",
       "19",
       {{"KX_NAME", "ready"}, {"KX_VALUE", "-1"}}},
      {"LogInteger",
       [&] { FLog->LogInteger(llInfo, lmkInfo, "count", -3); },
       "12",
       "19",
       {{"KX_NAME", "count"}, {"KX_VALUE", "-3"}}},
      {"LogDateTime",
       [&] {
         FLog->LogDateTime(llInfo, lmkInfo, "when", EncodeDateTime(2024, 2, 29, 13, 5, 9, 7));
       },
       "13",
       "19",
       {{"KX_VALUE", "2024-02-29 13:05:09.007"}}},
      {"SendFmt",
       [&] {
         FLog->SendFmt(llInfo, lmkNote, "%d messages from %s", {3, "LAB"});
       },
       "14",
       "19",
       {{"KX_KIND", "8"}, {"KX_TEXT", "3 messages from LAB"}}},
      {"SendXml",
       [&] { FLog->SendXml(llInfo, "doc", "<a/>"); },
       "17",
       "19",
       {{"KX_NAME", "doc"}, {"KX_XML", "<a/>"}}},
      {"MarkBegin", [&] { FLog->MarkBegin(); }, "18", "16", {}},
      {"MarkEnd", [&] { FLog->MarkEnd(); }, "19", "16", {}},
  };
  for (const TCase& c : cases) {
    c.Call();
    auto entry = FJournal->Next();
    ASSERT_TRUE(entry) << c.Operation;
    EXPECT_EQ(FieldValue(*entry, "KX_EVENT_ID"), c.EventId) << c.Operation;
    EXPECT_EQ(FieldValue(*entry, "KX_EVENT_LEVEL"), c.Level) << c.Operation;
    for (const auto& [name, value] : c.Items)
      EXPECT_EQ(FieldValue(*entry, name), value) << c.Operation;
    EXPECT_EQ(entry->back().first, "KX_INSTANCE") << c.Operation;
  }
}

TEST_F(TEventTraceLogTest, MethodEntriesNeedDebugAndExceptionsNeedError) {
  Settings("Default=Debug\n");
  FLog->SetLogLevel(llDebug);
  {
    IInterfacePtr exit = FLog->EnterMethod(nullptr, "Route");
    ASSERT_TRUE(exit);
    auto enter = FJournal->Next();
    ASSERT_TRUE(enter);
    EXPECT_EQ(FieldValue(*enter, "KX_EVENT_ID"), "4");
    EXPECT_EQ(FieldValue(*enter, "KX_METHOD"), "Route");
    EXPECT_EQ(FieldValue(*enter, "KX_OBJECT"), "0");
  }
  auto leave = FJournal->Next();
  ASSERT_TRUE(leave);
  EXPECT_EQ(FieldValue(*leave, "KX_EVENT_ID"), "5");

  const EConvertError error("'x' is not a valid integer value");
  FLog->SendException(&error, "TRouter.Parse", true);
  auto entry = FJournal->Next();
  ASSERT_TRUE(entry);
  EXPECT_EQ(FieldValue(*entry, "KX_EVENT_ID"), "6");
  EXPECT_EQ(FieldValue(*entry, "KX_EVENT_LEVEL"), "18");
  EXPECT_EQ(FieldValue(*entry, "KX_EXCEPTION_CLASS"), "EConvertError");
  EXPECT_EQ(FieldValue(*entry, "KX_EXCEPTION_MESSAGE"), "'x' is not a valid integer value");
  EXPECT_EQ(FieldValue(*entry, "KX_WHERE"), "TRouter.Parse");
  EXPECT_FALSE(FieldValue(*entry, "KX_BACKTRACE").empty());

  Settings("Default=Security\n");
  FLog->SetLogLevel(llDetails);
  EXPECT_EQ(FLog->EnterMethod(nullptr, "Route"), nullptr);
  FLog->SendException(&error, "TRouter.Parse", false);
  EXPECT_TRUE(FJournal->Quiet());
}

TEST_F(TEventTraceLogTest, WithoutAJournalTheLogStillAnswersAndConnectsOnceOneAppears) {
  SetEventJournalSocket(FFolder.File("later.socket"));
  auto log = TkxInterfacedObject::Create<TkxWinEventLogFramework>();
  log->Log(llError, "no journal yet", "");
  EXPECT_FALSE(log->IsRegistered());
  TTestJournal later(FFolder.File("later.socket"));
  log->Log(llError, "journal now", "");
  auto entry = later.Next();
  ASSERT_TRUE(entry);
  EXPECT_EQ(FieldValue(*entry, "KX_TEXT"), "journal now");
  EXPECT_TRUE(log->IsRegistered());
}

}  // namespace
}  // namespace kx::test
