// The counted registration of the standard models.
#include <gtest/gtest.h>

#include "decisionsupport/StandardModels.h"
#include "framework/PromptIntf.h"

namespace kx::test {
namespace {

class TMessagePrompt : public THeadlessPrompt {
 public:
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  std::vector<std::string> Messages;
};

TEST(StandardModelsTest, OnlyTheFirstRegistrationAndTheLastUnregistrationAct) {
  std::vector<std::string> calls;
  AddStandardModelPackage(
      {"gello", [&] { calls.push_back("+gello"); }, [&] { calls.push_back("-gello"); }});
  AddStandardModelPackage(
      {"vmr", [&] { calls.push_back("+vmr"); }, [&] { calls.push_back("-vmr"); }});
  auto prompt = std::make_shared<TMessagePrompt>();
  IkxPromptPtr previous = SetPrompt(prompt);

  RegisterStandardModels();
  RegisterStandardModels();
  EXPECT_EQ(StandardModelsRegistrationCount(), 2);
  UnregisterStandardModels();
  EXPECT_EQ(calls, (std::vector<std::string>{"+gello", "+vmr"}));
  UnregisterStandardModels();
  EXPECT_EQ(calls, (std::vector<std::string>{"+gello", "+vmr", "-vmr", "-gello"}));
  EXPECT_TRUE(prompt->Messages.empty());

  UnregisterStandardModels();
  EXPECT_EQ(StandardModelsRegistrationCount(), 0);
  ASSERT_EQ(prompt->Messages.size(), 1u);
  EXPECT_NE(
      prompt->Messages[0].find("application has called UnregisterStandardModels too many times."),
      std::string::npos);
  EXPECT_EQ(calls.size(), 4u);
  SetPrompt(previous);
}

}  // namespace
}  // namespace kx::test
