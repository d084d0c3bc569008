// Data-type decoders, their carrier segments and the text converters: values
// kept as HL7 text, read and written through the typed classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hl7/HL7CarrierSegments.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7Defaults.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7ValueTexts.h"
#include "platform/Exception.h"

namespace kx {
namespace {

template <class D>
std::shared_ptr<D> Decoder(const std::string& text = std::string()) {
  return TkxInterfacedObject::Create<D>(text);
}

TEST(HL7DTDecoder, HDTextWithOrWithoutTheCarrierPrefixGivesOneItem) {
  for (const std::string text : {"ZZ7|NS^1.2.3^ISO", "NS^1.2.3^ISO"}) {
    SCOPED_TRACE(text);
    auto hd = Decoder<THDDecoder>(text);
    EXPECT_EQ(hd->GetCount(), 1);
    const IHL7HDPtr item = hd->GetItem(0);
    EXPECT_EQ(item->GetNameSpaceID(), "NS");
    EXPECT_EQ(item->GetUniversalID(), "1.2.3");
    EXPECT_EQ(item->GetUniversalIDType(), "ISO");
    EXPECT_EQ(hd->GetasText(), "NS^1.2.3^ISO");
  }
}

TEST(HL7DTDecoder, SwapAndDeleteRewriteTheText) {
  auto ce = Decoder<TCEDecoder>("A^Alpha^L~B^Beta^L");
  ASSERT_EQ(ce->GetCount(), 2);
  ce->Swap(0, 1);
  EXPECT_EQ(ce->GetasText(), "B^Beta^L~A^Alpha^L");
  ce->Delete(0);
  EXPECT_EQ(ce->GetasText(), "A^Alpha^L");
  EXPECT_EQ(ce->GetCount(), 1);
}

TEST(HL7DTDecoder, AnEmptyDecoderStaysEmptyUntilSomethingIsWritten) {
  auto xcn = Decoder<TXCNDecoder>();
  EXPECT_EQ(xcn->GetCount(), 0);
  EXPECT_EQ(xcn->GetasText(), "");
  const IHL7XCNPtr item = xcn->GetItem(0);
  EXPECT_EQ(item->GetIDNumber(), "");
  EXPECT_EQ(xcn->GetCount(), 0);
  item->SetIDNumber("123");
  EXPECT_EQ(xcn->GetCount(), 1);
  EXPECT_EQ(xcn->GetasText(), "123");
}

TEST(HL7DTDecoder, AddAnswersTheIndexOfTheAppendedItem) {
  auto source = Decoder<TXCNDecoder>("9^Other");
  auto xcn = Decoder<TXCNDecoder>();
  EXPECT_EQ(xcn->Add(source->GetItem(0)), 0);
  xcn->SetasText("1^Smith~2^Jones");
  EXPECT_EQ(xcn->Add(source->GetItem(0)), 2);
  EXPECT_EQ(xcn->GetasText(), "1^Smith~2^Jones~9^Other");
}

TEST(HL7DTDecoder, AFurtherFieldIsKeptButIsNoItem) {
  auto ce = Decoder<TCEDecoder>("A^B|C");
  EXPECT_EQ(ce->GetCount(), 1);
  EXPECT_EQ(ce->GetItem(0)->GetText(), "B");
  EXPECT_EQ(ce->GetasText(), "A^B|C");
}

TEST(HL7DTDecoder, ItemsOfOneDecoderAreOneViewMovedToTheLatestRepetition) {
  auto ce = Decoder<TCEDecoder>("A^Alpha~B^Beta");
  const IHL7CEPtr first = ce->GetItem(0);
  EXPECT_EQ(first->GetIdentifier(), "A");
  ce->GetItem(1);
  EXPECT_EQ(first->GetIdentifier(), "B");
}

TEST(HL7DTDecoder, CountingLeavesAnItemWhereItIs) {
  auto ce = Decoder<TCEDecoder>("A^Alpha~B^Beta");
  const IHL7CEPtr second = ce->GetItem(1);
  EXPECT_EQ(ce->GetCount(), 2);
  EXPECT_EQ(second->GetIdentifier(), "B");
}

TEST(HL7DTDecoder, AnItemOutlivesItsDecoder) {
  IHL7CEPtr item;
  {
    auto ce = Decoder<TCEDecoder>("A^Alpha");
    item = ce->GetItem(0);
  }
  EXPECT_EQ(item->GetText(), "Alpha");
}

TEST(HL7DTDecoder, DeleteInvalidItemsRemovesOnlyTheEmptyName) {
  auto xcn = Decoder<TXCNDecoder>("1^Smith~^^^^^^^^^^^^X~2^Jones");
  ASSERT_EQ(xcn->GetCount(), 3);
  xcn->Delete_Invalid_Items();
  EXPECT_EQ(xcn->GetasText(), "1^Smith~2^Jones");
}

TEST(HL7DTDecoder, SortingXCNIgnoresCaseAndDisplayLeavesTheTextAlone) {
  auto xcn = Decoder<TXCNDecoder>("t1^Taylor^Ann~s1^smith^Bob");
  SortRepetitions(xcn, false);
  EXPECT_EQ(xcn->GetasText(), "s1^smith^Bob~t1^Taylor^Ann");
  SortRepetitions(xcn, true);
  EXPECT_EQ(xcn->GetasText(), "t1^Taylor^Ann~s1^smith^Bob");
  const std::string before = xcn->GetasText();
  const std::string display = xcn->GetItemText(1);
  EXPECT_NE(display.find("(S1)"), std::string::npos) << display;
  EXPECT_EQ(xcn->GetasText(), before);
}

TEST(HL7DTDecoder, SortingTypesWithoutAnOrderChangesNothing) {
  auto xtn = Decoder<TXTNDecoder>("^PRN^PH^^^^222~^PRN^PH^^^^111");
  const std::string before = xtn->GetasText();
  SortRepetitions(xtn, false);
  EXPECT_EQ(xtn->GetasText(), before);
}

TEST(HL7DTDecoder, SortingHDOrdersByNamespaceWithoutRegardToCase) {
  auto hd = Decoder<THDDecoder>("b^2~A^1~c");
  SortRepetitions(hd, false);
  EXPECT_EQ(hd->GetasText(), "A^1~b^2~c");
}

TEST(HL7DTDecoder, SortItemsMustOfferTheItemInterface) {
  auto hd = Decoder<THDDecoder>("NS");
  auto ce = Decoder<TCEDecoder>("A^B");
  EXPECT_THROW(hd->SetSortItem(0, ce->GetItem(0)), EInvalidCast);
  EXPECT_EQ(hd->GetasText(), "NS");
  hd->SetSortItem(1, Decoder<THDDecoder>("X^9^L")->GetItem(0));
  EXPECT_EQ(hd->GetasText(), "NS~X^9^L");
}

TEST(HL7DTDecoder, TelecomKindsFindDeleteAndAppendPresets) {
  auto xtn = Decoder<TXTNDecoder>("^WPN^PH^^^^111~^PRN^PH^^^^222~^WPN^PH^^^^333");
  EXPECT_TRUE(xtn->ItemExists(TXTNType::xtWorkPhone));
  xtn->Delete(TXTNType::xtWorkPhone);
  EXPECT_EQ(xtn->GetasText(), "^PRN^PH^^^^222~^WPN^PH^^^^333");
  EXPECT_FALSE(xtn->ItemExists(TXTNType::xtEMail));
  const IHL7XTNPtr mail = xtn->GetSpecificItem(TXTNType::xtEMail);
  EXPECT_EQ(xtn->GetCount(), 3);
  EXPECT_TRUE(xtn->ItemExists(TXTNType::xtEMail));
  EXPECT_EQ(mail->GetTelecommunicationUseCode(), "NET");
}

// GetSpecificItem on a decoder made from Text: the index of the item
// answered and the decoder's text afterwards.
template <class D, class Kind>
struct SpecificItemCase {
  const char* Name;
  const char* Text;
  Kind AKind;
  int32_t Index;
  const char* TextAfter;
};

// The probe is one component read and written through the item answered: a
// write lands in repetition Index, and the old value goes back before the
// text is compared.
template <class D, class List, class Kind, class Item>
void CheckSpecificItems(const std::vector<SpecificItemCase<D, Kind>>& cases,
                        std::string (Item::*Get)(), void (Item::*Set)(const std::string&)) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto decoder = Decoder<D>(c.Text);
    const std::shared_ptr<List> list = Supports<List>(decoder);
    ASSERT_NE(list, nullptr);
    const std::shared_ptr<Item> item = list->GetSpecificItem(c.AKind);
    const std::string old = (item.get()->*Get)();
    (item.get()->*Set)("Probe");
    EXPECT_EQ((decoder->GetItem(c.Index).get()->*Get)(), "Probe");
    (decoder->GetItem(c.Index).get()->*Set)(old);
    EXPECT_EQ(decoder->GetasText(), c.TextAfter);
  }
}

TEST(HL7DTDecoder, AddressKindsAreFoundOrAppendedWithTheirPreset) {
  CheckSpecificItems<TXADDecoder, IHL7XADList, TXADType>(
      {
          {"the type is matched without regard to case", "1 Main^^^^^^o~2 High^^^^^^M",
           TXADType::xadMailing, 1, "1 Main^^^^^^o~2 High^^^^^^M"},
          {"the first of two of the kind", "A^^^^^^B~B^^^^^^b", TXADType::xadBusiness, 0,
           "A^^^^^^B~B^^^^^^b"},
          {"current takes an unmarked address", "A^^^^^^O~B", TXADType::xadCurrent, 1,
           "A^^^^^^O~B"},
          {"current takes the home type H", "A^^^^^^M~B^^^^^^H", TXADType::xadCurrent, 1,
           "A^^^^^^M~B^^^^^^H"},
          {"an absent kind is appended carrying its type", "A^^^^^^O", TXADType::xadMailing, 1,
           "A^^^^^^O~^^^^^^M"},
          {"an empty decoder gets its first item", "", TXADType::xadPermanent, 0, "^^^^^^P"},
      },
      &IHL7XAD::GetCity, &IHL7XAD::SetCity);
}

TEST(HL7DTDecoder, NameKindsAreFoundOrAppendedWithTheirPreset) {
  CheckSpecificItems<TXPNDecoder, IHL7XPNList, TXPNType>(
      {
          {"the type code is matched without regard to case", "Doe^Jo^^^^^a~Roe^Al^^^^^l",
           TXPNType::xpnLegal, 1, "Doe^Jo^^^^^a~Roe^Al^^^^^l"},
          {"the first of two of the kind", "Doe^Jo^^^^^M~Roe^Al^^^^^M", TXPNType::xpnMaiden, 0,
           "Doe^Jo^^^^^M~Roe^Al^^^^^M"},
          {"an unmarked name is of no kind", "Doe^Jo", TXPNType::xpnLegal, 1, "Doe^Jo~^^^^^^L"},
          {"an empty decoder gets its first item", "", TXPNType::xpnDisplay, 0, "^^^^^^D"},
      },
      &IHL7XPN::GetGivenName, &IHL7XPN::SetGivenName);
}

TEST(HL7DTDecoder, SetSpecificItemCopiesIntoTheItemOfTheKindOrAppendsIt) {
  auto xad = Decoder<TXADDecoder>("A^^Old^^^^M~B^^^^^^O");
  IHL7XADPtr value = TkxInterfacedObject::Create<TSpecificXAD>(TXADType::xadMailing);
  value->SetStreetAddress("C");
  value->SetCity("New");
  xad->SetSpecificItem(TXADType::xadMailing, value);
  EXPECT_EQ(xad->GetasText(), "C^^New^^^^M~B^^^^^^O");
  // A copy: the value written stays the caller's own.
  value->SetCity("Later");
  EXPECT_EQ(xad->GetItem(0)->GetCity(), "New");

  auto xpn = Decoder<TXPNDecoder>("Doe^Jo^^^^^L");
  IHL7XPNPtr alias = TkxInterfacedObject::Create<TSpecificXPN>(TXPNType::xpnAlias);
  alias->SetFamilyName("Smith");
  xpn->SetSpecificItem(TXPNType::xpnAlias, alias);
  EXPECT_EQ(xpn->GetasText(), "Doe^Jo^^^^^L~Smith^^^^^^A");
  EXPECT_EQ(xpn->GetCount(), 2);
}

TEST(HL7DTDecoder, WrittenDelimitersAreEscapedNotSplit) {
  auto ce = Decoder<TCEDecoder>();
  ce->GetItem(0)->SetText("a^b~c|d&e");
  EXPECT_EQ(ce->GetCount(), 1);
  EXPECT_EQ(ce->GetItem(0)->GetText(), "a^b~c|d&e");
  auto reread = Decoder<TCEDecoder>(ce->GetasText());
  EXPECT_EQ(reread->GetCount(), 1);
  EXPECT_EQ(reread->GetItem(0)->GetText(), "a^b~c|d&e");
}

TEST(HL7DTDecoder, SetDataTypeAndMissingNamesGuardTheTypedWrites) {
  auto hd = Decoder<THDDecoder>("NS");
  hd->SetDataType("HD");
  EXPECT_EQ(hd->GetasText(), "NS");
  hd->SetDataType("XX");
  EXPECT_EQ(hd->GetasText(), "");
  EXPECT_THROW(hd->SetItem(0, TextToHD("A")), EAssertionFailed);
  hd->SetDataType("");
  EXPECT_THROW(hd->SetasText("A"), EAssertionFailed);
}

// ---- Carriers

// A message of the given segment texts, without a header.
THL7_MessagePtr SegmentsMessage(const std::vector<std::string>& segments) {
  auto message = THL7_Message::Create();
  for (const std::string& text : segments)
    message->SetHL7SegmentString(message->AddSegment(text.substr(0, 3)), text);
  return message;
}

TEST(HL7CarrierSegments, CopyKeepsOrReplacesTheRepetitionsBeyondTheSource) {
  struct TCase {
    std::string Name, Source, Dest, Expected;
  };
  const std::vector<TCase> cases = {
      {"ZZ1", "ZZ1|1~2~3", "ZZ1|a~b~c~d~e", "ZZ1|1~2~3~d~e"},
      {"ZZ4", "ZZ4|1~2~3", "ZZ4|a~b~c~d~e", "ZZ4|1~2~3"},
      {"ZZ7", "ZZ7|N", "ZZ7|a~b", "ZZ7|N"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto message = SegmentsMessage({c.Source, c.Dest});
    THL7MsgTranslator translator(message);
    const THL7MessageSegmentPtr source = translator.SegmentAt(0);
    const THL7MessageSegmentPtr dest = translator.SegmentAt(1);
    dest->HL7Assign(std::shared_ptr<IHL7Segment>(source), false, THL7Version::vNone);
    EXPECT_EQ(message->GetHL7SegmentString(1), c.Expected);
  }
}

TEST(HL7CarrierSegments, CopyFromAnotherCarrierIsRefusedAndChangesNothing) {
  auto message = SegmentsMessage({"ZZ4|A^B", "ZZ1|1^Smith"});
  THL7MsgTranslator translator(message);
  const THL7MessageSegmentPtr ce = translator.SegmentAt(0);
  const THL7MessageSegmentPtr xcn = translator.SegmentAt(1);
  try {
    xcn->HL7Assign(std::shared_ptr<IHL7Segment>(ce), false, THL7Version::vNone);
    FAIL() << "copied";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Source should support IZZ1");
  }
  EXPECT_EQ(message->GetHL7SegmentString(1), "ZZ1|1^Smith");
}

TEST(HL7CarrierSegments, TheTranslatorMakesTheCarrierClassAndItCountsRepetitions) {
  auto message = SegmentsMessage({"ZZ5|~^PRN^PH", "ZZ4|"});
  THL7MsgTranslator translator(message);
  const auto xtn = std::dynamic_pointer_cast<IZZ5>(translator.SegmentAt(0));
  ASSERT_NE(xtn, nullptr);
  EXPECT_EQ(xtn->GetCount(), 2);
  EXPECT_EQ(xtn->GetItem(0)->GetTelecommunicationUseCode(), "");
  EXPECT_EQ(xtn->GetItem(1)->GetTelecommunicationUseCode(), "PRN");
  const auto ce = std::dynamic_pointer_cast<IZZ4>(translator.SegmentAt(1));
  ASSERT_NE(ce, nullptr);
  EXPECT_EQ(ce->GetCount(), 0);
}

// The list of a carrier is a live view over field 1: a swap, a delete and an
// append through it rewrite the segment, and a second view sees them.
TEST(HL7CarrierSegments, ListViewsRewriteTheCarriersField) {
  auto message = SegmentsMessage({"ZZ7|NS^1.2.3^ISO~B", "ZZ4|A^Alpha^L~B^Beta^L", "ZZ6|1~2~3"});
  THL7MsgTranslator translator(message);
  const auto hd = std::dynamic_pointer_cast<IZZ7>(translator.SegmentAt(0));
  ASSERT_NE(hd, nullptr);
  const IHL7HDListPtr hds = hd->GetHD_List();
  ASSERT_EQ(hds->GetCount(), 2);
  hds->Swap(0, 1);
  EXPECT_EQ(message->GetHL7SegmentString(0), "ZZ7|B~NS^1.2.3^ISO");
  EXPECT_EQ(hds->Add(TextToHD("C")), 2);
  EXPECT_EQ(hd->GetList()->GetItem(2)->GetNameSpaceID(), "C");

  const auto ce = std::dynamic_pointer_cast<IZZ4>(translator.SegmentAt(1));
  ASSERT_NE(ce, nullptr);
  ce->GetList()->Delete(0);
  EXPECT_EQ(message->GetHL7SegmentString(1), "ZZ4|B^Beta^L");
  EXPECT_THROW(ce->GetList()->Delete(1), EListError);

  const auto cx = std::dynamic_pointer_cast<IZZ6>(translator.SegmentAt(2));
  ASSERT_NE(cx, nullptr);
  cx->GetCX_List()->Delete(1);
  EXPECT_EQ(cx->GetCount(), 2);
  EXPECT_EQ(cx->GetCX_List()->GetItem(1)->GetIDNumber(), "3");
}

// ---- Converters

TEST(HL7TextConverters, HDRoundTripAndEmptyTexts) {
  const IHL7HDPtr hd = TextToHD("NS^1.2.3^ISO");
  ASSERT_NE(hd, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TDefaultHD>(hd), nullptr);
  EXPECT_EQ(hd->GetUniversalID(), "1.2.3");
  EXPECT_EQ(HDToText(hd), "NS^1.2.3^ISO");
  EXPECT_EQ(HDToText(std::make_shared<TDefaultHD>("NS", "", "")), "NS");
  EXPECT_EQ(HDToText(std::make_shared<TDefaultHD>("", "", "ISO")), "^^ISO");

  const IHL7HDPtr empty = TextToHD("");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(HDToText(empty), "");
  EXPECT_EQ(TextToCE(""), nullptr);
  EXPECT_EQ(TextToXCN(""), nullptr);
  EXPECT_EQ(XCNToText(nullptr), "");
}

TEST(HL7TextConverters, TextToCETakesTheFirstItemAsADetachedValue) {
  const IHL7CEPtr ce = TextToCE("A^Alpha^L~B^Beta^L");
  ASSERT_NE(ce, nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<TDefaultCE>(ce), nullptr);
  EXPECT_EQ(ce->GetIdentifier(), "A");
  EXPECT_EQ(ce->GetText(), "Alpha");
  EXPECT_EQ(CEToText(ce), "A^Alpha^L");
}

TEST(HL7TextConverters, ListTextsComeBackAsWritten) {
  for (const std::string text : {"A^Alpha^L~B^Beta^L", "A", "^^L~B", "A&1^T\\F\\x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(CEListToText(TextToCEList(text)), text);
  }
  EXPECT_THROW(CEListToText(nullptr), EAssertionFailed);
  EXPECT_EQ(EIListToText(nullptr), "");
  EXPECT_EQ(EIListToText(TextToEIList("E1^NS~E2")), "E1^NS~E2");
}

TEST(HL7TextConverters, AnEarlierResultStaysReadableAfterTheNextConversion) {
  TCEToText converter;
  const IHL7CEPtr first = converter.TextToCE("A^Alpha");
  const IHL7CEPtr second = converter.TextToCE("B^Beta");
  EXPECT_EQ(first->GetText(), "Alpha");
  EXPECT_EQ(second->GetText(), "Beta");
  EXPECT_EQ(converter.CEToText(first), "A^Alpha");
}

TEST(HL7TextConverters, FindCEByIdentifierIgnoresCase) {
  auto ce = Decoder<TCEDecoder>("A^Alpha~b^Beta");
  const IHL7CEPtr found = FindCEByIdentifier(*ce, "B");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetText(), "Beta");
  EXPECT_EQ(FindCEByIdentifier(*ce, "C"), nullptr);
}

// ---- The value texts the configuration uses

TEST(HL7ValueTexts, HDAndXCNListsRoundTripThroughTheRegisteredConversions) {
  const IHL7ValueTextsPtr texts = HL7ValueTexts();
  const auto hds = texts->HDListFromText("A^1^L~B");
  EXPECT_EQ(texts->HDListCount(hds), 2);
  texts->HDListAdd(hds, TextToHD("C^3"));
  EXPECT_EQ(texts->HDListText(hds), "A^1^L~B~C^3");

  const auto users = texts->XCNListFromText("");
  texts->XCNListAdd(users, texts->NewXCN("0123456A", "Smith", "Ann"));
  EXPECT_TRUE(texts->XCNListHasID(users, "0123456a"));
  EXPECT_FALSE(texts->XCNListHasID(users, "999"));
  EXPECT_EQ(texts->XCNListText(users), "0123456A^Smith^Ann");
  EXPECT_EQ(texts->XCNText(texts->XCNFromText("1^A^B")), "1^A^B");
  EXPECT_EQ(texts->XCNFromText(""), nullptr);
}

}  // namespace
}  // namespace kx
