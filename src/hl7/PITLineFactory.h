// The result lines (code 301) of one PIT report from the OBX segments of one
// message, and the report's normal indicator (line 210). The factory measures
// every OBX first to fix the column widths (name, value, units, range), then
// hands each OBX to the converter of its value type (PITOBXConverters.def).
//
// Thread safety: a factory serves one conversion at a time.
#pragma once

#include <string>
#include <vector>

namespace kx {

// The parts of one OBX the lines are written from, as received (unescaped).
struct TPITObservation {
  std::string ValueType;                 // OBX-2
  std::string Identifier, Text, System;  // OBX-3.1, .2, .3
  std::string AltIdentifier, AltSystem;  // OBX-3.4, .6
  std::string SubID;                     // OBX-4
  std::vector<std::string> Value;        // components of the first OBX-5
  std::string Formatted;                 // an FT value decoded with word wrap
  std::string Namespace;                 // OBX-5.2.1, the application of an RP
  std::string Units;                     // OBX-6.1
  std::string Range;                     // OBX-7
  std::string Flag;                      // first OBX-8
  // OBX-8 absent (no flag at all)
  bool HasFlags() const { return !Flag.empty(); }
  // A flag whose first character is neither "N" nor "S".
  bool IsAbnormal() const;
  std::string FirstValue() const { return Value.empty() ? std::string() : Value[0]; }
  // OBX-3 names an archetype entry ("ENTRY" in "EN 13606", "60572-5" in
  // "LN", "ARCHETYPE" in "L", or the alternate system "ARCHETYPE").
  bool IsArchetypeHeader() const;
};

struct TPITReportResults {
  std::string TestName;         // OBR-4.2, for the heading
  std::string SendingFacility;  // MSH-4.1
  std::vector<TPITObservation> Observations;
};

// The PIT display code: coding system "PIT", or "PIT" in "AUSPDI".
bool IsPITDisplayObservation(const TPITObservation& Observation);
// A PIT display code, or any code in "AUSPDI".
bool IsReportDisplayObservation(const TPITObservation& Observation);

class TPITLineFactory {
 public:
  // Writes the result lines of the report to Lines (each ending in CR LF).
  void WriteResults(const TPITReportResults& Report, std::string& Lines, bool DisplaySegmentOnly);
  // "Y", "N" or empty (only display results without flags).
  static std::string NormalIndicator(const TPITReportResults& Report);
  // An observation is a comment by its LOINC comment code or the text
  // "COMMENT".
  static bool IsComment(const TPITObservation& Observation);

  void SetShowTestHeading(bool Value) { FShowTestHeading = Value; }

  // Column widths after the last WriteResults.
  int NameWidth() const { return FNameWidth; }
  int ValueWidth() const { return FValueWidth; }
  int UnitsWidth() const { return FUnitsWidth; }
  int RangeWidth() const { return FRangeWidth; }
  bool FirstIsDisplay() const { return FFirstIsDisplay; }

  // Shared by the converters.
  std::string NameColumn(const TPITObservation& Observation) const;
  std::string PadValue(const std::string& Text) const;
  std::string PadUnits(const std::string& Text) const;

 private:
  void Measure(const TPITReportResults& Report);

  int FNameWidth = 10;
  int FValueWidth = 12;
  int FUnitsWidth = 1;
  int FRangeWidth = 1;
  bool FFirstIsDisplay = false;
  bool FShowTestHeading = true;
};

}  // namespace kx
