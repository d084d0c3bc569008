#include "ocl/UnitsLang.h"

#include <charconv>
#include <cmath>

#include "platform/AsciiChars.h"
#include "platform/Resources.h"

namespace kx {

namespace units_lang_detail {

[[noreturn]] void Fail(const std::string& message, const std::string& name) {
  throw Exception("Units Parser: " + message + name + ")");
}

long double IntegerValue(const std::string& digits) {
  long double value = 0;
  for (char c : digits)
    if (IsAsciiDigit(c)) value = value * 10 + DecimalDigitValue(c);
  return value;
}

long double DecimalValue(const std::string& text) {
  long double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec == std::errc::result_out_of_range) return HUGE_VALL;
  return value;
}

}  // namespace units_lang_detail

using namespace units_lang_detail;

std::string TUnitsLex::TokenName(int32_t token) {
  static const std::vector<std::string_view> names = {
      "",  "",  "",  "NL", "ID", "ICONST", "RCONST", "SCONST", "+", "-", "*",
      "/", "=", ".", "[",  "]",  "(",      ")",      ",",      ";", ":", "^"};
  return TokenNameFrom(token, utokLineComment, names);
}

TUnitsStackElement& UnitsLangYaccClass::Operand(int index) const {
  return static_cast<TUnitsStackElement&>(*ElementFromProduction(index));
}

SSYaccStackElementPtr UnitsLangYaccClass::Reduce(int production, int length) {
  auto result = std::make_shared<TUnitsStackElement>();
  if (length > 0) {
    const TUnitsStackElement& first = Operand(0);
    result->SetLexeme(first.Lexeme());
    result->Number = first.Number;
    result->Units = first.Units;
    result->Name = first.Name;
  }
  TGelloMeasureRegistry& registry = Registry();
  using P = TUnitsProduction;
  switch (static_cast<P>(production)) {
    case P::DefinitionDerived: {
      const std::string& name = Operand(0).Name;
      if (registry.FindUnits(name)) Fail("units name already used (", name);
      registry.DefineDerivedUnits(name, Operand(2).Units, nullptr);
      break;
    }
    case P::DefinitionWithSubstance: {
      const std::string& name = Operand(0).Name;
      if (registry.FindUnits(name)) Fail("units name already used (", name);
      const std::string& substanceName = Operand(4).Name;
      auto substance = registry.FindSubstance(substanceName);
      if (!substance) Fail("substance name undefined (", substanceName);
      const IGelloMeasureUnitsPtr& units = Operand(2).Units;
      registry.DefineDerivedUnits(
          name, units->IsMolar() ? units->Product(substance->Units()) : units, substance);
      break;
    }
    case P::DefinitionBase: {
      const std::string& name = Operand(0).Name;
      if (registry.FindUnits(name)) Fail("units name already used (", name);
      registry.DefineBaseUnit(name);
      break;
    }
    case P::SubstanceDefinition: {
      const std::string& name = Operand(0).Name;
      if (registry.FindSubstance(name)) Fail("substance name already used (", name);
      registry.DefineSubstance(name, Operand(2).Number);
      break;
    }
    case P::NameID:
      result->Name = Operand(0).Lexeme()->Text();
      break;
    case P::NameString: {
      const std::string& text = Operand(0).Lexeme()->Text();
      result->Name = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::string();
      break;
    }
    case P::ExpressionProduct:
      result->Units = Operand(0).Units->Product(Operand(2).Units);
      break;
    case P::ExpressionQuotient:
      result->Units = Operand(0).Units->Quotient(Operand(2).Units);
      break;
    case P::FactorPower: {
      const long double exponent = std::round(Operand(2).Number);
      if (!(std::fabs(exponent) <= 10000))
        Fail("exponent out of range (", Operand(2).Lexeme()->Text());
      result->Units = Operand(0).Units->Power(static_cast<int>(exponent));
      break;
    }
    case P::ExponentPositive:
    case P::NumberInteger:
      result->Number = IntegerValue(Operand(0).Lexeme()->Text());
      break;
    case P::ExponentNegative:
      result->Number = -IntegerValue(Operand(1).Lexeme()->Text());
      break;
    case P::TermName: {
      const std::string& name = Operand(0).Name;
      auto units = registry.FindUnits(name);
      if (!units) Fail("units name undefined (", name);
      result->Units = units;
      break;
    }
    case P::TermScaledName: {
      const std::string& name = Operand(1).Name;
      auto units = registry.FindUnits(name);
      if (!units) Fail("units name undefined (", name);
      result->Units = units->Scaled(Operand(0).Number);
      break;
    }
    case P::TermNumber: {
      auto units = std::make_shared<TGelloMeasureUnits>();
      units->SetFactor(Operand(0).Number);
      result->Units = std::move(units);
      break;
    }
    case P::NumberReal:
      result->Number = DecimalValue(Operand(0).Lexeme()->Text());
      break;
    case P::ProgramAdd:
    case P::ProgramFirst:
    case P::StatementDefinition:
    case P::StatementSubstance:
    case P::StatementEmpty:
    case P::ExpressionFactor:
    case P::FactorTerm:  // the copied values pass on
      break;
  }
  return result;
}

TUnitsYacc* TUnitsParser::GetUnitsYacc() {
  return static_cast<TUnitsYacc*>(GetYacc());
}

void TUnitsParser::BeforeParse() {
  GetUnitsYacc()->SetRegistry(FRegistry);
}

IUnitsParserPtr CreateUnitsParser(TGelloMeasureRegistry* registry) {
  auto parser = TParserBase::Create<TUnitsParser>("UnitsLangLEX", "UnitsLangYACC",
                                                  "UnitsLangLexClass", "UnitsLangYaccClass");
  parser->SetRegistry(registry);
  return parser;
}

std::string BaseUnitsText() {
  return std::string(FindResource("TXT", "BASEUNITS"));
}

}  // namespace kx
