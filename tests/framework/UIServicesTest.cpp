// The user-interface services through a scripted prompt (the user): the
// selection pop-up's form and keys, the resource captions and the help pages.
#include <gtest/gtest.h>

#include <functional>

#include "framework/FrameworkTestSupport.h"
#include "framework/PromptIntf.h"
#include "framework/UIServices.h"
#include "platform/Streams.h"

namespace kx::test {
namespace {

// Plays the user: acts on the form it is shown and keeps what it saw.
class TScriptedPrompt : public IkxPrompt {
 public:
  std::function<void(Tnewpopup&)> OnSelection;
  int Selections = 0;
  int32_t ShownWidth = 0;
  std::string ShownCaption;
  int32_t ShownIndex = -2;
  bool ShownOKEnabled = false;
  std::vector<std::string> Pages;
  std::vector<std::string> Messages;

  TModalResult ShowSelection(Tnewpopup& form) override {
    ++Selections;
    ShownWidth = form.Width();
    ShownCaption = form.Caption();
    ShownIndex = form.ItemIndex();
    ShownOKEnabled = form.OKEnabled();
    if (OnSelection) OnSelection(form);
    return form.ModalResult();
  }
  void ShowHelpPage(const std::string& html) override { Pages.push_back(html); }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  int32_t TextWidth(const std::string& text) override {
    return static_cast<int32_t>(text.size()) * 7;
  }
};

class TUIServicesTest : public TFrameworkFixture {
 protected:
  void SetUp() override {
    TFrameworkFixture::SetUp();
    FPrompt = std::make_shared<TScriptedPrompt>();
    FPrevious = SetPrompt(FPrompt);
  }
  void TearDown() override {
    SetPrompt(FPrevious);
    TFrameworkFixture::TearDown();
  }
  std::shared_ptr<TScriptedPrompt> FPrompt;
  IkxPromptPtr FPrevious;
};

void Fill(TStringList& list, std::initializer_list<const char*> texts) {
  for (const char* t : texts) list.Add(t);
}

TEST_F(TUIServicesTest, TheSelectionFormAnswersWhatTheUserPicked) {
  auto popup = TkxInterfacedObject::Create<TkxPopup2>();
  TStringList empty;
  EXPECT_EQ(popup->SelectFromTStrings(nullptr, "Pick", 0), -1);
  EXPECT_EQ(popup->SelectFromTStrings(&empty, "Pick", 0), -1);
  EXPECT_EQ(FPrompt->Selections, 0) << "no form for no entries";

  TStringList three;
  Fill(three, {"alpha", "beta", "gamma"});
  FPrompt->OnSelection = [](Tnewpopup& form) { form.KeyDown(Tnewpopup::KeyEnter); };
  EXPECT_EQ(popup->SelectFromTStrings(&three, "Pick a lab", 1), 1);
  EXPECT_EQ(FPrompt->ShownCaption, "Pick a lab");
  EXPECT_EQ(FPrompt->ShownWidth, Tnewpopup::DesignedWidth)
      << "short entries keep the designed width";

  // An index outside the list: nothing selected, OK disabled, Enter does nothing.
  FPrompt->OnSelection = [](Tnewpopup& form) {
    form.KeyDown(Tnewpopup::KeyEnter);
    EXPECT_EQ(form.ModalResult(), mrNone);
    form.KeyDown(Tnewpopup::KeyEscape);
  };
  EXPECT_EQ(popup->SelectFromTStrings(&three, "Pick", 5), -1);
  EXPECT_EQ(FPrompt->ShownIndex, -1);
  EXPECT_FALSE(FPrompt->ShownOKEnabled);

  // The user picks with a double click.
  FPrompt->OnSelection = [](Tnewpopup& form) {
    form.SetItemIndex(2);
    form.DoubleClick();
  };
  EXPECT_EQ(popup->SelectFromTStrings(&three, "Pick", -1), 2);

  TStringList wide;
  wide.Add("short");
  wide.Add(std::string(100, 'x'));
  wide.Add(std::string(30, 'y'));
  FPrompt->OnSelection = nullptr;
  EXPECT_EQ(popup->SelectFromTStrings(&wide, "Pick", 0), -1) << "closed without a choice";
  EXPECT_EQ(FPrompt->ShownWidth, Tnewpopup::MaximumWidth);
  wide.Clear();
  wide.Add(std::string(40, 'z'));
  popup->SelectFromTStrings(&wide, "Pick", 0);
  EXPECT_EQ(FPrompt->ShownWidth, 40 * 7 + 60);
}

TEST_F(TUIServicesTest, TheHeadlessPromptCancelsEveryChoice) {
  SetPrompt(nullptr);
  TStringList three;
  Fill(three, {"alpha", "beta", "gamma"});
  EXPECT_EQ(TkxInterfacedObject::Create<TkxPopup2>()->SelectFromTStrings(&three, "Pick", 0), -1);
}

TEST_F(TUIServicesTest, ResourcesGiveTheButtonCaptionsAndLeaveBitmapsAlone) {
  auto resource = TInterfacedComponent::Create<TdmResource>();
  EXPECT_EQ(resource->GetResourceString(137), "&OK");
  EXPECT_EQ(resource->GetResourceString(22), "&Cancel");
  EXPECT_EQ(resource->GetResourceString(5), "5");
  std::vector<uint8_t> bitmap{1, 2, 3};
  EXPECT_EQ(resource->GetResourceBitmap(bitmap, 4), 0);
  EXPECT_EQ(bitmap, (std::vector<uint8_t>{1, 2, 3}));
  resource->Images().push_back({9});
  resource->GetResourceBitmap(bitmap, 4);
  EXPECT_EQ(bitmap, (std::vector<uint8_t>{9})) << "an index past the end gives image 0";
}

TEST_F(TUIServicesTest, HelpPagesComeFromTheHelpFolderOfTheMainFolder) {
  StartDefaultFramework();
  ForceDirectories(FFolder + "hl7Help");
  WriteText("hl7Help/routing.htm", "<H1>Routing</H1>");
  WriteText("hl7Help/empty.htm", "");
  auto help = TkxInterfacedObject::Create<TkxHTMLHelp>();
  help->ShowHelpTopic("/routing.htm");
  help->ShowHelpTopic("\\empty.htm");
  ASSERT_EQ(FPrompt->Pages.size(), 2u);
  EXPECT_EQ(FPrompt->Pages[0], "<H1>Routing</H1>");
  EXPECT_EQ(FPrompt->Pages[1],
            "<CENTER><H1>No Help Available</H1>\rSorry, but no help is available for this topic");

  help->ShowHelpTopic("/missing.htm");
  help->ShowHelpTopic("/../kestrin.db3");
  ASSERT_EQ(FPrompt->Messages.size(), 2u);
  EXPECT_EQ(
      FPrompt->Messages[0].rfind("Unable to display Help - Application Error:\r\nEFOpenError:", 0),
      0u)
      << FPrompt->Messages[0];
  EXPECT_NE(FPrompt->Messages[1].find("leaves the help folder"), std::string::npos);
  EXPECT_EQ(FPrompt->Pages.size(), 2u);

  TStringList lines;
  Fill(lines, {"<P>one</P>", "<P>two</P>"});
  help->ShowHelpText(&lines);
  EXPECT_EQ(FPrompt->Pages.back(), "<P>one</P>\r\n<P>two</P>\r\n");
  EXPECT_THROW(help->ShowHelpText(nullptr), EAssertionFailed);

  WriteText("hl7Help/logo.png", "PNGDATA");
  TStringStream image("kept");
  image.Seek(0, soEnd);
  help->LoadHelpImage("/logo.png", image);
  EXPECT_EQ(image.DataString(), "keptPNGDATA");
  help->LoadHelpImage("/none.png", image);
  EXPECT_EQ(image.DataString(), "keptPNGDATA");
  EXPECT_EQ(FPrompt->Messages.back().rfind("Unable to Load Image - Application Error:\r\n", 0), 0u);
}

}  // namespace
}  // namespace kx::test
