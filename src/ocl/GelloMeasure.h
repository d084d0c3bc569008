// Units of measure and substances of the clinical rules language: units are a
// factor times a product of base units raised to integer exponents, optionally
// bound to a substance; a substance has a molecular weight and the units of its
// molar mass. The measure registry holds the named units and substances.
//
// Units and substances are immutable once registered and may be shared between
// threads. The registry is thread safe (one lock around its tables).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class EGelloMeasureException : public Exception {
  using Exception::Exception;
};

class IGelloMeasureUnits;
class IGelloSubstance;
using IGelloMeasureUnitsPtr = std::shared_ptr<IGelloMeasureUnits>;
using IGelloSubstancePtr = std::shared_ptr<IGelloSubstance>;

// A base unit. The registry marks its amount-of-substance unit ("mol").
struct TGelloBaseUnit {
  std::string Name;
  bool AmountOfSubstance = false;
};
using TGelloBaseUnitPtr = std::shared_ptr<const TGelloBaseUnit>;

class IGelloMeasureUnits : public virtual IInterface {
 public:
  virtual std::string Name() = 0;
  virtual long double Factor() = 0;
  // Only new dimensionless units (no base units) take a factor; raises
  // EGelloMeasureException otherwise.
  virtual void SetFactor(long double value) = 0;
  virtual IGelloSubstancePtr Substance() = 0;
  // The base units with their nonzero exponents, ordered by name.
  virtual std::vector<std::pair<TGelloBaseUnitPtr, int>> Dimensions() = 0;
  // The exponent of the named base unit (0 when absent).
  virtual int Exponent(const std::string& baseUnitName) = 0;
  // New units; the operands stay unchanged.
  virtual IGelloMeasureUnitsPtr Product(const IGelloMeasureUnitsPtr& other) = 0;
  virtual IGelloMeasureUnitsPtr Quotient(const IGelloMeasureUnitsPtr& other) = 0;
  // Exponent 0 gives new dimensionless units.
  virtual IGelloMeasureUnitsPtr Power(int exponent) = 0;
  virtual IGelloMeasureUnitsPtr Scaled(long double factor) = 0;
  // The exponent of the amount-of-substance base unit is exactly 1.
  virtual bool IsMolar() = 0;
};

class IGelloSubstance : public virtual IInterface {
 public:
  virtual std::string Name() = 0;
  virtual long double MolecularWeight() = 0;
  // The units of the substance's molar mass.
  virtual IGelloMeasureUnitsPtr Units() = 0;
};

class TGelloMeasureUnits : public IGelloMeasureUnits,
                           public std::enable_shared_from_this<TGelloMeasureUnits> {
 public:
  using TDimensions = std::vector<std::pair<TGelloBaseUnitPtr, int>>;

  // New dimensionless units of factor 1.
  TGelloMeasureUnits() = default;
  TGelloMeasureUnits(long double factor, TDimensions dimensions, std::string name = {},
                     IGelloSubstancePtr substance = nullptr);

  std::string Name() override { return FName; }
  long double Factor() override { return FFactor; }
  void SetFactor(long double value) override;
  IGelloSubstancePtr Substance() override { return FSubstance; }
  TDimensions Dimensions() override { return FDimensions; }
  int Exponent(const std::string& baseUnitName) override;
  IGelloMeasureUnitsPtr Product(const IGelloMeasureUnitsPtr& other) override;
  IGelloMeasureUnitsPtr Quotient(const IGelloMeasureUnitsPtr& other) override;
  IGelloMeasureUnitsPtr Power(int exponent) override;
  IGelloMeasureUnitsPtr Scaled(long double factor) override;
  bool IsMolar() override;

 private:
  IGelloMeasureUnitsPtr Combine(const IGelloMeasureUnitsPtr& other, int sign);

  long double FFactor = 1;
  TDimensions FDimensions;  // ordered by name, no zero exponents
  std::string FName;
  IGelloSubstancePtr FSubstance;
};

class TGelloSubstance : public IGelloSubstance {
 public:
  TGelloSubstance(std::string name, long double molecularWeight, IGelloMeasureUnitsPtr units)
      : FName(std::move(name)), FMolecularWeight(molecularWeight), FUnits(std::move(units)) {}
  std::string Name() override { return FName; }
  long double MolecularWeight() override { return FMolecularWeight; }
  IGelloMeasureUnitsPtr Units() override { return FUnits; }

 private:
  std::string FName;
  long double FMolecularWeight;
  IGelloMeasureUnitsPtr FUnits;
};

class TGelloMeasureRegistry : public TObject {
 public:
  // The registered units of exactly that name (case-sensitive), or nullptr.
  IGelloMeasureUnitsPtr FindUnits(const std::string& name);
  // The registered units of that name, or new units of one new base unit of
  // that name (logged "UnitsFactory added unknown base unit <name>"). The base
  // unit "mol" becomes the amount-of-substance unit.
  IGelloMeasureUnitsPtr DefineBaseUnit(const std::string& name);
  // nullptr when units of the name exist; else registers a copy of the units
  // under the name with the substance (logged "UnitsFactory added derived unit <name>").
  IGelloMeasureUnitsPtr DefineDerivedUnits(const std::string& name,
                                           const IGelloMeasureUnitsPtr& units,
                                           const IGelloSubstancePtr& substance);
  IGelloSubstancePtr FindSubstance(const std::string& name);
  // The registered substance of that name, or a new one. A new substance with a
  // weight of exactly 0 raises EGelloMeasureException "creating a new substance
  // without molecular weight". Its units are the weight in g/mol (base units kg and mol).
  IGelloSubstancePtr DefineSubstance(const std::string& name, long double molecularWeight);
  TGelloBaseUnitPtr AmountOfSubstanceUnit();

 private:
  IGelloMeasureUnitsPtr DefineBaseUnitLocked(const std::string& name);

  std::mutex FLock;
  std::map<std::string, IGelloMeasureUnitsPtr> FUnits;
  std::map<std::string, IGelloSubstancePtr> FSubstances;
  TGelloBaseUnitPtr FAmountOfSubstance;
};

// The process-wide registry, created on first use.
TGelloMeasureRegistry& GelloMeasureRegistry();

}  // namespace kx
