#include <cstdio>
#include <mutex>

#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "framework/PromptIntf.h"
#include "framework/UIServices.h"
#include "platform/Encoding.h"

namespace kx {

namespace {

struct TPromptState {
  std::mutex Lock;
  IkxPromptPtr Current = std::make_shared<THeadlessPrompt>();
};

TPromptState& PromptState() {
  static TPromptState state;
  return state;
}

}  // namespace

IkxPromptPtr GetPrompt() {
  std::lock_guard guard(PromptState().Lock);
  return PromptState().Current;
}

IkxPromptPtr SetPrompt(IkxPromptPtr prompt) {
  if (!prompt) prompt = std::make_shared<THeadlessPrompt>();
  std::lock_guard guard(PromptState().Lock);
  std::swap(prompt, PromptState().Current);
  return prompt;
}

TModalResult THeadlessPrompt::ShowSelection(Tnewpopup& form) {
  // Nobody is there to choose.
  form.ActCancel();
  return form.ModalResult();
}

void THeadlessPrompt::ShowHelpPage(const std::string&) {}

void THeadlessPrompt::ShowMessage(const std::string& text) {
  if (DefaultFrameworkRunning()) {
    try {
      GetFramework()->Log()->Log(llError, text, std::string());
      return;
    } catch (const std::exception&) {
    }
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

int32_t THeadlessPrompt::TextWidth(const std::string& text) {
  return static_cast<int32_t>(Utf8CharacterCount(text)) * CharacterWidth;
}

}  // namespace kx
