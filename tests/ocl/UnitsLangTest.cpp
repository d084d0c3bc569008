#include <gtest/gtest.h>

#include <cmath>

#include "framework/OVLoggerIntf.h"
#include "ocl/Ocl.h"
#include "ocl/UnitsLang.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

class TRecordingLogger : public TOVLoggerStub {
 public:
  void SendString(const std::string& name, const std::string& value) override {
    Entries.push_back(name + " | " + value);
  }
  std::vector<std::string> Entries;
};

class UnitsLangTest : public testing::Test {
 protected:
  void SetUp() override { RegisterOcl(); }

  bool Parse(const std::string& text) { return CreateUnitsParser(&FRegistry)->ParseString(text); }
  std::string Failure(const std::string& text) {
    return test::MessageOf<Exception>([&] { Parse(text); });
  }
  IGelloMeasureUnitsPtr Units(const std::string& name) {
    auto units = FRegistry.FindUnits(name);
    EXPECT_TRUE(units) << name;
    return units;
  }

  TGelloMeasureRegistry FRegistry;
};

bool Near(long double a, long double b) {
  return std::fabs(a - b) <= 1e-12L * std::max(std::fabs(a), std::fabs(b));
}

TEST_F(UnitsLangTest, ExpressionsPowersAndFactors) {
  ASSERT_TRUE(
      Parse("m:\nkg:\ns:\n\"m^-2\":\tm^-2\nk:\t10^3\nmm:\tm/10^3\ninch:\t25.4mm\nN:\tm.kg/"
            "s^2\nhalf:\t0.5\n"));
  EXPECT_EQ(Units("m^-2")->Exponent("m"), -2);
  EXPECT_TRUE(Units("k")->Dimensions().empty());
  EXPECT_EQ(Units("k")->Factor(), 1000);
  EXPECT_TRUE(Near(Units("inch")->Factor(), 0.0254L));
  EXPECT_EQ(Units("inch")->Exponent("m"), 1);
  auto newton = Units("N");
  EXPECT_EQ(newton->Exponent("m"), 1);
  EXPECT_EQ(newton->Exponent("kg"), 1);
  EXPECT_EQ(newton->Exponent("s"), -2);
  EXPECT_EQ(newton->Name(), "N");
  EXPECT_EQ(Units("half")->Factor(), 0.5L);
}

TEST_F(UnitsLangTest, QuotedNamesKeepBlanksAndTokenCharacters) {
  ASSERT_TRUE(Parse("\"Bethesda Unit\":\n\"mg/dL\":\t\"Bethesda Unit\"/10\n\"\":\t1"));
  EXPECT_EQ(Units("mg/dL")->Exponent("Bethesda Unit"), 1);
  EXPECT_TRUE(Near(Units("mg/dL")->Factor(), 0.1L));
  EXPECT_TRUE(Units("")->Dimensions().empty());
}

TEST_F(UnitsLangTest, EmptyTextsAndCommentsDefineNothing) {
  EXPECT_TRUE(Parse(""));
  EXPECT_TRUE(Parse("// a comment line\n{ a block\n  over lines }\n\n   \r\n"));
  for (const char* name : {"a", "comment", "block", "over", "lines"})
    EXPECT_EQ(FRegistry.FindUnits(name), nullptr);
}

TEST_F(UnitsLangTest, SemanticErrorsKeepEarlierDefinitions) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {"m:\nm:", "Units Parser: units name already used (m)"},
      {"x:\tfoo", "Units Parser: units name undefined (foo)"},
      {"x:\t25.4foo", "Units Parser: units name undefined (foo)"},
      {"Na = 22.99\nNa = 23", "Units Parser: substance name already used (Na)"},
      {"mol:\nx:\tmol:Unknown", "Units Parser: substance name undefined (Unknown)"},
      {"Z = 0", "creating a new substance without molecular weight"},
  };
  for (const auto& c : cases) {
    TGelloMeasureRegistry registry;
    EXPECT_EQ(
        test::MessageOf<Exception>([&] { CreateUnitsParser(&registry)->ParseString(c.Text); }),
        c.Message)
        << c.Text;
  }
  EXPECT_EQ(Failure("a:\nb:\tundefined\nc:"), "Units Parser: units name undefined (undefined)");
  EXPECT_TRUE(FRegistry.FindUnits("a"));
  EXPECT_FALSE(FRegistry.FindUnits("c"));
}

TEST_F(UnitsLangTest, SyntaxAndLexicalErrorsRaiseAfterLogging) {
  auto logger = std::make_shared<TRecordingLogger>();
  auto previous = SetOVLogger(logger);
  ASSERT_EQ(test::CodeAndMessageOf<SSException>([&] { Parse("m:\nx: :"); }).first,
            ssErrSyncNoToken);
  SetOVLogger(previous);
  EXPECT_EQ(logger->Entries,
            (std::vector<std::string>{"Parse Error: 71 | Line: 2 Offset: 4 Value: :"}));
  ASSERT_EQ(
      test::CodeAndMessageOf<SSException>([&] { Parse("m: @"); }),
      test::TCodeAndMessage(ssErrInvalidToken, "SSLex0105e: Invalid token, Line 1, Offset 3, @"));
}

TEST_F(UnitsLangTest, ParserGivesItsTypedParser) {
  auto parser = CreateUnitsParser(&FRegistry);
  EXPECT_TRUE(parser->ParseString("m:"));
  EXPECT_NE(dynamic_cast<UnitsLangYaccClass*>(parser->GetUnitsYacc()), nullptr);
  EXPECT_NE(dynamic_cast<UnitsLangLexClass*>(parser->GetLexer()), nullptr);
  EXPECT_EQ(parser->GetLexer()->TokenName(55), "ID");
  EXPECT_EQ(parser->GetLexer()->TokenName(72), "^");
  EXPECT_EQ(parser->GetLexer()->TokenName(53), "Token Not Found");
}

TEST_F(UnitsLangTest, BaseUnitsDefineEveryListedName) {
  ASSERT_TRUE(Parse(BaseUnitsText()));
  const char* const units[] = {"m",
                               "kg",
                               "s",
                               "A",
                               "K",
                               "mol",
                               "cd",
                               "rad",
                               "sr",
                               "",
                               "%",
                               "Hz",
                               "N",
                               "Pa",
                               "J",
                               "W",
                               "V",
                               "C",
                               "F",
                               "ohm",
                               "S",
                               "Wb",
                               "T",
                               "H",
                               "lm",
                               "lx",
                               "Bq",
                               "Gy",
                               "Sv",
                               "kat",
                               "cm",
                               "mm",
                               "um",
                               "nm",
                               "km",
                               "inch",
                               "foot",
                               "m^2",
                               "mm^2",
                               "cm^2",
                               "ms",
                               "us",
                               "ns",
                               "min",
                               "h",
                               "d",
                               "24h",
                               "a",
                               "yr",
                               "g",
                               "mg",
                               "ug",
                               "ng",
                               "pg",
                               "m^3",
                               "L",
                               "dL",
                               "mL",
                               "uL",
                               "nL",
                               "pL",
                               "fL",
                               "mmol",
                               "umol",
                               "nmol",
                               "pmol",
                               "mol/L",
                               "mmol/L",
                               "umol/L",
                               "nmol/L",
                               "pmol/L",
                               "mmol/24h",
                               "umol/24h",
                               "mmol/kg",
                               "g/L",
                               "g/dL",
                               "mg/L",
                               "ug/L",
                               "ng/L",
                               "ng/mL",
                               "pg/L",
                               "mg/dL",
                               "mg/24h",
                               "mg/mmol",
                               "MM",
                               "IU",
                               "EIU",
                               "U",
                               "mU",
                               "kU",
                               "10^9/L",
                               "x10*9/L",
                               "10^12/L",
                               "x10*12/L",
                               "IU/L",
                               "IU/mL",
                               "U/L",
                               "U/mL",
                               "EIU/mL",
                               "mU/L",
                               "kU/L",
                               "/uL",
                               "Bethesda Unit",
                               "units",
                               "cells",
                               "cells/uL",
                               "mmHg",
                               "mol:Na",
                               "mmol/L:Na",
                               "umol/L:Na",
                               "mg/dL:Na",
                               "mol:Ca",
                               "mmol/L:Ca",
                               "umol/L:Ca",
                               "mg/dL:Ca",
                               "mm/h",
                               "mm/hr",
                               "10*3/uL",
                               "10*6/uL"};
  for (const char* name : units) EXPECT_TRUE(FRegistry.FindUnits(name)) << name;
  EXPECT_TRUE(FRegistry.FindSubstance("Na"));
  EXPECT_TRUE(FRegistry.FindSubstance("Ca"));

  EXPECT_TRUE(Near(Units("L")->Factor(), 1e-3L));
  EXPECT_EQ(Units("L")->Exponent("m"), 3);
  EXPECT_TRUE(Near(Units("h")->Factor(), 3600));
  EXPECT_TRUE(Units("mmol/L")->IsMolar());
  EXPECT_FALSE(Units("mg/dL")->IsMolar());
  // Molar units bound to a substance become mass units: 1 mmol/L of sodium is 22.99 mg/L.
  auto sodium = Units("mmol/L:Na");
  EXPECT_EQ(sodium->Substance(), FRegistry.FindSubstance("Na"));
  EXPECT_EQ(sodium->Exponent("mol"), 0);
  EXPECT_EQ(sodium->Exponent("kg"), 1);
  EXPECT_EQ(sodium->Exponent("m"), -3);
  EXPECT_TRUE(Near(sodium->Factor() / Units("mg/L")->Factor(), 22.98976928L));
  // Other units keep their dimensions and only gain the substance.
  EXPECT_TRUE(Near(Units("mg/dL:Ca")->Factor(), Units("mg/dL")->Factor()));
  EXPECT_EQ(Units("mg/dL:Ca")->Substance(), FRegistry.FindSubstance("Ca"));
  EXPECT_TRUE(Near(Units("10*6/uL")->Factor(), 1e15L));

  // The base units cannot be defined twice.
  EXPECT_EQ(Failure(BaseUnitsText()), "Units Parser: units name already used (m)");
}

}  // namespace
}  // namespace kx
