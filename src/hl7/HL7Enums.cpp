#include "hl7/HL7Enums.h"

#include <iterator>

#include "hl7/HL7Raise.h"
#include "platform/SysUtils.h"

namespace kx {

namespace hl7enums_detail {

struct TEDTypeText {
  std::string_view Text;
  THL7ED_Type Value;
};

// The texts an encapsulated-data type is read from. Upper-case HL7 codes come
// first, so the MIME main types that also spell an HL7 code (application,
// audio, image, text) give the HL7 value.
constexpr TEDTypeText EDTypeTexts[] = {{"AP", THL7ED_Type::edApplication},
                                       {"AU", THL7ED_Type::edAudio},
                                       {"FT", THL7ED_Type::edFreeText},
                                       {"IM", THL7ED_Type::edImage},
                                       {"NS", THL7ED_Type::edNonScannedImage},
                                       {"SD", THL7ED_Type::edScannedDocument},
                                       {"SI", THL7ED_Type::edScannedImage},
                                       {"TX", THL7ED_Type::edMachineReadableText},
                                       {"TEXT", THL7ED_Type::edMachineReadableText},
                                       {"JPG", THL7ED_Type::edImage},
                                       {"IMAGE", THL7ED_Type::edImage},
                                       {"AUDIO", THL7ED_Type::edAudio},
                                       {"APPLICATION", THL7ED_Type::edApplication},
                                       {"application", THL7ED_Type::edMimeApplication},
                                       {"audio", THL7ED_Type::edMimeAudio},
                                       {"image", THL7ED_Type::edMimeImage},
                                       {"model", THL7ED_Type::edMimeModel},
                                       {"text", THL7ED_Type::edMimeText},
                                       {"video", THL7ED_Type::edMimeVideo},
                                       {"multipart", THL7ED_Type::edMimeMultipart}};

constexpr std::string_view EDTypeNames[] = {KX_HL7_ED_TYPES(KX_HL7_ENUM_TEXT)};
constexpr std::string_view EDSubTypeNames[] = {KX_HL7_ED_SUBTYPES(KX_HL7_ENUM_TEXT)};
constexpr std::string_view EDSubTypeCodes[] = {KX_HL7_ED_SUBTYPES(KX_HL7_ENUM_SECOND_TEXT)};
constexpr std::string_view RecordEventCodes[] = {KX_HL7_RECORD_EVENT_CODES(KX_HL7_ENUM_TEXT)};
constexpr std::string_view DisplayFormatCodes[] = {KX_HL7_DISPLAY_FORMATS(KX_HL7_ENUM_TEXT)};
constexpr std::string_view DisplayFormatCaptions[] = {
    KX_HL7_DISPLAY_FORMATS(KX_HL7_ENUM_SECOND_TEXT)};
constexpr std::string_view ProcessingTypeNames[] = {KX_HL7_PROCESSING_TYPES(KX_HL7_ENUM_TEXT)};
constexpr std::string_view ServerTypeNames[] = {KX_HL7_SERVER_TYPES(KX_HL7_ENUM_TEXT)};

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
    if (SameText(entry.Text, text)) return entry.Value;
  return THL7ED_Type::edNone;
}

std::string EDTypeToStr(THL7ED_Type value) {
  const auto i = static_cast<size_t>(value);
  if (i == 0 || i >= std::size(EDTypeNames))
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unknown ED Datatype");
  return std::string(EDTypeNames[i]);
}

THL7ED_SubType StrToEDSubType(std::string_view text) {
  for (size_t i = 1; i < std::size(EDSubTypeCodes); ++i)
    if (SameText(EDSubTypeCodes[i], text)) return static_cast<THL7ED_SubType>(i);
  return THL7ED_SubType::stNone;
}

std::string EDSubTypeToStr(THL7ED_SubType value) {
  const auto i = static_cast<size_t>(value);
  if (i >= std::size(EDSubTypeNames))
    HL7RaiseError<EHL7ParameterError>(nullptr, "Unknown ED Data Subtype");
  return std::string(EDSubTypeNames[i]);
}

TRecordEventCode StrToRecordEventCode(std::string_view text) {
  for (size_t i = 0; i < std::size(RecordEventCodes); ++i)
    if (SameText(RecordEventCodes[i], text)) return static_cast<TRecordEventCode>(i);
  HL7RaiseError<EHL7ParameterError>(nullptr, "Invalid Record Level Event Code");
}

std::string RecordEventCodeToStr(TRecordEventCode value) {
  const auto i = static_cast<size_t>(value);
  if (i >= std::size(RecordEventCodes))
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
  for (size_t i = 0; i < std::size(DisplayFormatCodes); ++i) {
    if (SameText(DisplayFormatCodes[i], text)) return static_cast<TDisplayFormat>(i);
    if (text.size() == DisplayFormatCodes[i].size() + 3 && SameText(text.substr(0, 3), "dst") &&
        SameText(text.substr(3), DisplayFormatCodes[i]))
      return static_cast<TDisplayFormat>(i);
  }
  return TDisplayFormat::dstOTHER;
}

bool TryStrToDisplayFormat(std::string_view text, TDisplayFormat& value) {
  for (size_t i = 0; i < std::size(DisplayFormatCodes); ++i) {
    if (SameText(DisplayFormatCodes[i], text)) {
      value = static_cast<TDisplayFormat>(i);
      return true;
    }
  }
  return false;
}

std::string ProcessingTypeName(TProcessingType value) {
  const auto i = static_cast<size_t>(value);
  return i < std::size(ProcessingTypeNames) ? std::string(ProcessingTypeNames[i])
                                            : "Unknown Processing Type";
}

std::string ServerTypeName(THL7ServerType value) {
  const auto i = static_cast<size_t>(value);
  return i < std::size(ServerTypeNames) ? std::string(ServerTypeNames[i]) : std::string();
}

}  // namespace kx
