#include "hl7/HL7Enums.h"

#include <array>

#include "hl7/HL7Raise.h"
#include "platform/SysUtils.h"

namespace kx {

const std::string_view HL7VersionText[HL7VersionCount] = {
    "2.1", "2.2", "2.3", "2.3.1", "2.4", "2.5", "2.5.1", "2.6", "2.7", "2.8", ""};

namespace hl7enums_detail {

struct TTextValue {
  std::string_view Text;
  uint8_t Value;
};

// Upper-case HL7 codes come first, so the MIME main types that also spell an
// HL7 code (application, audio, image, text) give the HL7 value.
constexpr std::array<TTextValue, 20> EDTypeTexts = {
    {{"AP", 1},     {"AU", 2},     {"FT", 3},          {"IM", 4},          {"NS", 5},
     {"SD", 6},     {"SI", 7},     {"TX", 8},          {"TEXT", 8},        {"JPG", 4},
     {"IMAGE", 4},  {"AUDIO", 2},  {"APPLICATION", 1}, {"application", 9}, {"audio", 10},
     {"image", 11}, {"model", 12}, {"text", 13},       {"video", 14},      {"multipart", 15}}};

constexpr std::array<std::string_view, 16> EDTypeNames = {
    "",     "AP",          "AU",    "FT",    "IM",    "NS",   "SD",    "SI",
    "TEXT", "application", "audio", "image", "model", "text", "video", "multipart"};

constexpr std::array<std::string_view, 21> EDSubTypeNames = {
    "",           "BASIC", "DICOM", "FAX",          "GIF",
    "HTML",       "JOT",   "JPEG",  "Octet-stream", "PICT",
    "PostScript", "RTF",   "TIFF",  "PNG",          "SGML",
    "XML",        "EMF",   "PDF",   "XFDF",         "x-hl7-cda-xdm-zip",
    "HL7"};

// Looked up by StrToEDSubType: the writing above differs in case for 8 and 10.
constexpr std::array<std::string_view, 21> EDSubTypeCodes = {
    "",           "BASIC", "DICOM", "FAX",          "GIF",
    "HTML",       "JOT",   "JPEG",  "OCTET-STREAM", "PICT",
    "POSTSCRIPT", "RTF",   "TIFF",  "PNG",          "SGML",
    "XML",        "EMF",   "PDF",   "XFDF",         "x-hl7-cda-xdm-zip",
    "HL7"};

constexpr std::array<std::string_view, 5> RecordEventCodes = {"MUP", "MAD", "MDL", "MAC", "MDC"};

constexpr std::array<std::string_view, DisplayFormatCount> DisplayFormatCodes = {
    "ATOMIC", "HTML", "HTML_FULL", "IMAGE", "PDF", "RTF", "TXT", "OTHER"};
constexpr std::array<std::string_view, DisplayFormatCount> DisplayFormatCaptions = {
    "Basic", "HTML", "HTML Full", "Image", "PDF", "RTF", "Text", "Other"};

constexpr std::array<std::string_view, 4> ProcessingTypeNames = {"ASync", "Sync", "NoDatabase",
                                                                 "Routing"};

constexpr std::array<std::string_view, 9> ServerTypeNames = {
    "stPractice", "stDistribution", "stStaff",        "stBackup", "stRouting",
    "stReserved", "stGateway",      "stIntermediary", "stHistory"};

}  // namespace hl7enums_detail

using namespace hl7enums_detail;

THL7Version StrToHL7Version(std::string_view text) {
  for (int i = 0; i < HL7VersionCount; ++i)
    if (HL7VersionText[i] == text) return static_cast<THL7Version>(i);
  return THL7Version::vNone;
}

std::string HL7VersionToStr(THL7Version version) {
  const auto i = static_cast<size_t>(version);
  return i < HL7VersionCount ? std::string(HL7VersionText[i]) : std::string();
}

THL7ED_Type StrToEDType(std::string_view text) {
  for (const auto& entry : EDTypeTexts)
    if (SameText(entry.Text, text)) return static_cast<THL7ED_Type>(entry.Value);
  return THL7ED_Type::edNone;
}

std::string EDTypeToStr(THL7ED_Type value) {
  const auto i = static_cast<size_t>(value);
  if (i == 0 || i >= EDTypeNames.size())
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unknown ED Datatype");
  return std::string(EDTypeNames[i]);
}

THL7ED_SubType StrToEDSubType(std::string_view text) {
  for (size_t i = 1; i < EDSubTypeCodes.size(); ++i)
    if (SameText(EDSubTypeCodes[i], text)) return static_cast<THL7ED_SubType>(i);
  return THL7ED_SubType::stNone;
}

std::string EDSubTypeToStr(THL7ED_SubType value) {
  const auto i = static_cast<size_t>(value);
  if (i >= EDSubTypeNames.size())
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unknown ED Data Subtype");
  return std::string(EDSubTypeNames[i]);
}

TRecordEventCode StrToRecordEventCode(std::string_view text) {
  for (size_t i = 0; i < RecordEventCodes.size(); ++i)
    if (SameText(RecordEventCodes[i], text)) return static_cast<TRecordEventCode>(i);
  HL7RaiseError<EHL7ParameterError>(nullptr, "Invalid Record Level Event Code");
}

std::string RecordEventCodeToStr(TRecordEventCode value) {
  const auto i = static_cast<size_t>(value);
  if (i >= RecordEventCodes.size())
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unknown event code");
  return std::string(RecordEventCodes[i]);
}

std::string DisplayFormatToStr(TDisplayFormat value) {
  return std::string(DisplayFormatCodes[static_cast<size_t>(value) % DisplayFormatCount]);
}

std::string DisplayFormatToCaption(TDisplayFormat value) {
  return std::string(DisplayFormatCaptions[static_cast<size_t>(value) % DisplayFormatCount]);
}

TDisplayFormat StrToDisplayFormat(std::string_view text) {
  for (size_t i = 0; i < DisplayFormatCodes.size(); ++i) {
    if (SameText(DisplayFormatCodes[i], text)) return static_cast<TDisplayFormat>(i);
    if (text.size() == DisplayFormatCodes[i].size() + 3 && SameText(text.substr(0, 3), "dst") &&
        SameText(text.substr(3), DisplayFormatCodes[i]))
      return static_cast<TDisplayFormat>(i);
  }
  return TDisplayFormat::dstOTHER;
}

bool TryStrToDisplayFormat(std::string_view text, TDisplayFormat& value) {
  for (size_t i = 0; i < DisplayFormatCodes.size(); ++i) {
    if (SameText(DisplayFormatCodes[i], text)) {
      value = static_cast<TDisplayFormat>(i);
      return true;
    }
  }
  return false;
}

std::string ProcessingTypeName(TProcessingType value) {
  const auto i = static_cast<size_t>(value);
  return i < ProcessingTypeNames.size() ? std::string(ProcessingTypeNames[i])
                                        : "Unknown Processing Type";
}

std::string ServerTypeName(THL7ServerType value) {
  const auto i = static_cast<size_t>(value);
  return i < ServerTypeNames.size() ? std::string(ServerTypeNames[i]) : std::string();
}

}  // namespace kx
