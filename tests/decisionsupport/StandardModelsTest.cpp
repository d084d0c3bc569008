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

// The package list and the prompt are process-wide: a test takes back what it
// put there, also when an assertion ends it early.
class TScopedPackage {
 public:
  explicit TScopedPackage(TStandardModelPackage package) : FName(package.Name) {
    AddStandardModelPackage(std::move(package));
  }
  ~TScopedPackage() { RemoveStandardModelPackage(FName); }
  TScopedPackage(const TScopedPackage&) = delete;
  TScopedPackage& operator=(const TScopedPackage&) = delete;

 private:
  std::string FName;
};

class TScopedPrompt {
 public:
  explicit TScopedPrompt(IkxPromptPtr prompt) : FPrevious(SetPrompt(std::move(prompt))) {}
  ~TScopedPrompt() { SetPrompt(FPrevious); }
  TScopedPrompt(const TScopedPrompt&) = delete;
  TScopedPrompt& operator=(const TScopedPrompt&) = delete;

 private:
  IkxPromptPtr FPrevious;
};

TEST(StandardModelsTest, OnlyTheFirstRegistrationAndTheLastUnregistrationAct) {
  std::vector<std::string> calls;
  TScopedPackage gello(
      {"gello", [&] { calls.push_back("+gello"); }, [&] { calls.push_back("-gello"); }});
  TScopedPackage vmr({"vmr", [&] { calls.push_back("+vmr"); }, [&] { calls.push_back("-vmr"); }});
  auto prompt = std::make_shared<TMessagePrompt>();
  TScopedPrompt usePrompt(prompt);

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
}

TEST(StandardModelsTest, ARemovedPackageIsNoLongerRegistered) {
  std::vector<std::string> calls;
  TScopedPackage kept({"kept", [&] { calls.push_back("+kept"); }, nullptr});
  {
    TScopedPackage removed({"removed", [&] { calls.push_back("+removed"); }, nullptr});
  }
  RegisterStandardModels();
  UnregisterStandardModels();
  EXPECT_EQ(calls, (std::vector<std::string>{"+kept"}));
}

}  // namespace
}  // namespace kx::test
