// Administrator messages without a mail sender: they reach the framework log.
#include <gtest/gtest.h>

#include "connection/EMailManager.h"
#include "framework/FrameworkTestSupport.h"

namespace kx::test {
namespace {

using TEMailManagerTest = TFrameworkFixture;

TEST_F(TEMailManagerTest, WithoutASenderAdminMessagesGoToTheLog) {
  StartDefaultFramework();
  TStringList attachments;
  attachments.Add("/var/log/a.txt");
  GetEMailManager()->SendAdminMessage("the body", "more", &attachments, "");
  GetEMailManager()->SendAdminMessage("second", "", nullptr, "Upgrade problems");
  std::vector<TLogEntry> entries;
  for (const TLogEntry& e : TRecordingLog::Snapshot())
    if (e.Op == "Log") entries.push_back(e);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Level, llError);
  EXPECT_EQ(entries[0].Text, "Admin Message: " + ProgramFileName());
  EXPECT_EQ(entries[0].Details, "the body\r\nmore\r\nAttachments: /var/log/a.txt");
  EXPECT_EQ(entries[1].Text, "Upgrade problems");
}

}  // namespace
}  // namespace kx::test
