// The test-specific formatting table (which code is looked up for each
// question), the pairing of percentage and count results, and the defaults of
// the PIT settings.
#include <gtest/gtest.h>

#include <string>

#include "StoredValues.h"
#include "hl7/SpecificFormatting.h"

namespace kx {
namespace {

using test::CE;

TEST(SpecificFormatting, CodesAreLookedUpByTheirRules) {
  const auto table = GetSpecificFormatting();
  ASSERT_EQ(table.get(), GetSpecificFormatting().get());
  bool nameless = true, spaced = false, hide = true;

  auto loinc = CE("1558-6", "Glucose", "LN");
  EXPECT_TRUE(table->IsSpacedTest(loinc.get(), "CEN-ELFTS.v1"));
  EXPECT_TRUE(table->IsSpacedTest(loinc.get(), "cen-elfts.V1")) << "archetype in any case";
  EXPECT_FALSE(table->IsSpacedTest(loinc.get(), "CEN-UNKNOWN.v1"));

  // As the alternate identifier: GetFormatting needs the alternate system "LN",
  // IsSpacedTest takes the alternate identifier whatever its system.
  auto alternate = CE("GLU", "Glucose", "L", "1558-6", "LN");
  table->GetFormatting(alternate.get(), "CEN-ELFTS.v1", nameless, spaced, hide);
  EXPECT_TRUE(spaced);
  EXPECT_FALSE(nameless);
  auto otherSystem = CE("GLU", "Glucose", "L", "1558-6", "99X");
  EXPECT_TRUE(table->IsSpacedTest(otherSystem.get(), "CEN-ELFTS.v1"));
  table->GetFormatting(otherSystem.get(), "CEN-ELFTS.v1", nameless, spaced, hide);
  EXPECT_FALSE(spaced);

  auto pap = CE("PAP", "Cells", "L", "AT0016", "LN");
  table->GetFormatting(pap.get(), "CEN-PapSmear.v3", nameless, spaced, hide);
  EXPECT_TRUE(hide) << "codes compare without regard to case";
  auto papOther = CE("PAP", "Cells", "L", "at0016", "99X");
  table->GetFormatting(papOther.get(), "CEN-PapSmear.v3", nameless, spaced, hide);
  EXPECT_FALSE(hide);
  EXPECT_FALSE(table->IsNamelessTest(pap.get(), "CEN-PapSmear.v3"));
  EXPECT_FALSE(table->IsSpacedTest(nullptr, "CEN-ELFTS.v1"));
}

TEST(SpecificFormatting, PercentPairsWithItsCount) {
  const struct {
    const char* PercentType;
    const char* Units;
    const char* PercentText;
    const char* NextType;
    const char* NextText;
    bool Pairs;
  } cases[] = {
      {"NM", "%", "Neutrophils %", "NM", "Neutrophils  Count", true},
      {"NM", "%", "Neutrophils %", "NM", "Neutrophils Count", false},
      {"NM", "%", "Lymphocytes", "SN", "LYMPHOCYTES", true},
      {"NM", "%", "Neutrophils %", "ST", "Neutrophils  Count", false},
      {"NM", "g/L", "Neutrophils %", "NM", "Neutrophils  Count", false},
      {"ST", "%", "Neutrophils %", "NM", "Neutrophils  Count", false},
      {"NM", "%", "", "NM", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPercentOfCount(c.PercentType, c.Units, c.PercentText, c.NextType, c.NextText),
              c.Pairs)
        << c.PercentText << " / " << c.NextText;
}

TEST(SpecificFormatting, PITSettingsDefaults) {
  const auto settings = NewPITSettings();
  EXPECT_EQ(settings->GetSurgeryCode(), "xxx");
  EXPECT_FALSE(settings->GetRerun());
  EXPECT_EQ(settings->GetCumulativeView(), nullptr);
  EXPECT_FALSE(settings->GetDisplaySegmentOnly());
  EXPECT_EQ(NewPITSettingsForSurgery("OV")->GetSurgeryCode(), "OV");
}

}  // namespace
}  // namespace kx
