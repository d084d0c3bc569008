// The prompt: everything that would open a window of its own (modal choosers,
// message boxes, help pages) goes through one injectable interface, so that
// nothing blocks a server that has no user interface. The user interface
// installs its own prompt; the default one answers as a server without a user
// would: a chooser is cancelled, a message goes to the framework log.
//
// Thread safety: the current prompt is swapped and read under a lock; the
// prompts themselves run on the thread that asks (the user interface's main
// thread in a program with windows).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Interface.h"

namespace kx {

class Tnewpopup;

enum TModalResult : int32_t { mrNone = 0, mrOK = 1, mrCancel = 2 };

class IkxPrompt : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5C0E3F4B-7B3A-4B8E-9D7E-2E6A7F0C1D21}");
  // Shows the selection form modally and answers its modal result; the form
  // keeps the chosen entry.
  virtual TModalResult ShowSelection(Tnewpopup& form) = 0;
  // Shows an HTML page modally.
  virtual void ShowHelpPage(const std::string& html) = 0;
  // A message box.
  virtual void ShowMessage(const std::string& text) = 0;
  // The width in pixels of a text in the forms' font.
  virtual int32_t TextWidth(const std::string& text) = 0;
};
using IkxPromptPtr = std::shared_ptr<IkxPrompt>;

// The current prompt (the headless one until another is installed).
IkxPromptPtr GetPrompt();
// Installs prompt (the headless one when empty); answers the previous one.
IkxPromptPtr SetPrompt(IkxPromptPtr prompt);

// The prompt of a program without a user interface.
class THeadlessPrompt : public IkxPrompt {
 public:
  // Average character width of the forms' default font.
  static constexpr int32_t CharacterWidth = 7;
  TModalResult ShowSelection(Tnewpopup& form) override;
  void ShowHelpPage(const std::string& html) override;
  // Writes the text to the framework log (level 2) when the framework runs,
  // else to standard error.
  void ShowMessage(const std::string& text) override;
  int32_t TextWidth(const std::string& text) override;
};

}  // namespace kx
