// The composite copy routines, on detached stand-ins expanded from the same
// component tables: every type with a rule is filled, copied and compared,
// and its nil and identity behaviour follows its rule. Then the routines
// written by hand: HD by version, the cross-type fillers, the clear routines,
// the HD comparison and the interpreter copy of OBR-32 to 35.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "HL7AssignWalkers.h"
#include "HL7TestValues.h"
#include "hl7/HL7Assign.h"

namespace kx {
namespace {

using test::CollectFilled;
using test::Diff;
using test::Fill;
using test::NewTestValue;

// ---- One case per composite type with a rule.

struct TCompositeCase {
  const char* Type;
  // A, B, C, D; P for C with an assigned destination required.
  char Rule;
  // Fills a source and a destination, copies and returns the differences.
  std::function<std::vector<std::string>()> CopyDiffers;
  // Copies from nil into a filled destination: the copied components left
  // filled, and whether the destination still equals its own filling.
  std::function<std::pair<std::vector<std::string>, bool>()> FromNil;
  // Copies a filled value onto itself: whether it still equals its filling.
  std::function<bool()> OntoItself;
  // Copies into nil (raises for rule D).
  std::function<void()> IntoNil;
  // How many components a filled value has beyond an empty one.
  std::function<size_t()> Written;
};

template <class I, class Assign>
TCompositeCase MakeCase(const char* Type, char Rule, Assign Copy) {
  TCompositeCase c{Type, Rule, {}, {}, {}, {}, {}};
  c.CopyDiffers = [=] {
    auto source = NewTestValue<I>();
    auto dest = NewTestValue<I>();
    Fill(source, "src");
    Fill(dest, "old");
    Copy(source, dest);
    std::vector<std::string> differences;
    Diff(source, dest, Type, differences);
    return differences;
  };
  c.FromNil = [=] {
    auto dest = NewTestValue<I>();
    auto reference = NewTestValue<I>();
    Fill(dest, "old");
    Fill(reference, "old");
    Copy(nullptr, dest);
    std::vector<std::string> filled, differences;
    CollectFilled(dest, Type, filled);
    Diff(reference, dest, Type, differences);
    return std::make_pair(filled, differences.empty());
  };
  c.OntoItself = [=] {
    auto value = NewTestValue<I>();
    auto reference = NewTestValue<I>();
    Fill(value, "v");
    Fill(reference, "v");
    Copy(value, value);
    std::vector<std::string> differences;
    Diff(reference, value, Type, differences);
    return differences.empty();
  };
  c.IntoNil = [=] {
    auto source = NewTestValue<I>();
    Fill(source, "src");
    Copy(source, nullptr);
  };
  c.Written = [=] {
    auto value = NewTestValue<I>();
    Fill(value, "v");
    std::vector<std::string> differences;
    Diff(value, NewTestValue<I>(), Type, differences);
    return differences.size();
  };
  return c;
}

#define KX_TEST_CASE(Type, Intf, Parent, Rule, Id) KX_TEST_CASE_##Rule(Type, Intf)
#define KX_TEST_CASE_RULE(Type, Intf, R)                \
  if constexpr (!std::is_abstract_v<test::TTest##Type>) \
    cases.push_back(MakeCase<Intf>(                     \
        #Type, R, [](const Intf##Ptr& s, const Intf##Ptr& d) { HL7Assign##Type(s, d); }));
#define KX_TEST_CASE_A(Type, Intf) KX_TEST_CASE_RULE(Type, Intf, 'A')
#define KX_TEST_CASE_B(Type, Intf) KX_TEST_CASE_RULE(Type, Intf, 'B')
#define KX_TEST_CASE_C(Type, Intf) KX_TEST_CASE_RULE(Type, Intf, 'C')
#define KX_TEST_CASE_CAssert(Type, Intf) KX_TEST_CASE_RULE(Type, Intf, 'P')
#define KX_TEST_CASE_D(Type, Intf) KX_TEST_CASE_RULE(Type, Intf, 'D')
#define KX_TEST_CASE_Own(Type, Intf)
#define KX_TEST_CASE_None(Type, Intf)

std::vector<TCompositeCase> CompositeCases() {
  std::vector<TCompositeCase> cases;
  KX_HL7_DATATYPES(KX_TEST_CASE)
  return cases;
}

TEST(HL7AssignComposite, EveryCopiedComponentArrives) {
  const auto cases = CompositeCases();
  ASSERT_GE(cases.size(), 40u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    EXPECT_GT(c.Written(), 0u);
    EXPECT_EQ(c.CopyDiffers(), std::vector<std::string>{});
  }
}

TEST(HL7AssignComposite, NilSourceFollowsTheRule) {
  for (const auto& c : CompositeCases()) {
    SCOPED_TRACE(c.Type);
    const auto [filled, unchanged] = c.FromNil();
    if (c.Rule == 'A' || c.Rule == 'D') {
      EXPECT_TRUE(unchanged);  // nothing happens
    } else {
      EXPECT_EQ(filled, std::vector<std::string>{});  // every copied component cleared
    }
  }
}

TEST(HL7AssignComposite, SameObjectAndNilDestination) {
  for (const auto& c : CompositeCases()) {
    SCOPED_TRACE(c.Type);
    EXPECT_TRUE(c.OntoItself());
    if (c.Rule == 'D' || c.Rule == 'P')
      EXPECT_THROW(c.IntoNil(), EAssertionFailed);
    else
      EXPECT_NO_THROW(c.IntoNil());
  }
}

TEST(HL7AssignComposite, ProviderIDNeedsADestination) {
  EXPECT_THROW(HL7AssignPRD_ID(NewTestValue<IHL7PRD_ID>(), nullptr), EAssertionFailed);
}

TEST(HL7AssignComposite, NameRepresentationCodeStaysAndTheNestedNameIsClearedInPlace) {
  auto source = NewTestValue<IHL7XCN>();
  auto dest = NewTestValue<IHL7XCN>();
  Fill(source, "src");
  Fill(dest, "old");
  const IHL7FNPtr ownFamilyName = dest->GetFamilyNameEx();
  HL7AssignXCN(source, dest);
  EXPECT_EQ(dest->GetNameRepresentationCode(), "old.NameRepresentationCode");
  EXPECT_EQ(dest->GetFamilyNameEx(), ownFamilyName);  // copied into, never replaced
  HL7AssignXCN(nullptr, dest);
  EXPECT_EQ(dest->GetFamilyNameEx()->GetSurname(), "");
  EXPECT_EQ(dest->GetAssigningAuthority()->GetUniversalID(), "");
  EXPECT_EQ(dest->GetNameValidityRange()->GetRangeStartDate(), "");
  EXPECT_EQ(dest->GetNameRepresentationCode(), "old.NameRepresentationCode");
}

// ---- HD by version.

IHL7HDPtr MakeHD(const std::string& ns, const std::string& id, const std::string& type) {
  auto hd = NewTestValue<IHL7HD>();
  hd->SetNameSpaceID(ns);
  hd->SetUniversalID(id);
  hd->SetUniversalIDType(type);
  return hd;
}

std::vector<std::string> Parts(const IHL7HDPtr& hd) {
  return {hd->GetNameSpaceID(), hd->GetUniversalID(), hd->GetUniversalIDType()};
}

TEST(HL7AssignHD, VersionDecidesTheUniversalParts) {
  struct TCase {
    THL7Version Version;
    std::vector<std::string> Expected;
  };
  const TCase cases[] = {
      {THL7Version::v21, {"LAB", "", ""}},
      {THL7Version::v22, {"LAB", "", ""}},
      {THL7Version::v23, {"LAB", "1.2.36", "ISO"}},
      {THL7Version::v251, {"LAB", "1.2.36", "ISO"}},
      {THL7Version::vNone, {"LAB", "1.2.36", "ISO"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Version));
    auto dest = MakeHD("OLD", "9.9", "DNS");
    HL7AssignHD(MakeHD("LAB", "1.2.36", "ISO"), dest, c.Version);
    EXPECT_EQ(Parts(dest), c.Expected);
  }
}

TEST(HL7AssignHD, SameObjectNilSourceAndTheInterfaceCast) {
  auto hd = MakeHD("LAB", "1.2.36", "ISO");
  HL7AssignHD(hd, hd, THL7Version::v22);
  EXPECT_EQ(Parts(hd), (std::vector<std::string>{"LAB", "1.2.36", "ISO"}));
  HL7AssignHD(nullptr, hd, THL7Version::vNone);
  EXPECT_EQ(Parts(hd), (std::vector<std::string>{"", "", ""}));

  auto into = MakeHD("", "", "");
  HL7AssignHDIntf(MakeHD("A", "B", "C"), into, THL7Version::vNone);
  EXPECT_EQ(Parts(into), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_NO_THROW(HL7AssignHDIntf(MakeHD("A", "B", "C"), nullptr, THL7Version::vNone));
  EXPECT_THROW(HL7AssignHDIntf(MakeHD("A", "B", "C"), NewTestValue<IHL7CE>(), THL7Version::vNone),
               EInvalidCast);
}

TEST(HL7AssignHD, EqualityIsExactInEveryPart) {
  EXPECT_TRUE(HL7HDEquals(MakeHD("LAB", "1.2", "ISO"), MakeHD("LAB", "1.2", "ISO")));
  EXPECT_FALSE(HL7HDEquals(MakeHD("lab", "1.2", "ISO"), MakeHD("LAB", "1.2", "ISO")));
  EXPECT_FALSE(HL7HDEquals(MakeHD("LAB", "1.2", "ISO"), MakeHD("LAB", "1.2", "DNS")));
  EXPECT_FALSE(HL7HDEquals(MakeHD("LAB", "1.3", "ISO"), MakeHD("LAB", "1.2", "ISO")));
}

// ---- Cross-type fillers.

TEST(HL7AssignCrossType, FillersMoveTheNamedParts) {
  auto ce = NewTestValue<IHL7CE>();
  Fill(ce, "ce");
  HL7AssignHDToCE(MakeHD("NS", "UID", "ISO"), ce);
  EXPECT_EQ(ce->GetText(), "NS");
  EXPECT_EQ(ce->GetIdentifier(), "UID");
  EXPECT_EQ(ce->GetNameOfCodingSystem(), "ISO");
  EXPECT_EQ(ce->GetAlternateIdentifier(), "");
  EXPECT_EQ(ce->GetOriginalText(), "ce.OriginalText");

  auto hd = MakeHD("x", "y", "z");
  HL7AssignCEToHD(ce, hd);
  EXPECT_EQ(Parts(hd), (std::vector<std::string>{"NS", "UID", "ISO"}));
  HL7AssignCEToHD(nullptr, hd);
  EXPECT_EQ(Parts(hd), (std::vector<std::string>{"", "", ""}));

  auto ei = NewTestValue<IHL7EI>();
  ei->SetEntityIdentifier("12345");
  ei->SetNameSpaceID("LAB");
  ei->SetUniversalID("1.2.36");
  ei->SetUniversalIDType("ISO");
  auto fromEI = NewTestValue<IHL7CE>();
  fromEI->SetText("kept");
  HL7AssignEIToCE(ei, fromEI);
  EXPECT_EQ(fromEI->GetIdentifier(), "12345");
  EXPECT_EQ(fromEI->GetAlternateIdentifier(), "1.2.36");
  EXPECT_EQ(fromEI->GetNameOfAlternateCodingSystem(), "ISO");
  EXPECT_EQ(fromEI->GetAlternateText(), "LAB");
  EXPECT_EQ(fromEI->GetText(), "kept");

  auto xcn = NewTestValue<IHL7XCN>();
  xcn->SetIDNumber("0191324T");
  HL7AssignHD(MakeHD("AUSHIC", "1.2.36.1", "ISO"), xcn->GetAssigningAuthority());
  auto toEI = NewTestValue<IHL7EI>();
  HL7AssignXCNToEI(xcn, toEI);
  EXPECT_EQ(toEI->GetEntityIdentifier(), "0191324T");
  EXPECT_EQ(toEI->GetNameSpaceID(), "AUSHIC");
  EXPECT_EQ(toEI->GetUniversalIDType(), "ISO");
  HL7AssignXCNToEI(nullptr, toEI);
  EXPECT_EQ(toEI->GetEntityIdentifier(), "");
  EXPECT_EQ(toEI->GetNameSpaceID(), "");

  auto cx = NewTestValue<IHL7CX>();
  Fill(cx, "cx");
  auto named = NewTestValue<IHL7XCN>();
  Fill(named, "old");
  HL7AssignXCNItem(cx, named);
  EXPECT_EQ(named->GetIDNumber(), "cx.IDNumber");
  EXPECT_EQ(named->GetIdentifierCheckDigit(), "cx.CheckDigit");
  EXPECT_EQ(named->GetAssigningFacility()->GetNameSpaceID(), "cx.AssigningFacility.NameSpaceID");
  EXPECT_EQ(named->GetGivenName(), "old.GivenName");  // the name is not the identifier's
  HL7AssignXCNItem(nullptr, named);
  EXPECT_EQ(named->GetGivenName(), "");
  EXPECT_EQ(named->GetAssigningAuthority()->GetNameSpaceID(), "");
}

// ---- Clear routines.

TEST(HL7AssignClear, ClearCEKeepsVersionsAndOriginalText) {
  auto ce = NewTestValue<IHL7CE>();
  Fill(ce, "v");
  ClearCE(ce);
  EXPECT_EQ(ce->GetIdentifier(), "");
  EXPECT_EQ(ce->GetAlternateText(), "");
  EXPECT_EQ(ce->GetOriginalText(), "v.OriginalText");
  EXPECT_EQ(ce->GetCodingSystemVersionID(), "v.CodingSystemVersionID");
  EXPECT_EQ(ce->GetAlternateCodingSystemVersionID(), "v.AlternateCodingSystemVersionID");

  auto cx = NewTestValue<IHL7CX>();
  Fill(cx, "v");
  ClearCX(cx);
  std::vector<std::string> filled;
  CollectFilled(cx, "CX", filled);
  EXPECT_EQ(filled, std::vector<std::string>{});
  EXPECT_EQ(cx->GetAssigningFacility()->GetUniversalID(), "");

  auto vid = NewTestValue<IHL7VID>();
  Fill(vid, "v");
  ClearVID(vid);
  EXPECT_EQ(vid->GetVersionID(), "");
  EXPECT_EQ(vid->GetInternationalization_Code()->GetIdentifier(), "");
  EXPECT_EQ(vid->GetInternational_VersionID()->GetOriginalText(),
            "v.International_VersionID.OriginalText");
}

TEST(HL7AssignClear, NilArgumentsAreAssertionFailures) {
  EXPECT_THROW(ClearHD(nullptr), EAssertionFailed);
  EXPECT_THROW(ClearCX(nullptr), EAssertionFailed);
  EXPECT_THROW(ClearCE(nullptr), EAssertionFailed);
  EXPECT_THROW(ClearVID(nullptr), EAssertionFailed);
}

// ---- The interpreter of OBR-32 to 35.

TEST(HL7AssignInterpreter, RegisterMarkersAreNotCarriedOver) {
  auto source = NewTestValue<IHL7CM_OBR32_33_34_35>();
  auto dest = NewTestValue<IHL7CM_OBR32_33_34_35>();
  Fill(source, "src");
  Fill(dest, "old");
  source->SetPointOfCare("AUSHICPR");
  source->GetName()->SetSourceTable("AUSHICPR");
  HL7AssignCM_OBR32_33_34_35(source, dest);
  EXPECT_EQ(dest->GetPointOfCare(), "old.PointOfCare");
  EXPECT_EQ(dest->GetName()->GetSourceTable(), "old.Name.SourceTable");
  EXPECT_EQ(dest->GetPatientLocationType(), "src.PatientLocationType");
  EXPECT_EQ(dest->GetName()->GetFamilyName(), "src.Name.FamilyName");
  EXPECT_EQ(dest->GetName()->GetAssigningAuthority()->GetNameSpaceID(),
            "src.Name.AssigningAuthority.NameSpaceID");
  EXPECT_EQ(dest->GetName()->GetAssigningAuthority()->GetUniversalID(),
            "old.Name.AssigningAuthority.UniversalID");
  EXPECT_EQ(dest->GetFacility()->GetUniversalIDType(), "src.Facility.UniversalIDType");
}

}  // namespace
}  // namespace kx
