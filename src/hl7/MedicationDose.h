// The dose and route of a medication as written in a report's table of
// current medications: "1-2 tablets", "1/2 tablet", "Paracetamol 500mg
// tablet".
#pragma once

#include <string>

namespace kx {

struct TMedicationDose {
  std::string Amount;  // the least amount ("1" of "1-2"; "0.5" of "1/2")
  std::string Max;     // the most amount of a range, else empty
  std::string Units;   // "tablets"
};

// A fraction "a/b" of the amount becomes its decimal value; a range "a-b"
// gives Amount a and Max b.
TMedicationDose SplitDose(const std::string& Text);

struct TMedicationRoute {
  bool Known = false;        // a route word was found
  std::string Identifier;    // "PO"; empty when not known
  std::string Text;          // "Per Oral"; "Not specified" when not known
  std::string CodingSystem;  // "HL70162"; empty when not known
};

// The route from the words of the drug name (letter case ignored).
TMedicationRoute RouteFromDrugName(const std::string& Name);

}  // namespace kx
