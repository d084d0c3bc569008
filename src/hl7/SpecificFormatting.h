// Test-specific formatting of report results (for reports that follow a known
// archetype: a blank line before a result, a result shown without its name)
// and the settings of one HL7-to-PIT conversion.
//
// Thread safety: the shared formatting table is built once under the
// language's initialisation lock and only read after; a settings object
// belongs to one conversion.
#pragma once

#include <memory>
#include <string>

#include "hl7/CumulativeSpecification.h"
#include "hl7/HL7DataTypesIntf.h"
#include "platform/Interface.h"

namespace kx {

class ISpecificFormatting : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{033A92C9-57C2-43A8-8A00-B576126A669E}");
  // Whether a blank line goes before the result. The code is the identifier
  // when its coding system is "LN", else the alternate identifier.
  virtual bool IsSpacedTest(IHL7CE* Code, const std::string& Archetype) = 0;
  // The code is the identifier in "LN", else the alternate identifier in
  // "LN", else the identifier. HideName never holds for a nameless test.
  virtual void GetFormatting(IHL7CE* Code, const std::string& Archetype, bool& Nameless,
                             bool& Spaced, bool& HideName) = 0;
  // The code is the identifier in "LN", else the alternate identifier in
  // "LN", else there is none.
  virtual bool IsNamelessTest(IHL7CE* Code, const std::string& Archetype) = 0;
};
using ISpecificFormattingPtr = std::shared_ptr<ISpecificFormatting>;

// The process-wide table.
ISpecificFormattingPtr GetSpecificFormatting();

// Whether a percentage result (units "%", type NM) belongs with the count
// result after it (type NM or SN): the observation texts are equal, or the
// percentage text less its last character, followed by " Count", is the
// count's text (letter case ignored).
bool IsPercentOfCount(const std::string& PercentType, const std::string& PercentUnits,
                      const std::string& PercentText, const std::string& NextType,
                      const std::string& NextText);

class IPITSettings : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{78F8F24D-D127-4FBF-9A45-E92AE8FF81FB}");
  virtual std::string GetSurgeryCode() = 0;
  virtual void SetSurgeryCode(const std::string& Value) = 0;
  virtual bool GetRerun() = 0;
  virtual void SetRerun(bool Value) = 0;
  virtual ICumulativeSpecificationPtr GetCumulativeView() = 0;
  virtual void SetCumulativeView(const ICumulativeSpecificationPtr& Value) = 0;
  virtual bool GetDisplaySegmentOnly() = 0;
  virtual void SetDisplaySegmentOnly(bool Value) = 0;
};
using IPITSettingsPtr = std::shared_ptr<IPITSettings>;

// Settings with surgery code "xxx", no rerun, no cumulative view, all results.
IPITSettingsPtr NewPITSettings();
IPITSettingsPtr NewPITSettingsForSurgery(const std::string& SurgeryCode);
IPITSettingsPtr NewPITSettingsWithCumulativeView(const ICumulativeSpecificationPtr& View);

}  // namespace kx
