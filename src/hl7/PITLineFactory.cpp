#include "hl7/PITLineFactory.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/digests/Base64.h"
#include "hl7/HL7DateDisplay.h"
#include "hl7/HL7DateTime.h"
#include "hl7/SpecificFormatting.h"
#include "hl7/Wordwrapper.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr std::string_view kCR = "\r\n";

// LOINC codes of comment observations.
constexpr std::array<std::string_view, 42> kCommentCodes = {
    "8251-1",  "8262-8",  "8264-4",  "8265-1",  "8266-9",  "8267-7",  "8268-5",
    "8269-3",  "8270-1",  "8252-9",  "8253-7",  "8254-5",  "8255-2",  "8256-0",
    "8257-8",  "8258-6",  "8259-4",  "8260-2",  "8261-0",  "8263-6",  "15412-0",
    "15413-8", "15414-6", "15415-3", "15416-1", "15417-9", "15418-7", "15419-5",
    "15420-3", "15421-1", "15422-9", "15423-7", "15424-5", "15425-2", "15426-0",
    "15427-8", "15428-6", "15429-4", "15430-2", "15431-0", "70949-3", "73983-9"};

int Length(const std::string& Text) {
  return static_cast<int>(Text.size());
}

std::string Bracket(const std::string& Text) {
  return Text.empty() ? std::string() : "(" + Text + ")";
}

void AddLine(std::string& Lines, std::string_view Text) {
  Lines += "301 ";
  Lines += Text;
  Lines += kCR;
}

// The formatting characters of formatted text as PIT markers, then the lines.
std::vector<std::string> SplitMarkedLines(const std::string& Text) {
  std::string marked;
  for (const char c : Text) {
    switch (c) {
      case '\x02':
        marked += "~SBLD~";
        break;
      case '\x03':
        marked += "~EBLD~";
        break;
      case '\x0E':
        marked += "~BG04~";
        break;
      case '\x0F':
        marked += "~BG99~";
        break;
      case '\x10':
        marked += "~SUND~";
        break;
      case '\x11':
        marked += "~EUND~";
        break;
      default:
        marked += c;
    }
  }
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < marked.size(); ++i) {
    if (marked[i] == '\r' || marked[i] == '\n') {
      lines.push_back(line);
      line.clear();
      if (marked[i] == '\r' && i + 1 < marked.size() && marked[i + 1] == '\n') ++i;
    } else {
      line += marked[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string Coloured(const TPITObservation& O, const std::string& Text) {
  return O.IsAbnormal() ? "~FG04~" + Text + "~FG99~" : Text;
}

// Name, value with flag, units and range in their columns.
std::string ValueColumns(const TPITLineFactory& F, const TPITObservation& O,
                         const std::string& Value) {
  return F.NameColumn(O) + " " + F.PadValue(Value + " " + O.Flag) + " " + F.PadUnits(O.Units) +
         " " + Bracket(O.Range);
}

std::string StructuredNumber(const TPITObservation& O) {
  std::string text;
  for (std::size_t i = 0; i < O.Value.size() && i < 4; ++i) text += O.Value[i];
  return text;
}

std::string CodedText(const TPITObservation& O) {
  const std::string text = O.Value.size() > 1 ? O.Value[1] : std::string();
  return Trim(text).empty() ? O.FirstValue() : text;
}

// ---- converters: each writes the lines of one OBX.

using TWriter = void (*)(const TPITLineFactory&, const TPITObservation&, const std::string& Suffix,
                         std::string& Lines);
using TWidth = int (*)(const TPITObservation&);

void WriteUnconvertible(const TPITLineFactory&, const TPITObservation& O, const std::string&,
                        std::string& Lines) {
  AddLine(Lines, " Alert: Unable to convert data of type " + O.ValueType);
}

void WriteStringValue(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
                      std::string& Lines) {
  const bool comment = TPITLineFactory::IsComment(O);
  const std::string name = F.NameColumn(O);
  const std::string start = O.IsAbnormal() ? "~FG04~" : "";
  const std::string end = O.IsAbnormal() ? "~FG99~" : "";
  const std::string tail = (O.Units.empty() && O.Range.empty() && O.Flag.empty())
                               ? std::string()
                               : " " + O.Flag + " " + F.PadUnits(O.Units) + " " + Bracket(O.Range);
  const int width = std::max(20, 76 - Length(name) - Length(tail));
  TCharacterSet invisible;
  invisible.set(2);
  invisible.set(3);
  TStringList wrapped;
  CreateWordwrapper(O.FirstValue(), invisible, width)->Wrap(wrapped, false);
  std::vector<std::string> lines;
  for (int i = 0; i < wrapped.Count(); ++i)
    for (auto& line : SplitMarkedLines(wrapped.Strings(i))) lines.push_back(line);
  if (lines.empty()) {
    AddLine(Lines, "");
  } else if (lines.size() == 1) {
    if (comment)
      AddLine(Lines, start + "  " + lines[0] + end);
    else
      AddLine(Lines, start + ValueColumns(F, O, lines[0]) + end);
  } else {
    AddLine(Lines, start + name +
                       (lines[0] + std::string(std::max(0, width - Length(lines[0])), ' ')) + tail +
                       end);
    for (std::size_t i = 1; i < lines.size(); ++i)
      AddLine(Lines, start + std::string(name.size(), ' ') + lines[i] + end);
  }
}

void WriteNumeric(const TPITLineFactory& F, const TPITObservation& O, const std::string& Suffix,
                  std::string& Lines) {
  AddLine(Lines, Coloured(O, ValueColumns(F, O, O.FirstValue() + Suffix)));
}

void WriteStructuredNumeric(const TPITLineFactory& F, const TPITObservation& O,
                            const std::string& Suffix, std::string& Lines) {
  AddLine(Lines, Coloured(O, ValueColumns(F, O, StructuredNumber(O) + Suffix)));
}

void WriteDate(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
               std::string& Lines) {
  std::string text;
  try {
    text = F.NameColumn(O) + " " + HL7DTToDisplayString(O.FirstValue(), "d/m/yyyy");
  } catch (const std::exception&) {
    text = "Invalid date: " + O.FirstValue();
  }
  AddLine(Lines, Coloured(O, text));
}

void WriteTimeStamp(const TPITLineFactory&, const TPITObservation& O, const std::string&,
                    std::string& Lines) {
  AddLine(Lines, Coloured(O, HL7TSToDisplayString(O.FirstValue(), "d.m.yyyy hh:nn")));
}

void WriteTime(const TPITLineFactory&, const TPITObservation& O, const std::string&,
               std::string& Lines) {
  std::string text;
  try {
    text = HL7TMtoOBXDisplayString(O.FirstValue());
  } catch (const std::exception&) {
    text = "Invalid Time: " + O.FirstValue();
  }
  AddLine(Lines, Coloured(O, text));
}

// "Unspecified date range", "Starting: " start, "Ending: " end, or both
// joined by " - "; raises for an unreadable time.
std::string DateRangeText(const std::string& Start, const std::string& End) {
  const auto shown = [](const std::string& TS) {
    HL7TSToTDateTime(TS);  // refuses what is no time stamp
    return HL7TSToDisplayString(TS, "d.m.yyyy hh:nn");
  };
  if (Start.empty() && End.empty()) return "Unspecified date range";
  if (End.empty()) return "Starting: " + shown(Start);
  if (Start.empty()) return "Ending: " + shown(End);
  return shown(Start) + " - " + shown(End);
}

void WriteDateRange(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
                    std::string& Lines) {
  std::string text;
  try {
    text = F.NameColumn(O) + " " +
           DateRangeText(O.FirstValue(), O.Value.size() > 1 ? O.Value[1] : std::string());
  } catch (const std::exception&) {
    text = "Invalid date range ";
  }
  AddLine(Lines, Coloured(O, text));
}

void WriteTextValue(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
                    std::string& Lines) {
  if (IsPITDisplayObservation(O) && !F.FirstIsDisplay()) return;
  for (const auto& line : SplitMarkedLines(O.FirstValue() + "\r\n")) AddLine(Lines, line);
  AddLine(Lines, " ");
}

bool IsRTFObservation(const TPITObservation& O) {
  return SameText(O.Identifier, "RTF") || SameText(O.System, "RTF");
}

// The data of an encapsulated RTF document as text lines; any other data
// cannot be shown.
void WriteEncodedData(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
                      std::string& Lines) {
  if (IsRTFObservation(O)) {
    const std::string encoding = O.Value.size() > 3 ? O.Value[3] : std::string();
    const std::string data = O.Value.size() > 4 ? O.Value[4] : std::string();
    try {
      const std::string text = SameText(encoding, "Base64") ? Base64DecodeToString(data) : data;
      for (const auto& line : SplitMarkedLines(text)) AddLine(Lines, line);
      return;
    } catch (const std::exception&) {
      // unreadable data is reported as not convertible below
    }
  }
  AddLine(Lines,
          Coloured(O, ValueColumns(F, O, "Could Not Convert Value of type: " + O.ValueType)));
}

void WriteFormattedText(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
                        std::string& Lines) {
  const bool display = IsPITDisplayObservation(O);
  if (display && !F.FirstIsDisplay()) return;
  if (IsRTFObservation(O)) {
    for (const auto& line : SplitMarkedLines(O.FirstValue())) AddLine(Lines, line);
    return;
  }
  // The value as formatted text, wrapped to the FT line width.
  std::string text = O.Formatted.empty() ? O.FirstValue() : O.Formatted;
  text = StringReplace(text, "~SBLD~", "", true);
  text = StringReplace(text, "~EBLD~", "", true);
  if (TPITLineFactory::IsComment(O)) AddLine(Lines, "");
  for (const auto& line : SplitMarkedLines(text)) {
    if (!display) {
      AddLine(Lines, line);
    } else if (line.starts_with("301 ") || line.starts_with("309 ")) {
      Lines += line;
      Lines += kCR;
    }
  }
}

// A reference pointer as "application:pointer", bold, or coloured when
// abnormal; an archetype header writes nothing.
void WriteReferencePointer(const TPITLineFactory&, const TPITObservation& O, const std::string&,
                           std::string& Lines) {
  if (O.IsArchetypeHeader()) return;
  std::string text;
  for (const auto& line : SplitMarkedLines(O.Namespace + ":" + O.FirstValue())) text += line;
  if (text.empty()) return;
  AddLine(Lines, O.IsAbnormal() ? "~FG04~" + text + "~FG99~" : "~SBLD~" + text + "~EBLD~");
}

void WriteCoded(const TPITLineFactory& F, const TPITObservation& O, const std::string&,
                std::string& Lines) {
  std::string value;
  for (const auto& line : SplitMarkedLines(CodedText(O))) value += line;
  if (TPITLineFactory::IsComment(O))
    AddLine(Lines, Coloured(O, "~SBLD~" + value + "~EBLD~"));
  else
    AddLine(Lines, Coloured(O, ValueColumns(F, O, value)));
}

int WidthFixed4(const TPITObservation&) {
  return 4;
}
int WidthFixed10(const TPITObservation&) {
  return 10;
}
int WidthFixed15(const TPITObservation&) {
  return 15;
}
int WidthFixed25(const TPITObservation&) {
  return 25;
}
int WidthFixed20(const TPITObservation&) {
  return 20;
}
int WidthFixed40(const TPITObservation&) {
  return 40;
}
int WidthFixed45(const TPITObservation&) {
  return 45;
}
int WidthOfString(const TPITObservation& O) {
  if (TPITLineFactory::IsComment(O)) return 4;
  return std::clamp(Length(O.FirstValue() + " " + O.Flag), 4, 25);
}
int WidthOfNumeric(const TPITObservation& O) {
  return Length(O.FirstValue() + " " + O.Flag) + 6;
}
int WidthOfStructuredNumeric(const TPITObservation& O) {
  return Length(StructuredNumber(O) + " " + O.Flag) + 6;
}
int WidthOfReferencePointer(const TPITObservation& O) {
  if (O.Identifier == "ENTRY") return 0;
  return std::min(25, Length(O.Namespace + " " + O.Flag));
}
int WidthOfCoded(const TPITObservation& O) {
  return Length(CodedText(O) + " " + O.Flag);
}

struct TConverterRow {
  std::string_view ValueType;
  TWriter Write;
  TWidth Width;
};

constexpr TConverterRow kConverters[] = {
#define X(ValueType, Writer, Width) {ValueType, Writer, Width},
#include "hl7/PITOBXConverters.def"
#undef X
};

const TConverterRow& ConverterFor(std::string_view ValueType) {
  for (const auto& row : kConverters)
    if (row.ValueType == ValueType) return row;
  return kConverters[0];
}

// A section header stops the measuring: a CE value "103764000" or
// "28491007" as its code or alternate code.
bool IsSectionHeader(const TPITObservation& O) {
  if (O.ValueType != "CE") return false;
  for (const std::size_t i : {std::size_t{0}, std::size_t{3}})
    if (i < O.Value.size() && (O.Value[i] == "103764000" || O.Value[i] == "28491007")) return true;
  return false;
}

bool IsSimpleSingleLine(const std::string& Text, std::size_t Limit) {
  return Text.size() <= Limit && Text.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

bool TPITObservation::IsArchetypeHeader() const {
  const auto names = [this](std::string_view code, std::string_view system) {
    return (Identifier == code && System == system) ||
           (AltIdentifier == code && AltSystem == system);
  };
  return names("ENTRY", "EN 13606") || names("60572-5", "LN") || names("ARCHETYPE", "L") ||
         AltSystem == "ARCHETYPE";
}

bool TPITObservation::IsAbnormal() const {
  return !Flag.empty() && Flag[0] != 'N' && Flag[0] != 'S';
}

bool IsPITDisplayObservation(const TPITObservation& O) {
  return SameText(O.System, "PIT") ||
         (SameText(O.Identifier, "PIT") && SameText(O.System, "AUSPDI"));
}

bool IsReportDisplayObservation(const TPITObservation& O) {
  return IsPITDisplayObservation(O) || SameText(O.System, "AUSPDI");
}

bool TPITLineFactory::IsComment(const TPITObservation& O) {
  return std::find(kCommentCodes.begin(), kCommentCodes.end(), O.Identifier) !=
             kCommentCodes.end() ||
         UpperCase(Trim(O.Text)) == "COMMENT";
}

std::string TPITLineFactory::NameColumn(const TPITObservation& O) const {
  if (IsComment(O)) return {};
  return O.Text + std::string(std::max(0, FNameWidth - Length(O.Text)), ' ');
}

std::string TPITLineFactory::PadValue(const std::string& Text) const {
  return Text + std::string(std::max(0, FValueWidth - Length(Text)), ' ');
}

std::string TPITLineFactory::PadUnits(const std::string& Text) const {
  return Text + std::string(std::max(0, FUnitsWidth - Length(Text)), ' ');
}

void TPITLineFactory::Measure(const TPITReportResults& Report) {
  FNameWidth = 10;
  FValueWidth = 12;
  FUnitsWidth = 1;
  FRangeWidth = 1;
  FFirstIsDisplay = false;
  for (std::size_t i = 0; i < Report.Observations.size(); ++i) {
    const TPITObservation& o = Report.Observations[i];
    if (i == 0) FFirstIsDisplay = IsPITDisplayObservation(o);
    if (!IsComment(o)) FNameWidth = std::max(FNameWidth, Length(o.Text));
    FValueWidth = std::max(FValueWidth, ConverterFor(o.ValueType).Width(o));
    FUnitsWidth = std::max(FUnitsWidth, Length(o.Units));
    FRangeWidth = std::max(FRangeWidth, Length(o.Range) + 2);
    if (IsSectionHeader(o)) break;
  }
}

void TPITLineFactory::WriteResults(const TPITReportResults& Report, std::string& Lines,
                                   bool DisplaySegmentOnly) {
  const auto& all = Report.Observations;
  const int count = static_cast<int>(all.size());
  Measure(Report);
  AddLine(Lines, "");
  if (FShowTestHeading) {
    AddLine(Lines, Report.TestName);
    AddLine(Lines, "");
  }
  if (FUnitsWidth > 1 && FRangeWidth > 1) {
    const std::string units = "Units" + std::string(std::max(0, FUnitsWidth - 5), ' ');
    AddLine(Lines, std::string(FNameWidth, ' ') + " " + std::string(FValueWidth, ' ') + units +
                       " " + " Ref Range");
    AddLine(Lines, "");
  }
  int displayIndex = -1;
  if (DisplaySegmentOnly)
    for (int i = 0; i < count && displayIndex < 0; ++i)
      if (SameText(all[i].Identifier, "TXT") && SameText(all[i].System, "AUSPDI")) displayIndex = i;
  std::string skipPrefix;
  std::string suffix;
  for (int i = 0; i < count; ++i) {
    const TPITObservation& o = all[i];
    // The next observation pairs with this one up to the last (the pairing
    // reaches the final pair of the report).
    const TPITObservation* next = i + 1 < count ? &all[i + 1] : nullptr;
    if (IsSectionHeader(o) && !o.SubID.empty()) skipPrefix = o.SubID;
    if (!((i == 0 && count == 1) || i == displayIndex)) {
      if (displayIndex != -1) continue;
      if (IsReportDisplayObservation(o)) continue;
    }
    if (!skipPrefix.empty() && o.SubID.starts_with(skipPrefix)) continue;
    if (IsComment(o)) AddLine(Lines, "");
    if (next && IsPercentOfCount(o.ValueType, o.Units, o.Text, next->ValueType, next->Text)) {
      suffix = " (" + o.FirstValue() + " %)";
      continue;
    }
    const TConverterRow* converter = &ConverterFor(o.ValueType);
    if (o.ValueType == "FT" && IsSimpleSingleLine(o.FirstValue(), 80))
      converter = &ConverterFor("ST");
    converter->Write(*this, o, suffix, Lines);
    suffix.clear();
  }
}

std::string TPITLineFactory::NormalIndicator(const TPITReportResults& Report) {
  bool normal = true;
  std::string result;
  for (const auto& o : Report.Observations) {
    if (o.HasFlags() && o.Flag != "N" && o.Flag != "null") normal = false;
    if (IsReportDisplayObservation(o)) {
      if (!o.HasFlags()) {
        result = "U";
      } else if (o.Flag[0] == 'N') {
        result = "Y";
      } else {
        result = "N";
        normal = false;
      }
    }
  }
  if (!result.empty() && normal && result == "U") return {};
  return normal ? "Y" : "N";
}

}  // namespace kx
