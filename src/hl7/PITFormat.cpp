#include "hl7/PITFormat.h"

#include "hl7/HL7DateTime.h"
#include "platform/Exception.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TMarkerRow {
  std::string_view Text;
  char Character;
};

constexpr TMarkerRow kMarkers[] = {
#define X(Name, Marker, Character) {Marker, Character},
#include "hl7/PITFormatMarkers.def"
#undef X
};

// The fixed settings of the format: day, month, year with "/" and ":".
TFormatSettings PITSettings(char dateSeparator) {
  TFormatSettings settings;
  settings.DateSeparator = dateSeparator;
  settings.TimeSeparator = ':';
  settings.ShortDateFormat = "dd/mm/yyyy";
  return settings;
}

std::string FormatOrBlanks(std::string_view format, TDateTime value, size_t width) {
  if (value == HL7NullDate) return std::string(width, ' ');
  static const TFormatSettings settings = PITSettings('/');
  return FormatDateTime(format, value, settings);
}

}  // namespace

std::string_view PITMarkerText(TPITMarker Marker) {
  return kMarkers[static_cast<int>(Marker)].Text;
}

char PITMarkerCharacter(TPITMarker Marker) {
  return kMarkers[static_cast<int>(Marker)].Character;
}

std::string MadPad(std::string_view Text, int Width) {
  const auto width = static_cast<size_t>(Width < 0 ? 0 : Width);
  std::string result(Text.substr(0, width));
  result.resize(width, ' ');
  return result;
}

std::string PathDateText(TDateTime Value) {
  return FormatOrBlanks("dd/mm/yyyy", Value, 10);
}

std::string PathTimeText(TDateTime Value) {
  return FormatOrBlanks("hh:nn:ss", Value, 8);
}

std::string PathShortTimeText(TDateTime Value) {
  return FormatOrBlanks("hh:nn", Value, 5);
}

std::string PITDashRule(TPITLineCode Code) {
  return MadPad(std::to_string(1000 + static_cast<int>(Code)).substr(1), 3) + " " +
         std::string(75, '-');
}

int PITLineCodeOf(std::string_view Line) {
  if (Line.size() < 3) return -1;
  int code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (Line[i] < '0' || Line[i] > '9') return -1;
    code = code * 10 + (Line[i] - '0');
  }
  return code;
}

std::string_view PITColumns(std::string_view Line, int Start, int End) {
  const auto start = static_cast<size_t>(Start - 1);
  if (start >= Line.size() || End < Start) return {};
  return Line.substr(start, static_cast<size_t>(End - Start + 1));
}

std::string_view PITColumnsFrom(std::string_view Line, int Start) {
  const auto start = static_cast<size_t>(Start - 1);
  return start >= Line.size() ? std::string_view() : Line.substr(start);
}

bool PITReadDate(std::string_view Text, TDateTime& Value) {
  const std::string text = Trim(Text);
  char separator = 0;
  if (text.find('-') != std::string::npos)
    separator = '-';
  else if (text.find('/') != std::string::npos)
    separator = '/';
  TDateTime date = 0;
  if (separator == 0 || !TryStrToDate(text, date, PITSettings(separator))) {
    Value = HL7NullDate;
    return false;
  }
  Value = date;
  return true;
}

}  // namespace kx
