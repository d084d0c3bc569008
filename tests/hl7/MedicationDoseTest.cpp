#include <gtest/gtest.h>

#include <string>

#include "hl7/MedicationDose.h"

namespace kx {
namespace {

TEST(MedicationDose, AmountsRangesAndFractions) {
  struct TCase {
    const char* Text;
    const char* Amount;
    const char* Max;
    const char* Units;
  };
  const TCase cases[] = {
      {"2", "2", "", ""},
      {"1-2 tablets", "1", "2", "tablets"},
      {"1/2 tablet", "0.5", "", "tablet"},  // not "12" and "/tablet"
      {"1/2-1 tablet", "0.5", "1", "tablet"},
      {"10 mL", "10", "", "mL"},
      {"2.5 mg", "2.5", "", "mg"},
      {"1/0 tablet", "1/0", "", "tablet"},  // no value: left as written
      {"2+ tablets", "2+", "", "+tablets"},
      {"mg/kg", "", "", "mg/kg"},  // a slash between letters stays in the units
  };
  for (const auto& c : cases) {
    const TMedicationDose dose = SplitDose(c.Text);
    EXPECT_EQ(dose.Amount, c.Amount) << c.Text;
    EXPECT_EQ(dose.Max, c.Max) << c.Text;
    EXPECT_EQ(dose.Units, c.Units) << c.Text;
  }
}

TEST(MedicationDose, RoutesFromTheDrugName) {
  struct TCase {
    const char* Name;
    const char* Identifier;
    const char* Text;
  };
  const TCase cases[] = {
      {"Paracetamol 500mg tablet", "PO", "Per Oral"},
      {"Amoxycillin capsule", "PO", "Per Oral"},
      {"Hydrocortisone Cream 1%", "AP", "Apply Externally"},
      {"Chloramphenicol eye drops", "OP", "Opthalmic"},
      {"Glycerol SUPPOSITORY", "PR", "Rectal"},
      {"Salbutamol inhaler", "", "Not specified"},
  };
  for (const auto& c : cases) {
    const TMedicationRoute route = RouteFromDrugName(c.Name);
    EXPECT_EQ(route.Identifier, c.Identifier) << c.Name;
    EXPECT_EQ(route.Text, c.Text) << c.Name;
    EXPECT_EQ(route.Known, route.CodingSystem == "HL70162") << c.Name;
    EXPECT_EQ(route.Known, *c.Identifier != '\0') << c.Name;
  }
}

}  // namespace
}  // namespace kx
