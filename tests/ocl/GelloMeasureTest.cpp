#include <gtest/gtest.h>

#include "ocl/GelloMeasure.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

TEST(GelloMeasure, BaseAndDerivedUnits) {
  TGelloMeasureRegistry registry;
  EXPECT_EQ(registry.FindUnits("m"), nullptr);
  auto metre = registry.DefineBaseUnit("m");
  EXPECT_EQ(registry.DefineBaseUnit("m"), metre);
  EXPECT_EQ(registry.FindUnits("m"), metre);
  EXPECT_EQ(registry.FindUnits("M"), nullptr);  // names are case-sensitive
  EXPECT_EQ(registry.AmountOfSubstanceUnit(), nullptr);
  auto mole = registry.DefineBaseUnit("mol");
  ASSERT_NE(registry.AmountOfSubstanceUnit(), nullptr);
  EXPECT_EQ(registry.AmountOfSubstanceUnit()->Name, "mol");
  EXPECT_TRUE(mole->IsMolar());
  EXPECT_FALSE(mole->Power(2)->IsMolar());

  auto area = registry.DefineDerivedUnits("m2", metre->Power(2)->Scaled(4), nullptr);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->Name(), "m2");
  EXPECT_EQ(area->Factor(), 4);
  EXPECT_EQ(registry.DefineDerivedUnits("m2", metre, nullptr), nullptr);
  EXPECT_EQ(registry.FindUnits("m2"), area);
}

TEST(GelloMeasure, ArithmeticLeavesTheOperandsUnchanged) {
  TGelloMeasureRegistry registry;
  auto metre = registry.DefineBaseUnit("m");
  auto second = registry.DefineBaseUnit("s");
  auto speed = metre->Scaled(1000)->Quotient(second->Scaled(3600));
  EXPECT_EQ(speed->Exponent("m"), 1);
  EXPECT_EQ(speed->Exponent("s"), -1);
  EXPECT_NEAR(static_cast<double>(speed->Factor()), 1000.0 / 3600.0, 1e-15);
  auto none = speed->Quotient(speed);
  EXPECT_TRUE(none->Dimensions().empty());
  EXPECT_EQ(speed->Power(0)->Dimensions().size(), 0u);
  EXPECT_EQ(speed->Power(-2)->Exponent("s"), 2);
  EXPECT_EQ(metre->Factor(), 1);
  EXPECT_EQ(metre->Dimensions().size(), 1u);
  EXPECT_THROW(metre->SetFactor(2), EGelloMeasureException);
  auto dimensionless = std::make_shared<TGelloMeasureUnits>();
  dimensionless->SetFactor(7);
  EXPECT_EQ(dimensionless->Product(metre)->Factor(), 7);
}

TEST(GelloMeasure, Substances) {
  TGelloMeasureRegistry registry;
  ASSERT_EQ(test::MessageOf<EGelloMeasureException>([&] { registry.DefineSubstance("X", 0); }),
            "creating a new substance without molecular weight");
  auto glucose = registry.DefineSubstance("Glucose", 180.156L);
  EXPECT_EQ(registry.DefineSubstance("Glucose", 0), glucose);  // present: no weight needed
  EXPECT_EQ(registry.FindSubstance("Glucose"), glucose);
  EXPECT_EQ(registry.FindSubstance("glucose"), nullptr);
  // The molar mass in base units: 180.156 g/mol = 0.180156 kg/mol.
  auto units = glucose->Units();
  EXPECT_EQ(units->Exponent("kg"), 1);
  EXPECT_EQ(units->Exponent("mol"), -1);
  EXPECT_NEAR(static_cast<double>(units->Factor()), 0.180156, 1e-15);
  EXPECT_TRUE(registry.AmountOfSubstanceUnit());
}

}  // namespace
}  // namespace kx
