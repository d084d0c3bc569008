// The units language: a small line-oriented language that defines units of
// measure and substances in the measure registry. Statements, one per line:
//   name:                       a base unit
//   name: expression            derived units (products ".", quotients "/",
//                               powers "^" with integer exponents, numbers)
//   name: expression: substance units bound to a substance
//   name = number               a substance with its molecular weight
// Names are identifiers or "quoted text"; // and { } are comments.
//
// Its parser is a grammar front end over the "BIN" resources UNITSLANGLEX and
// UNITSLANGYACC (see RegisterOcl). A units parser belongs to one thread.
#pragma once

#include <memory>
#include <string>

#include "ocl/GelloMeasure.h"
#include "parsers/ParserBase.h"

namespace kx {

// Token numbers of the units lexer table.
enum TUnitsToken : int32_t {
  utokLineComment = 51,
  utokBlockComment = 52,
  utokBlanks = 53,
  utokNewLine = 54,
  utokId = 55,
  utokIntConst = 56,
  utokRealConst = 57,
  utokStringConst = 58,
  utokPlus = 59,
  utokCaret = 72,
};

// The productions of the units language by name (resources/parsers/UnitsLang.grammar).
enum class TUnitsProduction : int {
#define KX_PRODUCTION(number, name, leftSide, rightSide) name = number,
#include "grammar/UnitsLangProductions.def"
#undef KX_PRODUCTION
};
// The numbers are part of the parser's contract: the last one pins them.
static_assert(static_cast<int>(TUnitsProduction::NumberReal) == 23);

class TUnitsStackElement : public SSYaccStackElement {
 public:
  long double Number = 0;
  IGelloMeasureUnitsPtr Units;
  std::string Name;
  IGelloSubstancePtr Substance;
};

class TUnitsLex : public SSLex {
 public:
  using SSLex::SSLex;
  std::string TokenName(int32_t token) override;
};

class TUnitsYacc : public SSYacc {
 public:
  using SSYacc::SSYacc;
  SSYaccStackElementPtr StackElement() override { return std::make_shared<TUnitsStackElement>(); }
  // The registry the definitions go to (the process-wide one unless set).
  TGelloMeasureRegistry& Registry() { return FRegistry ? *FRegistry : GelloMeasureRegistry(); }
  void SetRegistry(TGelloMeasureRegistry* registry) { FRegistry = registry; }

 private:
  TGelloMeasureRegistry* FRegistry = nullptr;
};

class UnitsLangLexClass : public TUnitsLex {
 public:
  using TUnitsLex::TUnitsLex;
};

// Semantic errors raise Exception "Units Parser: <message> (<name>)"; the
// definitions made before stay.
class UnitsLangYaccClass : public TUnitsYacc {
 public:
  using TUnitsYacc::TUnitsYacc;
  SSYaccStackElementPtr Reduce(int production, int length) override;

 private:
  TUnitsStackElement& Operand(int index) const;
};

class IUnitsParser;
using IUnitsParserPtr = std::shared_ptr<IUnitsParser>;

class IUnitsParser : public virtual IParser {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5164E5B8-2019-4D30-B47E-74CEE6E35B90}");
  virtual TUnitsYacc* GetUnitsYacc() = 0;
};

class TUnitsParser : public TParserBase, public IUnitsParser {
 public:
  using TParserBase::TParserBase;
  TUnitsYacc* GetUnitsYacc() override;
  void SetRegistry(TGelloMeasureRegistry* registry) { FRegistry = registry; }

 protected:
  // Points the parser at the registry chosen for this front end.
  void BeforeParse() override;

 private:
  TGelloMeasureRegistry* FRegistry = nullptr;
};

// A units parser over the program's tables; its definitions go to the given
// registry (the process-wide one when nullptr).
IUnitsParserPtr CreateUnitsParser(TGelloMeasureRegistry* registry = nullptr);

// The text of the "TXT" resource BASEUNITS: the base units, derived units and
// substances the rules language starts with.
std::string BaseUnitsText();

}  // namespace kx
