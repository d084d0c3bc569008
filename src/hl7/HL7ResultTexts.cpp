#include "hl7/HL7ResultTexts.h"

#include <regex>

#include "platform/Exception.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kResultTextsUnit = "hl7/HL7ResultTexts";
// Longer texts are no reference range or limit.
constexpr size_t kMaxRangeTextLength = 200;

struct TResultStatus {
  const char* Code;
  const char* Long;
  const char* Short;  // nullptr: the long text
};
constexpr TResultStatus kResultStatuses[] = {
    {"O", "Order received; specimen not yet received", "Order received"},
    {"I", "No results available; specimen received, procedure incomplete", nullptr},
    {"S", "No results available; procedure scheduled, but not done", nullptr},
    {"R", "Results stored; not yet verified", "Not yet verified"},
    {"F",
     "Final results; results stored and verified. Can only be changed with a corrected result.",
     "Final result"},
    {"X", "No results available; Order canceled.", nullptr},
    {"A", "Some, but not all, results available", nullptr},
    {"P", "Preliminary: A verified early result is available, final results not yet obtained",
     "Preliminary"},
    {"C", "Correction to results", "Correction"},
    {"Y", "No order on record for this test.", nullptr},
    {"Z", "No record of this patient.", nullptr},
};

struct TStatusExplanation {
  char Code;
  const char* Text;
};
constexpr TStatusExplanation kStatusExplanations[] = {
    {'C', "result has been updated since first viewed"},
    {'P', "provisional result"},
    {'R', "result has not been released"},
    {'X', "order cancelled"},
    {'D', "deleted"},
    {'O', "order received; specimen not yet received"},
    {'I', "no results available; specimen received, procedure incomplete"},
    {'S', "no results available; procedure scheduled, but not done"},
    {'A', "some, but not all, results available"},
    {'Y', "no order on record for this test"},
    {'Z', "no record of this patient"},
    {'F', ""},
};

bool DisplayCode(IHL7CE& ce, const char* identifier, const char* system) {
  return SameText(ce.GetIdentifier(), identifier) && SameText(ce.GetNameOfCodingSystem(), system);
}

bool IsPrintable(char c) {
  return c == '\r' || (c >= ' ' && c <= '~');
}

}  // namespace

bool ParseReferenceRange(const std::string& text, std::string& low, std::string& high) {
  static const std::regex range(
      "(([-+]?[0-9]*)([.][0-9]*)?(E[-+]?[0-9]+)?)\\s*-\\s*(([-+]?[0-9]*)([.][0-9]*)?(E[-+]?[0-9]+)?"
      ")",
      std::regex::optimize);
  std::smatch match;
  if (text.size() > kMaxRangeTextLength || !std::regex_match(text, match, range)) return false;
  low = match[1];
  high = match[5];
  return true;
}

bool ParseReferenceLimit(const std::string& text, std::string& comparator, bool& orEqual,
                         std::string& value) {
  static const std::regex limit("(([<>])([=]?))\\s*(([-]?[0-9]*)([.][0-9]*)?(E[-+]?[0-9]+)?)",
                                std::regex::optimize);
  std::smatch match;
  if (text.size() > kMaxRangeTextLength || !std::regex_match(text, match, limit)) return false;
  comparator = match[2];
  orEqual = match[3] == "=";
  value = match[4];
  return true;
}

std::string AbnormalFlagFromSymbols(const std::string& text) {
  const std::string trimmed = Trim(text);
  if (trimmed == "+") return "H";
  if (trimmed == "++" || trimmed == "+++" || trimmed == "+ +" || trimmed == "+ + +") return "HH";
  if (trimmed == "-") return "L";
  if (trimmed == "--" || trimmed == "---" || trimmed == "- -" || trimmed == "- - -") return "LL";
  return trimmed;
}

std::string ResultStatusText(const std::string& code, bool longText) {
  for (const TResultStatus& status : kResultStatuses)
    if (code == status.Code) return longText || !status.Short ? status.Long : status.Short;
  return code;
}

std::string ResultStatusExplanation(const std::string& status, bool parenthesise,
                                    bool reportMissing) {
  std::string text;
  if (status.size() >= 2) {
    text = "invalid result status supplied";
  } else if (status.size() == 1 && (status[0] < ' ' || status[0] > '~')) {
    text = "result status supplied as illegal character";
  } else if (status.empty()) {
    text = reportMissing ? "no result status specified" : "";
  } else {
    text = "unknown result status";
    const char code = UpperCase(status)[0];
    for (const TStatusExplanation& explanation : kStatusExplanations)
      if (explanation.Code == code) text = explanation.Text;
  }
  if (!parenthesise || text.empty()) return text;
  return "  (" + UpperCase(text.substr(0, 1)) + text.substr(1) + ")";
}

bool IsCodedValueType(const std::string& valueType) {
  return valueType == "CE" || valueType == "CWE" || valueType == "CNE" || valueType == "CF";
}

bool IsPITDisplayCode(IHL7CE& ce) {
  return SameText(ce.GetNameOfCodingSystem(), "PIT") || DisplayCode(ce, "PIT", "AUSPDI");
}
bool IsRTFDisplayCode(IHL7CE& ce) {
  return DisplayCode(ce, "RTF", "AUSPDI");
}
bool IsHTMLDisplayCode(IHL7CE& ce) {
  return DisplayCode(ce, "HTML", "AUSPDI");
}
bool IsPDFDisplayCode(IHL7CE& ce) {
  return DisplayCode(ce, "PDF", "AUSPDI");
}
bool IsTXTDisplayCode(IHL7CE& ce) {
  return DisplayCode(ce, "TXT", "AUSPDI");
}
bool IsNZPDFDisplayCode(IHL7CE& ce) {
  return ce.GetIdentifier() == "PDF" && ce.GetNameOfCodingSystem() == "99NZATF";
}

bool IsReportDisplayCode(IHL7CE& ce, IHL7HD* sendingFacility) {
  if (ce.GetNameOfCodingSystem() == "AUSPDI" || IsPITDisplayCode(ce)) return true;
  if (sendingFacility && sendingFacility->GetNameSpaceID() != "HEALTHSCOPE PATHOLOGY") return false;
  return DisplayCode(ce, "REPORT", "LN");
}

void PopulateArchetypeHeaderCodes(IHL7CE* ce) {
  Assert(ce != nullptr, "CE not assigned in \"PopulateArchetypeHeaderCodes\"", kResultTextsUnit,
         __LINE__);
  ce->SetIdentifier("60572-5");
  ce->SetNameOfCodingSystem("LN");
  ce->SetAlternateIdentifier("ENTRY");
  ce->SetNameOfAlternateCodingSystem("EN 13606");
}

void SetSnomedYesNo(IHL7CE& ce, bool yes) {
  ce.SetNameOfCodingSystem("SCT");
  ce.SetText(yes ? "True" : "False");
  ce.SetIdentifier(yes ? "31874001" : "64100000");
}

// CEEquals against "31874001" in "SCT": either pair of the CE carries it.
bool IsSnomedYes(IHL7CE& ce) {
  return (ce.GetIdentifier() == "31874001" && ce.GetNameOfCodingSystem() == "SCT") ||
         (ce.GetAlternateIdentifier() == "31874001" &&
          ce.GetNameOfAlternateCodingSystem() == "SCT");
}

void SetSnomedPresent(IHL7CE& ce, const std::string& text) {
  ce.SetIdentifier("103764000");
  ce.SetText(text);
  ce.SetNameOfCodingSystem("SCT");
}

void SwapCEPrimaryAlternate(IHL7CE& ce) {
  const std::string identifier = ce.GetIdentifier(), text = ce.GetText(),
                    system = ce.GetNameOfCodingSystem(), version = ce.GetCodingSystemVersionID();
  ce.SetIdentifier(ce.GetAlternateIdentifier());
  ce.SetText(ce.GetAlternateText());
  ce.SetNameOfCodingSystem(ce.GetNameOfAlternateCodingSystem());
  ce.SetCodingSystemVersionID(ce.GetAlternateCodingSystemVersionID());
  ce.SetAlternateIdentifier(identifier);
  ce.SetAlternateText(text);
  ce.SetNameOfAlternateCodingSystem(system);
  ce.SetAlternateCodingSystemVersionID(version);
}

void CopyTextForCodingSystem(IHL7CE& ce, const std::string& codingSystem) {
  if (SameText(ce.GetNameOfAlternateCodingSystem(), codingSystem))
    ce.SetText(ce.GetAlternateText());
  else if (SameText(ce.GetNameOfCodingSystem(), codingSystem))
    ce.SetAlternateText(ce.GetText());
}

bool IsDashNumberText(const std::string& text) {
  const size_t first = text.find('-');
  if (first == std::string::npos || first == 0 || first + 1 == text.size()) return false;
  int32_t number;
  return TryStrToInt(text.substr(text.rfind('-') + 1), number);
}

int32_t NumberBeforeColon(const std::string& text) {
  const size_t colon = text.find(':');
  return colon == std::string::npos ? -1 : StrToInt(text.substr(0, colon));
}

int32_t NumberAfterColon(const std::string& text) {
  const size_t colon = text.find(':');
  return colon == std::string::npos ? -1 : StrToInt(text.substr(colon + 1));
}

std::string TextBeforeColon(const std::string& text) {
  const size_t colon = text.find(':');
  return colon == std::string::npos ? std::string() : text.substr(0, colon);
}

bool IsIntegerText(const std::string& text) {
  return StrToIntDef(text, -1) != -1;
}

bool IsYesText(const std::string& text) {
  return SameText(text, "y") || SameText(text, "yes") || text == "1" ||
         (!text.empty() && (text[0] == 'Y' || text[0] == 'y'));
}

bool HasMSHHeader(const std::string& text) {
  return text.find("MSH|^~\\&|") != std::string::npos;
}

bool HasSTXorETX(const std::string& text) {
  return text.find_first_of(std::string("\x02\x03", 2)) != std::string::npos;
}

std::string KeepPrintable(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (IsPrintable(c)) kept += c;
  return kept;
}

bool HasNonPrintable(const std::string& text) {
  for (char c : text)
    if (!IsPrintable(c)) return true;
  return false;
}

void ListBadCharOffsets(const std::string& text, TStrings& list) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == 0 || c == 129 || c == 141 || c == 143 || c == 144 || c == 157)
      list.Add("Offset " + std::to_string(i + 1));
  }
}

}  // namespace kx
