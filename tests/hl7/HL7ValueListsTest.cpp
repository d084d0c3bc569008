// Lists of values outside any message: they keep references, index errors
// raise, and the print parameters start empty and clear from the last item.
#include <gtest/gtest.h>

#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7SegmentsIntf.h"
#include "hl7/HL7ValueLists.h"
#include "platform/Exception.h"

namespace kx {
namespace {

TEST(HL7ValueLists, EIListKeepsTheAddedObjects) {
  auto list = TkxInterfacedObject::Create<TEIList>();
  const IHL7EIPtr first = TextToEI("E1^NS");
  EXPECT_EQ(list->Add(first), 0);
  EXPECT_EQ(list->Add(TextToEI("E2")), 1);
  EXPECT_EQ(list->GetCount(), 2);
  first->SetEntityIdentifier("changed");
  EXPECT_EQ(list->GetItem(0)->GetEntityIdentifier(), "changed");
  EXPECT_EQ(EIListToText(list), "changed^NS~E2");
  const IEIListPtr same = list;
  same->Delete(0);
  EXPECT_EQ(list->GetItem(0)->GetEntityIdentifier(), "E2");
  EXPECT_THROW(list->GetItem(1), EListError);
  EXPECT_THROW(list->Delete(-1), EListError);
  list->Clear();
  EXPECT_EQ(list->GetCount(), 0);
}

TEST(HL7ValueLists, ProviderListAddsSeparateSegments) {
  auto list = TkxInterfacedObject::Create<TPRDList>();
  const IPRDPtr first = list->Add();
  const IPRDPtr second = list->Add();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  first->SetRole(0, TextToCE("RP^Referring"));
  EXPECT_EQ(first->GetRole(0)->GetIdentifier(), "RP");
  EXPECT_EQ(second->Role_count(), 0);
  EXPECT_EQ(list->Getcount(), 2);
  EXPECT_EQ(list->GetItem(0), first);
  list->Delete(0);
  EXPECT_EQ(list->GetItem(0), second);
  EXPECT_THROW(list->GetItem(1), EListError);
}

TEST(HL7ValueLists, PrinterParametersStartEmptyAndClearFromTheLast) {
  auto list = TkxInterfacedObject::Create<TPrinterParamsList>();
  const IParamPrintPtr item = list->Add();
  EXPECT_EQ(item->GetSID(), 0);
  EXPECT_EQ(item->GetEI(), nullptr);
  EXPECT_EQ(item->GetSXCN(), nullptr);
  item->SetSID(7);
  list->Add();
  list->Add();
  EXPECT_EQ(list->Getcount(), 3);
  EXPECT_EQ(list->GetItem(0)->GetSID(), 7);
  EXPECT_THROW(list->Delete(3), EAssertionFailed);
  EXPECT_EQ(list->Getcount(), 3);
  list->Clear();
  EXPECT_EQ(list->Getcount(), 0);
  EXPECT_EQ(item->GetSID(), 7);  // still held here
}

}  // namespace
}  // namespace kx
