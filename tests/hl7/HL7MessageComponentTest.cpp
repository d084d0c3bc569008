#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "hl7/HL7MessageComponent.h"
#include "platform/Streams.h"

namespace kx {
namespace {

const std::string First = "MSH|^~\\&|A|B|||20240316||ADT^A08|1|P|2.3.1\rPID|1||111\r";
const std::string Second = "MSH|^~\\&|A|B|||20240316||ADT^A08|2|P|2.3.1\rPID|1||222\r";

std::string WriteTempFile(const std::string& name, const std::string& bytes) {
  const auto path = std::filesystem::path(::testing::TempDir()) / name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

TEST(HL7MessageComponent, ReleaseWhenOnlyTheComponentHoldsTheMessage) {
  THL7Message component;
  component.SetHL7MessageString(First);
  const THL7_Message* bound = component.BoundMessage().get();
  component.ReleaseMessage();
  EXPECT_EQ(component.BoundMessage().get(), bound);
  EXPECT_EQ(component.GetSegmentCount(), 0);
}

TEST(HL7MessageComponent, ReleaseLeavesASharedMessageToItsOtherHolder) {
  THL7Message component;
  int notifications = 0;
  component.SetOnNewMessages([&](TObject*, THL7ChangeType) { ++notifications; });
  component.SetHL7MessageString(First);
  EXPECT_EQ(notifications, 1);
  IHL7MessagePtr other = component.BoundMessage();
  component.ReleaseMessage();
  EXPECT_NE(component.BoundMessage().get(), dynamic_cast<THL7_Message*>(other.get()));
  EXPECT_EQ(component.GetSegmentCount(), 0);
  EXPECT_EQ(other->GetHL7MessageString(), First);
  // The other holder no longer reaches the component's handler; the new message does.
  other->SetHL7MessageString(Second);
  EXPECT_EQ(notifications, 1);
  component.SetHL7MessageString(Second);
  EXPECT_EQ(notifications, 2);
}

TEST(HL7MessageComponent, LoadingNeverOverwritesAMessageAnotherHolderUses) {
  const std::string file = WriteTempFile("component-load.hl7", Second);
  THL7Message component;
  component.SetHL7MessageString(First);
  const THL7_Message* alone = component.BoundMessage().get();

  // One other holder: the component takes a fresh message before loading.
  IHL7MessagePtr other = component.BoundMessage();
  component.LoadFromFile(file);
  EXPECT_EQ(other->GetHL7MessageString(), First);
  EXPECT_EQ(component.HL7MessageString(), Second);
  other.reset();

  // Nobody else: the bound message itself is loaded.
  const THL7_Message* current = component.BoundMessage().get();
  EXPECT_NE(current, alone);
  TStringStream stream;
  stream.WriteBuffer(First);
  stream.SetPosition(0);
  component.LoadFromStream(stream);
  EXPECT_EQ(component.BoundMessage().get(), current);
  EXPECT_EQ(component.HL7MessageString(), First);
}

TEST(HL7MessageComponent, NewMessagesTakeTheComponentsSettings) {
  THL7Message component;
  component.SetWordWrap(true);
  component.SetRawMode(true);
  IHL7MessagePtr other = component.BoundMessage();
  component.ReleaseMessage();
  EXPECT_TRUE(component.BoundMessage()->WordWrap());
  EXPECT_TRUE(component.BoundMessage()->Raw());
  // After a replacement the component answers with the new message.
  auto shared = std::make_shared<THL7Message>();
  auto first = Supports<IHL7Message>(shared);
  ASSERT_NE(first, nullptr);
  shared->ReleaseMessage();
  auto second = Supports<IHL7Message>(shared);
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(second.get(), static_cast<IHL7Message*>(shared->BoundMessage().get()));
  EXPECT_NE(Supports<IHL7MessageSegments>(shared), nullptr);
}

TEST(HL7MessageComponent, DelimitersAndCursorReachTheBoundMessage) {
  THL7Message component;
  component.SetHL7MessageString("MSH|^~\\&|A\rNTE|1||x#y\\T\\z\r");
  component.SetSubComponent_Sep("#");
  EXPECT_EQ(component.BoundMessage()->SubComponent_Sep(), "#");
  component.SetSegmentIndex(1);
  component.SetHL7Field(3);
  std::string value;
  component.GetValue(value);
  // The next decode uses the new separator.
  EXPECT_EQ(value, "x#y#z");
  EXPECT_EQ(component.HL7Field(), 3);
  std::string name;
  component.GetSegmentName(1, name);
  EXPECT_EQ(name, "NTE");
  std::string text;
  component.GetSegmentText(1, text);
  EXPECT_EQ(text, "NTE|1||x#y\\T\\z");
}

TEST(HL7MessageComponent, ToRawStringAndSaving) {
  std::string bytes;
  THL7Message::ToRawString(First + "PID|1|||", nullptr, bytes);
  EXPECT_EQ(bytes, First + "PID|1\r");
  THL7Message component;
  component.SetHL7MessageString(First);
  const std::string file =
      (std::filesystem::path(::testing::TempDir()) / "component-save.hl7").string();
  component.SaveToFile(file);
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), First);
  EXPECT_FALSE(std::filesystem::exists(file + ".part"));
}

}  // namespace
}  // namespace kx
