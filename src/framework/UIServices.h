// The framework's user-interface services, registered with the registrar:
// the selection pop-up ("IkxPopup"), the resource module of button captions
// and images ("IkxResource") and the help viewer ("IProvideHelp"). Their
// windows go through the prompt (framework/PromptIntf.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "framework/PromptIntf.h"
#include "framework/ServiceIntf.h"
#include "platform/StringList.h"

namespace kx {

// The selection form: a list, OK and Cancel. OK is enabled only while an
// entry is selected; Enter runs OK when enabled, Escape runs Cancel; a double
// click does what OK does. One thread (the prompt's).
class Tnewpopup {
 public:
  static constexpr int32_t DesignedWidth = 236;
  static constexpr int32_t DesignedHeight = 249;
  static constexpr int32_t MaximumWidth = 480;
  static constexpr int32_t KeyEnter = 13;
  static constexpr int32_t KeyEscape = 27;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& value) { FCaption = value; }
  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t value) { FWidth = value; }
  TStringList& Items() { return FItems; }
  int32_t ItemIndex() const { return FItemIndex; }
  // An index outside the list selects nothing.
  void SetItemIndex(int32_t index);
  bool OKEnabled() const { return FItemIndex >= 0 && FItemIndex < FItems.Count(); }
  TModalResult ModalResult() const { return FModalResult; }
  void ActOK();
  void ActCancel();
  void KeyDown(int32_t key);
  void DoubleClick() { ActOK(); }

 private:
  std::string FCaption = "Select";
  int32_t FWidth = DesignedWidth;
  TStringList FItems;
  int32_t FItemIndex = -1;
  TModalResult FModalResult = mrNone;
};

class TkxPopup2 : public TkxInterfacedObject, public virtual IkxPopup {
 public:
  int32_t SelectFromTStrings(const TStrings* items, const std::string& caption,
                             int32_t index) override;
};

// One image list (empty) and the two button captions.
class TdmResource : public TInterfacedComponent, public virtual IkxResource {
 public:
  int32_t GetResourceBitmap(std::vector<uint8_t>& bitmap, int32_t index) override;
  std::string GetResourceString(int32_t number) override;
  std::vector<std::vector<uint8_t>>& Images() { return FImages; }

 private:
  std::vector<std::vector<uint8_t>> FImages;
};

// Help pages held as files under the main folder's "hl7Help" folder.
class TkxHTMLHelp : public TkxInterfacedObject, public virtual IProvideHelp {
 public:
  // Shows main folder + "hl7Help" + topic; an empty file shows the "No Help
  // Available" page; any error becomes the message "Unable to display Help -
  // Application Error:".
  void ShowHelpTopic(const std::string& topic) override;
  void ShowHelpText(const TStrings* lines) override;
  // Copies main folder + "hl7Help" + name into stream; an error becomes the
  // message "Unable to Load Image - Application Error:" and leaves the stream
  // as it was.
  void LoadHelpImage(const std::string& name, TStream& stream) override;

 private:
  static std::string HelpFileName(const std::string& name);
  static void ShowPage(const std::string& html);
};

// Registers the three services under "ANY".
void RegisterUIServices();

}  // namespace kx
