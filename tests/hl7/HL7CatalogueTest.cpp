// The interface catalogue: GUIDs as listed, lookup by GUID, the interfaces
// that cannot be asked for, and the interfaces expanded from the tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HL7TestValues.h"
#include "hl7/HL7Catalogue.h"
#include "hl7/HL7MessageIntf.h"
#include "hl7/HL7ServiceIntf.h"
#include "hl7/HL7Types.h"

namespace kx {
namespace {

template <class I>
concept CanAsk = requires(IInterfacePtr p) {
  Supports<I>(p);
};

struct TListedInterface {
  std::string Name;
  std::string GUID;
};

const std::vector<TListedInterface>& ListedInterfaces() {
  static const std::vector<TListedInterface> listed = {
#include "InterfaceGUIDs.inc"
  };
  return listed;
}

TEST(HL7Catalogue, EveryListedInterfaceHasItsGUIDAndIsFoundByIt) {
  ASSERT_EQ(ListedInterfaces().size(), 176u);
  for (const auto& listed : ListedInterfaces()) {
    SCOPED_TRACE(listed.Name);
    const int32_t index = HL7CatalogueIndex(listed.Name);
    ASSERT_GE(index, 0);
    const THL7CatalogueEntry& entry = HL7Catalogue[index];
    if (listed.GUID.empty()) {
      EXPECT_TRUE(entry.IID.IsEmpty());
      continue;
    }
    EXPECT_EQ(GUIDToString(entry.IID), listed.GUID);
    const auto found = HL7InterfaceByGUID(StringToGUID(listed.GUID));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Name, listed.Name);
  }
}

TEST(HL7Catalogue, HoldsTheListedInterfacesAndTheMessageSegmentsView) {
  std::vector<std::string> extra;
  for (const auto& entry : HL7Catalogue) {
    bool listed = false;
    for (const auto& l : ListedInterfaces()) listed = listed || l.Name == entry.Name;
    if (!listed) extra.emplace_back(entry.Name);
  }
  // The system's own archetype, concept, practice, decision-support,
  // report-template, graph and field-definition segments, catalogued with
  // their field tables.
  for (const char* own : {"IZDG", "IZDE", "IZSN", "IZPP", "IZDS", "IZAD", "IZTD", "IZCD", "IZTB",
                          "IZCB", "IZRT", "IZHF", "IZRS", "IZSC", "IZGD", "IZTV", "IZFD"}) {
    const auto found = std::find(extra.begin(), extra.end(), own);
    EXPECT_NE(found, extra.end()) << own;
    if (found != extra.end()) extra.erase(found);
  }
  // The message-segments view, the observation's raw value and the decoder,
  // value-list and carrier interfaces that were given GUIDs here; then the segment interfaces of
  // the server-update, patient care, dispense, document and administration segments.
  EXPECT_EQ(extra, (std::vector<std::string>{"IHL7MessageSegments",
                                             "IOBXRawValue",
                                             "IHL7SortableList",
                                             "IHL7DTDecoder",
                                             "IXCNEdit",
                                             "IXADEdit",
                                             "IXPNEdit",
                                             "ICEEdit",
                                             "IXTNEdit",
                                             "IRPEdit",
                                             "IHDEdit",
                                             "IHL7EIList",
                                             "IEIList",
                                             "IHL7EDList",
                                             "IHL7SNList",
                                             "IZZ1",
                                             "IZZ2",
                                             "IZZ3",
                                             "IZZ4",
                                             "IZZ5",
                                             "IZZ6",
                                             "IZZ7",
                                             "IZZ8",
                                             "IZZ9",
                                             "IZED",
                                             "IZ10",
                                             "IZSU",
                                             "IGOL",
                                             "IPRB",
                                             "IPTH",
                                             "IROL",
                                             "IVAR",
                                             "IRXD",
                                             "ITXA",
                                             "IZBU",
                                             "IZME"}));
  const auto segments = HL7InterfaceByGUID(IHL7MessageSegments::IID);
  ASSERT_TRUE(segments.has_value());
  EXPECT_EQ(segments->Name, "IHL7MessageSegments");
}

TEST(HL7Catalogue, UnknownAndEmptyGUIDsFindNothing) {
  EXPECT_FALSE(HL7InterfaceByGUID(StringToGUID("{EB12A040-5B0B-11D2-8F2C-444553540001}")));
  EXPECT_FALSE(HL7InterfaceByGUID(TGUID{}));
}

TEST(HL7Catalogue, InterfacesTakeTheirIIDFromTheCatalogue) {
  EXPECT_EQ(GUIDToString(IHL7Message::IID), "{EB12A040-5B0B-11D2-8F2C-444553540000}");
  EXPECT_EQ(GUIDToString(IHL7HD::IID), "{84828B00-220E-11D2-9803-006097A41EF8}");
  EXPECT_EQ(GUIDToString(IHL7CWE::IID), "{5DB15583-933C-48C5-A18E-81403784E7C9}");
  EXPECT_EQ(GUIDToString(IHl7CP::IID), "{84828B12-220E-11D2-9803-006097A41EF8}");
  EXPECT_EQ(GUIDToString(IPID::IID), "{741FE280-26D2-11D2-9803-006097A41EF8}");
  EXPECT_EQ(GUIDToString(IOBXEditor::IID), "{6FB183DE-694B-4B90-974E-A47F5681E1A7}");
  EXPECT_EQ(GUIDToString(IHL7Assign::IID), "{65D3BC20-5CA5-11D2-8F2C-444553540000}");
}

TEST(HL7Catalogue, InterfacesWithoutGUIDCannotBeAskedFor) {
  static_assert(!AskableInterface<IHL7CM_ORC8>);
  static_assert(!AskableInterface<IHL7CM_OBR32_33_34_35>);
  static_assert(AskableInterface<IHL7CM_ORC8_OBR29>);
  static_assert(!CanAsk<IHL7CM_ORC8>);
  static_assert(CanAsk<IHL7CM_ORC8_OBR29>);
  EXPECT_TRUE(HL7Catalogue[HL7CatalogueIndex("IHL7CM_ORC8")].IID.IsEmpty());
  EXPECT_TRUE(HL7Catalogue[HL7CatalogueIndex("IHL7CM_OBR32_33_34_35")].IID.IsEmpty());
}

TEST(HL7Catalogue, ACodedValueWithExceptionsAnswersForBothCodedInterfaces) {
  const IInterfacePtr cwe = test::NewTestValue<IHL7CWE>();
  EXPECT_NE(Supports<IHL7CE>(cwe), nullptr);
  EXPECT_NE(Supports<IHL7CWE>(cwe), nullptr);
  const IInterfacePtr ce = test::NewTestValue<IHL7CE>();
  EXPECT_NE(Supports<IHL7CE>(ce), nullptr);
  EXPECT_EQ(Supports<IHL7CWE>(ce), nullptr);
}

TEST(HL7Catalogue, TheDeclaredOnlyInterfaceIsMarked) {
  EXPECT_FALSE(HL7Catalogue[HL7CatalogueIndex("IGT1")].Implemented);
  EXPECT_TRUE(HL7Catalogue[HL7CatalogueIndex("IPID")].Implemented);
}

}  // namespace
}  // namespace kx
