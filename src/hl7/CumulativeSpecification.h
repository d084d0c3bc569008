// The description of a cumulative results view: which tests, how many
// results, which server to ask and how the table is laid out. A property bag:
// nothing is validated. The series formatter and the PIT converter read it;
// the conversions layer and the configuration fill it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Interface.h"

namespace kx {

struct TCumulativeValues {
  bool MatrixSwitch = true;  // handed to the result matrix unchanged
  uint8_t AggregationMode = 0;
  std::vector<std::string> Codes;  // test codes of the series
  bool SingleDateRow = false;
  bool NewestFirst = true;
  std::string QueryFrom, QueryTo;  // query settings handed to the history request
  bool HideReferenceRange = false;
  bool HideUnits = false;
  bool ShowLabNumbers = false;
  std::string IdentifierKinds;  // identifier-kind filter of the history request
  int MaxLineWidth = 0;         // 0: no limit and no name wrapping
  int MaxColumns = 3;
  std::string ServerName = "DEFAULT";
  bool UseColours = true;  // PIT headings in colour
  bool ShowTestHeading = true;
  bool NoSpacing = false;
  // Report codes (OBR-4) the cumulative section is restricted to; none: all.
  std::optional<std::vector<std::string>> ReportCodes;
};

class ICumulativeSpecification : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{5B0F3C52-8D0E-4C4B-A2E3-7F9C61D2B8A4}");
  virtual TCumulativeValues& Values() = 0;
};
using ICumulativeSpecificationPtr = std::shared_ptr<ICumulativeSpecification>;

// A view with the defaults above.
ICumulativeSpecificationPtr NewCumulativeSpecification();

}  // namespace kx
