#include "ocl/GelloMeasure.h"

#include <algorithm>
#include <cmath>

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/LogIntf.h"

namespace kx {

namespace gello_measure_detail {

// Registry events go to the framework log while a framework runs.
void LogRegistry(const std::string& text) {
  if (!DefaultFrameworkRunning()) return;
  try {
    if (auto log = GetFramework()->Log()) log->Log(llInfo, text, "");
  } catch (const EFrameworkShutdown&) {
    // The framework stopped meanwhile: there is no log to write to.
  }
}

}  // namespace gello_measure_detail

using gello_measure_detail::LogRegistry;

// ---------------------------------------------------------------------------
// TGelloMeasureUnits

TGelloMeasureUnits::TGelloMeasureUnits(long double factor, TDimensions dimensions, std::string name,
                                       IGelloSubstancePtr substance)
    : FFactor(factor),
      FDimensions(std::move(dimensions)),
      FName(std::move(name)),
      FSubstance(std::move(substance)) {
  std::erase_if(FDimensions, [](const auto& d) { return d.second == 0; });
  std::sort(FDimensions.begin(), FDimensions.end(),
            [](const auto& a, const auto& b) { return a.first->Name < b.first->Name; });
}

void TGelloMeasureUnits::SetFactor(long double value) {
  if (!FDimensions.empty()) throw EGelloMeasureException("only dimensionless units take a factor");
  FFactor = value;
}

int TGelloMeasureUnits::Exponent(const std::string& baseUnitName) {
  for (const auto& [unit, exponent] : FDimensions)
    if (unit->Name == baseUnitName) return exponent;
  return 0;
}

IGelloMeasureUnitsPtr TGelloMeasureUnits::Combine(const IGelloMeasureUnitsPtr& other, int sign) {
  TDimensions dimensions = FDimensions;
  for (const auto& [unit, exponent] : other->Dimensions()) {
    // clang before version 16 refuses a structured binding in a lambda
    // capture: the lambda compares through a plain reference.
    const auto& wanted = unit;
    auto it = std::find_if(dimensions.begin(), dimensions.end(),
                           [&wanted](const auto& d) { return d.first == wanted; });
    if (it != dimensions.end())
      it->second += sign * exponent;
    else
      dimensions.emplace_back(unit, sign * exponent);
  }
  const long double factor = sign > 0 ? FFactor * other->Factor() : FFactor / other->Factor();
  return std::make_shared<TGelloMeasureUnits>(factor, std::move(dimensions));
}

IGelloMeasureUnitsPtr TGelloMeasureUnits::Product(const IGelloMeasureUnitsPtr& other) {
  return Combine(other, 1);
}
IGelloMeasureUnitsPtr TGelloMeasureUnits::Quotient(const IGelloMeasureUnitsPtr& other) {
  return Combine(other, -1);
}

IGelloMeasureUnitsPtr TGelloMeasureUnits::Power(int exponent) {
  if (exponent == 0) return std::make_shared<TGelloMeasureUnits>();
  TDimensions dimensions = FDimensions;
  for (auto& d : dimensions) d.second *= exponent;
  return std::make_shared<TGelloMeasureUnits>(std::pow(FFactor, static_cast<long double>(exponent)),
                                              std::move(dimensions));
}

IGelloMeasureUnitsPtr TGelloMeasureUnits::Scaled(long double factor) {
  return std::make_shared<TGelloMeasureUnits>(FFactor * factor, FDimensions);
}

bool TGelloMeasureUnits::IsMolar() {
  for (const auto& [unit, exponent] : FDimensions)
    if (unit->AmountOfSubstance) return exponent == 1;
  return false;
}

// ---------------------------------------------------------------------------
// TGelloMeasureRegistry

IGelloMeasureUnitsPtr TGelloMeasureRegistry::FindUnits(const std::string& name) {
  std::lock_guard guard(FLock);
  auto it = FUnits.find(name);
  return it == FUnits.end() ? nullptr : it->second;
}

IGelloMeasureUnitsPtr TGelloMeasureRegistry::DefineBaseUnitLocked(const std::string& name) {
  if (auto it = FUnits.find(name); it != FUnits.end()) return it->second;
  auto base = std::make_shared<TGelloBaseUnit>(TGelloBaseUnit{name, name == "mol"});
  if (base->AmountOfSubstance) FAmountOfSubstance = base;
  auto units =
      std::make_shared<TGelloMeasureUnits>(1.0L, TGelloMeasureUnits::TDimensions{{base, 1}}, name);
  FUnits.emplace(name, units);
  LogRegistry("UnitsFactory added unknown base unit " + name);
  return units;
}

IGelloMeasureUnitsPtr TGelloMeasureRegistry::DefineBaseUnit(const std::string& name) {
  std::lock_guard guard(FLock);
  return DefineBaseUnitLocked(name);
}

IGelloMeasureUnitsPtr TGelloMeasureRegistry::DefineDerivedUnits(
    const std::string& name, const IGelloMeasureUnitsPtr& units,
    const IGelloSubstancePtr& substance) {
  std::lock_guard guard(FLock);
  if (FUnits.count(name)) return nullptr;
  auto copy =
      std::make_shared<TGelloMeasureUnits>(units->Factor(), units->Dimensions(), name, substance);
  FUnits.emplace(name, copy);
  LogRegistry("UnitsFactory added derived unit " + name);
  return copy;
}

IGelloSubstancePtr TGelloMeasureRegistry::FindSubstance(const std::string& name) {
  std::lock_guard guard(FLock);
  auto it = FSubstances.find(name);
  return it == FSubstances.end() ? nullptr : it->second;
}

IGelloSubstancePtr TGelloMeasureRegistry::DefineSubstance(const std::string& name,
                                                          long double molecularWeight) {
  std::lock_guard guard(FLock);
  if (auto it = FSubstances.find(name); it != FSubstances.end()) return it->second;
  if (molecularWeight == 0)
    throw EGelloMeasureException("creating a new substance without molecular weight");
  // The molar mass: the weight in g/mol, that is weight / 1000 kg/mol.
  auto kilogram = DefineBaseUnitLocked("kg");
  auto mole = DefineBaseUnitLocked("mol");
  auto units = kilogram->Quotient(mole)->Scaled(molecularWeight / 1000.0L);
  auto substance = std::make_shared<TGelloSubstance>(name, molecularWeight, std::move(units));
  FSubstances.emplace(name, substance);
  return substance;
}

TGelloBaseUnitPtr TGelloMeasureRegistry::AmountOfSubstanceUnit() {
  std::lock_guard guard(FLock);
  return FAmountOfSubstance;
}

TGelloMeasureRegistry& GelloMeasureRegistry() {
  static TGelloMeasureRegistry registry;
  return registry;
}

}  // namespace kx
