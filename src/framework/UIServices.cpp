#include "framework/UIServices.h"

#include <algorithm>

#include "core/object/Registrar.h"
#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "platform/Encoding.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

class EHelpTopic : public Exception {
  using Exception::Exception;
};

}  // namespace

// ---------------------------------------------------------------------------
// Tnewpopup

void Tnewpopup::SetItemIndex(int32_t index) {
  FItemIndex = index >= 0 && index < FItems.Count() ? index : -1;
}

void Tnewpopup::ActOK() {
  if (OKEnabled()) FModalResult = mrOK;
}

void Tnewpopup::ActCancel() {
  FModalResult = mrCancel;
}

void Tnewpopup::KeyDown(int32_t key) {
  if (key == KeyEnter) {
    if (OKEnabled()) ActOK();
  } else if (key == KeyEscape) {
    ActCancel();
  }
}

// ---------------------------------------------------------------------------
// TkxPopup2

int32_t TkxPopup2::SelectFromTStrings(const TStrings* items, const std::string& caption,
                                      int32_t index) {
  if (!items || items->Count() == 0) return -1;
  IkxPromptPtr prompt = GetPrompt();
  Tnewpopup form;
  int longest = 0;
  for (int i = 1; i < items->Count(); ++i)
    if (Utf8CharacterCount((*items)[i]) > Utf8CharacterCount((*items)[longest])) longest = i;
  const int32_t wanted =
      std::min(prompt->TextWidth((*items)[longest]) + 60, Tnewpopup::MaximumWidth);
  for (int i = 0; i < items->Count(); ++i) form.Items().Add((*items)[i]);
  if (index >= 0) form.SetItemIndex(index);
  form.SetCaption(caption);
  if (form.Width() < wanted) form.SetWidth(wanted);
  if (prompt->ShowSelection(form) == mrOK && form.OKEnabled()) return form.ItemIndex();
  return -1;
}

// ---------------------------------------------------------------------------
// TdmResource

int32_t TdmResource::GetResourceBitmap(std::vector<uint8_t>& bitmap, int32_t index) {
  if (FImages.empty()) return 0;
  if (index < 0 || static_cast<size_t>(index) >= FImages.size()) index = 0;
  bitmap = FImages[static_cast<size_t>(index)];
  return 0;
}

std::string TdmResource::GetResourceString(int32_t number) {
  switch (number) {
    case 22:
      return "&Cancel";
    case 137:
      return "&OK";
    default:
      return IntToStr(number);
  }
}

// ---------------------------------------------------------------------------
// TkxHTMLHelp

std::string TkxHTMLHelp::HelpFileName(const std::string& name) {
  // The name is appended to the help folder; it may not climb out of it.
  std::string relative = name;
  std::replace(relative.begin(), relative.end(), '\\', '/');
  size_t start = 0;
  while (start <= relative.size()) {
    const size_t end = std::min(relative.find('/', start), relative.size());
    if (relative.compare(start, end - start, "..") == 0)
      throw EHelpTopic("Help name leaves the help folder: " + name);
    start = end + 1;
  }
  return GetFramework()->MainDirectory() + "hl7Help" + relative;
}

void TkxHTMLHelp::ShowPage(const std::string& html) {
  GetPrompt()->ShowHelpPage(html);
}

void TkxHTMLHelp::ShowHelpTopic(const std::string& topic) {
  try {
    std::string page = ReadFileToString(HelpFileName(topic));
    if (page.empty())
      page = "<CENTER><H1>No Help Available</H1>\rSorry, but no help is available for this topic";
    ShowPage(page);
  } catch (const std::exception& e) {
    GetPrompt()->ShowMessage("Unable to display Help - Application Error:\r\n" +
                             ExceptionClassName(e) + ":" + ExceptionMessage(e));
  }
}

void TkxHTMLHelp::ShowHelpText(const TStrings* lines) {
  Assert(lines != nullptr, "", "lib\\kxobj\\kxHTMLHelp", 96);
  ShowPage(lines->Text());
}

void TkxHTMLHelp::LoadHelpImage(const std::string& name, TStream& stream) {
  try {
    const std::string bytes = ReadFileToString(HelpFileName(name));
    stream.WriteBuffer(bytes);
  } catch (const std::exception& e) {
    GetPrompt()->ShowMessage("Unable to Load Image - Application Error:\r\n" +
                             ExceptionClassName(e) + ":" + ExceptionMessage(e));
  }
}

void RegisterUIServices() {
  RegistrarRegister<IkxPopup, TkxPopup2>("ANY");
  RegistrarRegister<IkxResource, TdmResource>("ANY");
  RegistrarRegister<IProvideHelp, TkxHTMLHelp>("ANY");
}

}  // namespace kx
