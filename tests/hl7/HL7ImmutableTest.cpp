// Immutable copies: every getter answers the copy, every setter raises and
// leaves the value, changes to the source after the copy do not reach it, and
// the HD list refuses every change.
#include <gtest/gtest.h>

#include "StoredValues.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Immutable.h"
#include "platform/Exception.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

using namespace test;  // the stored stand-in values

std::shared_ptr<TStoredXCN> SourceXCN() {
  auto xcn = Make<TStoredXCN>();
  xcn->SetIDNumber("049960CT");
  xcn->SetFamilyName("Smith");
  xcn->SetGivenName("John");
  xcn->SetPrefix("DR");
  auto family = Make<TStoredFN>();
  family->SetSurname("Smith");
  xcn->SetFamilyNameEx(family);
  auto authority = Make<TStoredHD>();
  authority->SetNameSpaceID("AUSHICPR");
  xcn->SetAssigningAuthority(authority);
  auto context = Make<TStoredCE>();
  context->SetIdentifier("L");
  xcn->SetNameContext(context);
  auto range = Make<TStoredDR>();
  range->SetRangeStartDate("20200101");
  range->SetRangeEndDate("20301231");
  xcn->SetNameValidityRange(range);
  return xcn;
}

std::string Refusal(const std::function<void()>& call) {
  return test::MessageOf<EHL7ImmutableViolationAttempt>(call);
}

TEST(HL7ImmutableTest, AnImmutableXCNAnswersItsCopyAndRefusesEverySetter) {
  auto source = SourceXCN();
  IHL7XCNPtr copy = ImmutableOf(IHL7XCNPtr(source));
  EXPECT_EQ(copy->GetIDNumber(), "049960CT");
  EXPECT_EQ(copy->GetFamilyName(), "Smith");
  EXPECT_EQ(copy->GetGivenName(), "John");
  EXPECT_EQ(copy->GetFamilyNameEx()->GetSurname(), "Smith");
  EXPECT_EQ(copy->GetAssigningAuthority()->GetNameSpaceID(), "AUSHICPR");
  EXPECT_EQ(copy->GetNameContext()->GetIdentifier(), "L");
  EXPECT_EQ(copy->GetNameValidityRange()->GetRangeStartDate(), "20200101");
  EXPECT_EQ(copy->GetNameValidityRange()->GetRangeEndDate(), "20301231");
  EXPECT_EQ(copy->GetAssigningFacility()->GetNameSpaceID(), "") << "a nil part reads empty";

  const std::function<void()> setters[] = {
      [&] { copy->SetIDNumber("X"); },
      [&] { copy->SetFamilyName("X"); },
      [&] { copy->SetGivenName("X"); },
      [&] { copy->SetFamilyNameEx(Make<TStoredFN>()); },
      [&] { copy->SetAssigningAuthority(Make<TStoredHD>()); },
      [&] { copy->GetFamilyNameEx()->SetSurname("X"); },
      [&] { copy->GetAssigningAuthority()->SetNameSpaceID("X"); },
      [&] { copy->GetNameContext()->SetText("X"); },
      [&] { copy->GetNameValidityRange()->SetRangeEndDate("X"); },
  };
  for (const auto& setter : setters)
    EXPECT_EQ(Refusal(setter), "cannot be set property on immutable object");
  EXPECT_EQ(copy->GetIDNumber(), "049960CT");
  EXPECT_EQ(copy->GetFamilyNameEx()->GetSurname(), "Smith");
  EXPECT_EQ(copy->GetAssigningAuthority()->GetNameSpaceID(), "AUSHICPR");

  // The copy is independent of its source.
  source->SetIDNumber("changed");
  source->GetFamilyNameEx()->SetSurname("changed");
  source->GetAssigningAuthority()->SetNameSpaceID("changed");
  EXPECT_EQ(copy->GetIDNumber(), "049960CT");
  EXPECT_EQ(copy->GetFamilyNameEx()->GetSurname(), "Smith");
  EXPECT_EQ(copy->GetAssigningAuthority()->GetNameSpaceID(), "AUSHICPR");
  // Also as the name-only interface.
  EXPECT_NE(std::dynamic_pointer_cast<IHL7XXN>(copy), nullptr);

  IHL7XCNPtr empty = Make<TImmutableXCN>();
  EXPECT_EQ(empty->GetFamilyNameEx()->GetSurname(), "");
  EXPECT_EQ(Refusal([&] { empty->GetFamilyNameEx()->SetSurname("X"); }),
            "cannot be set property on immutable object");
}

TEST(HL7ImmutableTest, ImmutableHDsAndTheirList) {
  IHL7HDPtr hd = Make<TImmutableHD>(std::string("LAB"), std::string("1.2.3"), std::string("ISO"));
  EXPECT_EQ(ImmutableOf(hd), hd) << "an immutable value is shared, not copied";
  EXPECT_EQ(Refusal([&] { hd->SetUniversalIDType("GUID"); }),
            "cannot be set property on immutable object");
  EXPECT_EQ(hd->GetUniversalIDType(), "ISO");

  auto mutableHD = Make<TStoredHD>();
  mutableHD->SetNameSpaceID("B");
  THDImmutableList list({hd, mutableHD, nullptr});
  ASSERT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetItem(1)->GetNameSpaceID(), "B");
  EXPECT_EQ(list.GetItem(2)->GetNameSpaceID(), "");
  mutableHD->SetNameSpaceID("changed");
  EXPECT_EQ(list.GetItem(1)->GetNameSpaceID(), "B");
  EXPECT_THROW(list.GetItem(3), EListError);
  EXPECT_EQ(Refusal([&] { list.Add(hd); }), "Cannot Add to immutable object");
  EXPECT_EQ(Refusal([&] { list.Delete(0); }), "Cannot Delete to immutable object");
  EXPECT_EQ(Refusal([&] { list.Swap(0, 1); }), "Cannot Swap to immutable object");
  EXPECT_EQ(Refusal([&] { list.Delete_Invalid_Items(); }),
            "Cannot Delete_Invalid_Items to immutable object");
  EXPECT_EQ(list.GetCount(), 3);
  // Also through the list interface, and copied from another list.
  IHL7HDListPtr asList = Make<THDImmutableList>(static_cast<IHL7HDList&>(list));
  EXPECT_EQ(asList->GetCount(), 3);
  EXPECT_EQ(Refusal([&] { asList->Add(hd); }), "Cannot Add to immutable object");
}

}  // namespace
}  // namespace kx
