// Identifier kinds against a running registrar whose home identity is
// configured in the store: the classifier's order, the per-kind tests, the
// presets, the kind test the lists use, and the identifier decoder built on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegistrarFixture.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7CXTypeChecks.h"
#include "hl7/HL7ComboBase.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7SegmentsIntf.h"
#include "hl7/HL7Validators.h"

namespace kx::test {
namespace {

class IdentifierKindsTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    StartDefaultFramework();
    IkxStoragePtr storage = GetFramework()->Storage();
    storage->WriteString("MASTER IDENTIFIERS", "AA_NAMESPACEID", "NETAA");
    storage->WriteString("MASTER IDENTIFIERS", "AA_UNIVERSALID", "1.2.36.9");
    storage->WriteString("MASTER IDENTIFIERS", "AA_UNIVERSALID_TYPE", "ISO");
    storage->WriteString("MASTER IDENTIFIERS", "AF_NAMESPACEID", "NORTHLAB");
    storage->WriteString("MASTER IDENTIFIERS", "AF_UNIVERSALID", "1.2.36.1");
    storage->WriteString("MASTER IDENTIFIERS", "AF_UNIVERSALID_TYPE", "ISO");
    storage->WriteString("MASTER IDENTIFIERS", "OTHER ASSIGNING FACILITIES", "SOUTHLAB^1.2.3^ISO");
    storage->UpdateFile();
  }

  // A detached CX with the given marks; "home" as authority means the whole
  // configured home authority HD.
  static std::shared_ptr<TSpecificCX> MakeCX(const std::string& authority, const std::string& type,
                                             const std::string& id,
                                             const std::string& facility = "") {
    auto cx = TSpecificCX::Create(TCXType::cxNone);
    if (authority == "home")
      cx->SetAssigningAuthority(
          TkxInterfacedObject::Create<TDefaultHD>("NETAA", "1.2.36.9", "ISO"));
    else
      cx->GetAssigningAuthority()->SetNameSpaceID(authority);
    if (facility == "home")
      cx->SetAssigningFacility(
          TkxInterfacedObject::Create<TDefaultHD>("NORTHLAB", "1.2.36.1", "ISO"));
    else if (facility == "further")
      cx->SetAssigningFacility(TkxInterfacedObject::Create<TDefaultHD>("SOUTHLAB", "1.2.3", "ISO"));
    else
      cx->GetAssigningFacility()->SetNameSpaceID(facility);
    cx->SetIdentifierTypeCode(type);
    cx->SetIDNumber(id);
    return cx;
  }
};

constexpr const char* kMedicare = "2123456701";  // passes the card check
constexpr const char* kBadMedicare = "2123456711";

TEST_F(IdentifierKindsTest, TheFirstPassingTestNamesTheKind) {
  ASSERT_TRUE(ValidateMedicareNumber(kMedicare));
  ASSERT_FALSE(ValidateMedicareNumber(kBadMedicare));
  struct TCase {
    const char* Name;
    std::string Authority, Type, ID, Facility;
    TCXType Expected;
  } cases[] = {
      {"NI whatever the authority", "NZLMOH", "NI", "1", "",
       TCXType::cxAUNationalUniqueIndividualIdentifier},
      {"800363 before the organisation test", "AUSHIC", "NOI", "8003630001", "",
       TCXType::cxAUContractedServiceProvider},
      {"800364 under NZLMOH", "NZLMOH", "NOI", "8003640001", "",
       TCXType::cxAUGeneralSupportingOrganisations},
      {"other NOI under AUSHIC", "AUSHIC", "NOI", "8003610001", "",
       TCXType::cxAUNationalOrganisationIdentifier},
      {"NPI under AUSHIC", "AUSHIC", "NPI", "1", "", TCXType::cxAUNationalProviderIdentifier},
      {"NPI under NZLMOH", "NZLMOH", "NPI", "1", "", TCXType::cxNewZealandHPIForCommonPersonNumber},
      {"FI under NZLMOH", "NZLMOH", "FI", "1", "", TCXType::cxNewZealandHPIForFacility},
      {"FI elsewhere", "XYZ", "FI", "1", "", TCXType::cxMyPracticeID},
      {"home UPIN", "home", "UPIN", "1", "", TCXType::cxOrvane},
      {"home SR at the home facility", "home", "SR", "1", "home", TCXType::cxHomeOVPatientID},
      {"home SR at a further facility", "home", "SR", "1", "further", TCXType::cxHomeOVPatientID},
      {"home SR elsewhere", "home", "SR", "1", "ELSEWHERE", TCXType::cxOtherOVPatientID},
      {"SR of another authority", "NETAA", "SR", "1", "", TCXType::cxOtherSurgeryReference},
      {"home MR at home", "home", "MR", "1", "home", TCXType::cxHomeMedicalRecordNumber},
      {"MR of another authority", "OTHER", "MR", "1", "home", TCXType::cxOtherMedicalRecordNumber},
      {"valid Medicare", "AUSHIC", "MC", kMedicare, "", TCXType::cxMedicare},
      {"invalid Medicare falls through", "AUSHIC", "MC", kBadMedicare, "", TCXType::cxNone},
      {"invalid Medicare with UR", "AUSHIC", "UR", kBadMedicare, "", TCXType::cxUnitRecord},
      {"provider number", "AUSHICPR", "X", "1", "", TCXType::cxProviderNumber},
      {"DVA gold ignores case", "ausdva", "dvg", "1", "", TCXType::cxDVAGold},
      {"lower-case DVA with another type", "ausdva", "XX", "1", "", TCXType::cxNone},
      {"plain DVA", "AUSDVA", "MSN", "1", "", TCXType::cxDVA},
      {"pension", "AUSLINK", "PN", "1", "", TCXType::cxPension},
      {"pension type keeps its case", "AUSLINK", "pen", "1", "", TCXType::cxNone},
      {"NATA", "NATA", "", "1", "", TCXType::cxNATA},
      {"PKI facility key", "AUSPKIFACILITYKEY", "", "1", "", TCXType::cxPKIFacilityKey},
      {"workers compensation", "", "WC", "1", "", TCXType::cxWorkersComp},
      {"pharmacist", "", "PHARM", "1", "", TCXType::cxPharmacist},
      {"nothing", "", "", "", "", TCXType::cxNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto cx = MakeCX(c.Authority, c.Type, c.ID, c.Facility);
    EXPECT_EQ(CXTypeName(CXTypeCheck(cx)), CXTypeName(c.Expected));
    EXPECT_TRUE(TSpecificCX::IsCXOfKind(cx, c.Expected));
  }
}

TEST_F(IdentifierKindsTest, PerKindTestsAreTheRowsAlone) {
  // An NI under AUSDVA with type DVG classifies as the individual identifier,
  // but the gold-card test on its own still passes.
  auto cx = MakeCX("AUSDVA", "DVG", "1");
  EXPECT_TRUE(IsCXDVAGold(cx.get()));
  EXPECT_FALSE(IsCXDVAWhite(cx.get()));
  EXPECT_TRUE(IsCXMedicare(MakeCX("AUSHIC", "MC", kMedicare).get()));
  EXPECT_TRUE(IsCXHomeMedicalRecordNumber(MakeCX("home", "MR", "9", "further").get()));
  EXPECT_FALSE(IsCXHomeMedicalRecordNumber(MakeCX("home", "MR", "9", "ELSEWHERE").get()));
}

TEST_F(IdentifierKindsTest, KindSetsAndTheOutOfRangeFailure) {
  EXPECT_FALSE(IsProviderCXType(TCXType::cxMedicare));
  EXPECT_TRUE(IsProviderCXType(TCXType::cxPKIKeyName));
  EXPECT_TRUE(IsProviderCXType(TCXType::cxNewZealandHPIForRoutingIndividualAtOrgOrFacility));
  EXPECT_FALSE(IsProviderCXType(TCXType::cxAUNationalUniqueIndividualIdentifier));
  EXPECT_TRUE(CXTypeHandled(TCXType::cxNone));
  const auto outside = static_cast<TCXType>(CXTypeCount);
  try {
    CXTypeHandled(outside);
    ADD_FAILURE() << "no exception";
  } catch (const EHL7FailedMethod& e) {
    EXPECT_EQ(e.Message(),
              "CXTypeHandled Handled failed 36\rimplementation of CXTypeCheck needs "
              "to be Update");
  }
  EXPECT_THROW(TSpecificCX::IsCXOfKind(MakeCX("", "", ""), outside), EHL7FailedMethod);
  EXPECT_THROW(TSpecificCX::Create(outside), EHL7FailedMethod);
}

TEST_F(IdentifierKindsTest, PresetsCarryTheirKindsMarks) {
  auto medicare = TSpecificCX::Create(TCXType::cxMedicare);
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetNameSpaceID(), "AUSHIC");
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetUniversalID(), "");
  EXPECT_EQ(medicare->GetIdentifierTypeCode(), "MC");
  EXPECT_EQ(medicare->GetIDNumber(), "");
  EXPECT_EQ(medicare->GetAssigningFacility()->GetNameSpaceID(), "");

  auto record = TSpecificCX::Create(TCXType::cxHomeMedicalRecordNumber);
  EXPECT_EQ(record->GetAssigningAuthority()->GetUniversalID(), "1.2.36.9");
  EXPECT_EQ(record->GetAssigningFacility()->GetNameSpaceID(), "NORTHLAB");
  WriteSetting("MASTER IDENTIFIERS", "AF_NAMESPACEID", "WESTLAB");
  EXPECT_EQ(record->GetAssigningFacility()->GetNameSpaceID(), "NORTHLAB") << "copied at creation";

  auto practice = TSpecificCX::Create(TCXType::cxMyPracticeID);
  EXPECT_EQ(practice->GetAssigningAuthority()->GetNameSpaceID(), "WESTLAB");
  EXPECT_EQ(practice->GetAssigningAuthority()->GetUniversalID(), "1.2.36.1");
  EXPECT_EQ(practice->GetAssigningFacility()->GetNameSpaceID(), "");
  EXPECT_EQ(TSpecificCX::Create(TCXType::cxNATA)->GetIdentifierTypeCode(), "");

  // Every preset, once it has a number, classifies as its own kind.
  for (int k = 1; k < CXTypeCount; ++k) {
    const auto kind = static_cast<TCXType>(k);
    auto cx = TSpecificCX::Create(kind);
    cx->SetIDNumber(kind == TCXType::cxMedicare                           ? kMedicare
                    : kind == TCXType::cxAUContractedServiceProvider      ? "8003630000000001"
                    : kind == TCXType::cxAUGeneralSupportingOrganisations ? "8003640000000001"
                                                                          : "12345");
    EXPECT_EQ(CXTypeName(CXTypeCheck(cx)), CXTypeName(kind));
  }

  medicare->SetCheckDigit("7");
  EXPECT_EQ(medicare->GetCheckDigit(), "");
  auto hd = TkxInterfacedObject::Create<TDefaultHD>("A", "B", "C");
  medicare->SetAssigningAuthority(hd);
  hd->SetNameSpaceID("changed");
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetNameSpaceID(), "A");
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetUniversalIDType(), "C");
  medicare->SetAssigningAuthority(nullptr);
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetNameSpaceID(), "");
}

TEST_F(IdentifierKindsTest, AHomeCXReadsTheRegistrarAndRefusesChanges) {
  auto home = TkxInterfacedObject::Create<THomeCX>();
  EXPECT_EQ(home->GetAssigningAuthority()->GetNameSpaceID(), "NETAA");
  EXPECT_EQ(home->GetAssigningFacility()->GetNameSpaceID(), "NORTHLAB");
  try {
    home->SetAssigningFacility(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "This object is for default values - cannot be changed");
  }
}

TEST_F(IdentifierKindsTest, KindsReadFromAMessage) {
  THL7MessageSegmentPtr pid = THL7ComboBase::NewHL7SegmentFromText(
      "PID", std::string("PID|1||") + kMedicare +
                 "^^^AUSHIC^MC~77^^^NETAA&1.2.36.9&ISO^MR^NORTHLAB&1.2.36.1&ISO");
  auto cx = HL7DataTypeAt<IHL7CX>(pid, 3);
  EXPECT_EQ(CXTypeCheck(cx), TCXType::cxMedicare);
  auto second = HL7DataTypeAt<IHL7CX>(pid, 3);
  dynamic_cast<THL7MessageBase*>(second.get())->SetRepeat(2);
  EXPECT_EQ(CXTypeName(CXTypeCheck(second)), "cxHomeMedicalRecordNumber");
}

// The identifier decoder's operations by kind, and the one rule for a
// list's provider ID.
std::string DecoderProviderID(const std::string& text, TCXType& kind) {
  std::string id = "unchanged";
  kind = TCXType::cxMedicare;
  const bool found = TkxInterfacedObject::Create<TCXDecoder>(text)->GetProviderID(id, kind);
  return found ? id : "none:" + id;
}

// The same identifiers as PID-3 of a message, through the segment's list view.
std::string FieldListProviderID(const std::string& text, TCXType& kind) {
  THL7ComboBase combo;
  combo.SetHL7MessageString("MSH|^~\\&|A|B|||20240101||ADT^A04|C1|P|2.3.1\rPID|1||" + text + "\r");
  auto pid = Supports<IPID>(IInterfacePtr(combo.HL7Decoder().SegmentAt(1)));
  std::string id = "unchanged";
  kind = TCXType::cxMedicare;
  const bool found = pid->GetInternal_ID_List()->GetProviderID(id, kind);
  return found ? id : "none:" + id;
}

TEST_F(IdentifierKindsTest, IdentifierKindsFindDeleteAndAppendPresets) {
  auto cx = TkxInterfacedObject::Create<TCXDecoder>("1^^^OTHER^UR~222^^^AUSHICPR~333^^^AUSHICPR");
  EXPECT_EQ(cx->FindCompatibleItem(TCXType::cxProviderNumber)->GetIDNumber(), "333");
  EXPECT_EQ(cx->GetSpecificItem(TCXType::cxProviderNumber)->GetIDNumber(), "222");
  std::string id;
  TCXType kind = TCXType::cxNone;
  EXPECT_TRUE(cx->GetProviderID(id, kind));
  EXPECT_EQ(id, "222");
  EXPECT_EQ(kind, TCXType::cxProviderNumber);

  cx->DeleteSpecificItem(TCXType::cxProviderNumber);
  EXPECT_EQ(cx->GetasText(), "1^^^OTHER^UR");
  EXPECT_FALSE(cx->ItemExists(TCXType::cxMedicare));
  const IHL7CXPtr medicare = cx->GetSpecificItem(TCXType::cxMedicare);
  EXPECT_EQ(cx->GetCount(), 2);
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetNameSpaceID(), "AUSHIC");
  EXPECT_FALSE(cx->GetProviderID(id, kind));
  EXPECT_EQ(id, "");
  EXPECT_EQ(kind, TCXType::cxNone);

  const IHL7CXPtr detached = TextToCX("9^^^AUSHICPR");
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(CXToText(detached), "9^^^AUSHICPR");
  EXPECT_EQ(TextToCX(""), nullptr);
}

TEST_F(IdentifierKindsTest, AProviderNumberWinsElseAValidOwnNetworkNumber) {
  const std::string home = "^^^NETAA&1.2.36.9&ISO^L";
  struct TCase {
    std::string Name, Text, ID;
    TCXType Kind;
  };
  const std::vector<TCase> cases = {
      {"provider number anywhere", "1" + home + "~222^^^AUSHICPR~2123456Y" + home, "222",
       TCXType::cxProviderNumber},
      {"a valid own number before an invalid one", "2123456Y" + home + "~111" + home, "2123456Y",
       TCXType::cxOrvane},
      {"own numbers that are no provider identifier", "111" + home + "~333" + home,
       "none:", TCXType::cxNone},
      {"empty list", "", "none:", TCXType::cxNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCXType kind;
    EXPECT_EQ(DecoderProviderID(c.Text, kind), c.ID);
    EXPECT_EQ(kind, c.Kind);
    // One rule for the decoder and the segment's identifier list.
    EXPECT_EQ(FieldListProviderID(c.Text, kind), c.ID);
    EXPECT_EQ(kind, c.Kind);
  }
}

}  // namespace
}  // namespace kx::test
