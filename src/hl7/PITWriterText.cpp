#include "hl7/PITWriterText.h"

#include <charconv>

#include "core/text/TextFilters.h"
#include "hl7/HL7DateTime.h"
#include "hl7/PITFormat.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

std::string BaseName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string Initial(const std::string& part) {
  const std::string trimmed = Trim(part);
  return trimmed.empty() ? std::string() : trimmed.substr(0, 1);
}

// Joins the non-empty parts with single blanks.
std::string JoinParts(std::initializer_list<std::string> parts) {
  std::string result;
  for (const auto& part : parts) {
    const std::string trimmed = Trim(part);
    if (trimmed.empty()) continue;
    if (!result.empty()) result += ' ';
    result += trimmed;
  }
  return result;
}

}  // namespace

std::string PITFileName(const std::string& FileHeaderName, const std::string& MessageControlID) {
  const std::string source = Trim(FileHeaderName).empty() ? MessageControlID : FileHeaderName;
  std::string name = MakeSafeFileName(BaseName(Trim(source)));
  if (!Trim(FileHeaderName).empty()) name = ChangeFileExt(name, "");
  if (Trim(name).empty()) throw EPITFileName("No usable PIT file name in \"" + source + "\"");
  return name + ".PIT";
}

int PITRunNumber(int RunNumber, const std::string& FileControlID) {
  int n = RunNumber;
  if (n == -1) {
    const std::string text = Trim(FileControlID);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) n = 1;
  }
  return ((n % 10000) + 10000) % 10000;
}

std::string PITAgeText(const std::string& BirthTS, const std::string& ReportTS) {
  if (Trim(BirthTS).empty() || Trim(ReportTS).empty()) return {};
  const double span = HL7TSToTDateTime(Trim(ReportTS)) - HL7TSToTDateTime(Trim(BirthTS));
  const auto years = static_cast<long long>(span / 365.25);
  if (years != 0) return "Y" + std::to_string(years);
  const auto months = static_cast<long long>(span / 30.4375);
  if (months != 0) return "M" + std::to_string(months);
  return "D" + std::to_string(static_cast<long long>(span));
}

std::string PITDoctorName(const std::string& Prefix, const std::string& Given,
                          const std::string& Middle, const std::string& Family, int Style) {
  if (Style < 0 || Style > 7) Style = 0;
  const bool familyFirst = Style >= 4;
  const int form = Style % 4;
  const std::string given = form >= 2 ? Initial(Given) : Given;
  const std::string middle = form == 0 || form == 2 ? Initial(Middle) : std::string();
  const std::string rest = JoinParts({Prefix, given, middle});
  if (!familyFirst) return JoinParts({rest, Family});
  const std::string family = Trim(Family);
  if (rest.empty()) return family;
  return Trim(family + ", " + rest);
}

std::string BalancePITMarkers(const std::string& Text) {
  const std::string_view startBold = PITMarkerText(TPITMarker::StartBold);
  const std::string_view endBold = PITMarkerText(TPITMarker::EndBold);
  const std::string_view startColour = PITMarkerText(TPITMarker::StartAbnormalColour);
  const std::string_view endColour = PITMarkerText(TPITMarker::EndColour);
  std::string out;
  out.reserve(Text.size() + 16);
  bool bold = false;
  bool colour = false;
  bool collecting = false;
  std::string marker;
  auto closeOpen = [&] {
    // Both can be open at once: each is closed, bold first.
    if (bold) out += endBold;
    if (colour) out += endColour;
    bold = colour = false;
  };
  const bool endsInBreak = Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0;
  const size_t body = endsInBreak ? Text.size() - 2 : Text.size();
  for (size_t i = 0; i < body; ++i) {
    const char c = Text[i];
    if (!collecting) {
      if (c == '~') {
        collecting = true;
        marker = "~";
      } else {
        out += c;
      }
      continue;
    }
    marker += c;
    if (c != '~') continue;
    collecting = false;
    if (marker == startBold) {
      if (!bold) out += marker;
      bold = true;
    } else if (marker == endBold) {
      if (bold) out += marker;
      bold = false;
    } else if (marker == startColour) {
      out += marker;
      colour = true;
    } else if (marker == endColour) {
      if (colour) out += marker;
      colour = false;
    } else {
      out += marker;
    }
  }
  if (collecting) out += marker;
  closeOpen();
  out.append(Text, body, std::string::npos);
  return out;
}

}  // namespace kx
