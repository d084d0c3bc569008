// Enumerations and small value types shared by the HL7 interfaces, with the
// conversions between the text forms found in messages and their values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hl7/HL7Enums.def"

// How the lists of HL7Enums.def expand: to the members of an enumeration, to
// its first or second text table, and to its count.
#define KX_HL7_ENUM_MEMBER(Member, ...) Member,
#define KX_HL7_ENUM_TEXT(Member, Text, ...) Text,
#define KX_HL7_ENUM_SECOND_TEXT(Member, Text, Second) Second,
#define KX_HL7_ENUM_COUNT(...) +1

namespace kx {

// A set of values of a small enumeration, one bit per ordinal.
template <class E>
class TEnumSet {
 public:
  constexpr TEnumSet() = default;
  constexpr TEnumSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  constexpr void Include(E m) { FBits |= Bit(m); }
  constexpr void Exclude(E m) { FBits &= ~Bit(m); }
  constexpr bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
  constexpr bool Empty() const { return FBits == 0; }
  friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

 private:
  static constexpr uint64_t Bit(E m) { return uint64_t{1} << static_cast<unsigned>(m); }
  uint64_t FBits = 0;
};

// HL7 versions; the last value (the empty text) means "no particular version".
enum class THL7Version : uint8_t { KX_HL7_VERSIONS(KX_HL7_ENUM_MEMBER) };
inline constexpr int HL7VersionCount = 0 KX_HL7_VERSIONS(KX_HL7_ENUM_COUNT);
// "2.1" ... "2.8", "" in ordinal order.
inline constexpr std::string_view HL7VersionText[] = {KX_HL7_VERSIONS(KX_HL7_ENUM_TEXT)};

enum class THL7ChangeType : uint8_t {
  hl7Unknown,
  hl7AddSegment,
  hl7InsertSegment,
  hl7NewMessage,
  hl7DeleteSegment
};

// The role of a server.
enum class THL7ServerType : uint8_t { KX_HL7_SERVER_TYPES(KX_HL7_ENUM_MEMBER) };

enum class TKeyType : uint8_t { ktPublic, ktSecret, ktAll, ktPublicSign, ktCA };

// The kinds of scheduling resource segment.
enum class TAIXType : uint8_t { rNone, rAIP, rAIS, rAIL, rAIG };

enum class THL7ED_Type : uint8_t { KX_HL7_ED_TYPES(KX_HL7_ENUM_MEMBER) };

enum class THL7ED_SubType : uint8_t { KX_HL7_ED_SUBTYPES(KX_HL7_ENUM_MEMBER) };

enum class THL7ED_Encoding : uint8_t { enASCII, enHex, enBase64 };

enum class TXADType : uint8_t {
  xadNone,
  xadCurrent,
  xadPermanent,
  xadMailing,
  xadBusiness,
  xadOffice,
  xadHome,
  xadBirth,
  xadBirthDelivery,
  xadResidenceAtBirth,
  xadCountryOfOrigin,
  xadLegalAddress,
  xadRegistryHome,
  xadBadAddress
};

enum class TXTNType : uint8_t {
  xtNone,
  xtOther,
  xtHomePhone,
  xtHomeFax,
  xtHomeMobile,
  xtOtherPhone,
  xtVacationPhone,
  xtWorkPhone,
  xtWorkFax,
  xtWorkMobile,
  xtEmergencyPhone,
  xtBeeper,
  xtEMail,
  xtX400
};
using TXTNTypes = TEnumSet<TXTNType>;

enum class TXPNType : uint8_t {
  xpnNone,
  xpnAlias,
  xpnLegal,
  xpnDisplay,
  xpnMaiden,
  xpnAdopted,
  xpnBirthName,
  xpnPartner,
  xpnPseudonym,
  xpnTribal,
  xpnUnspecified
};

enum class THL7HDLookupField : uint8_t { fldNamespaceID, fldUniversalID, fldIDType };
using THL7HDLookupFields = TEnumSet<THL7HDLookupField>;

enum class TFieldMatchType : uint8_t { mtIDNone, mtIDPartial, mtIDFull, mtIDBad };

// What an ORC's order detail segment is.
enum class TORCType : uint8_t { orctUnknown, orctRXO, orctOBR };

enum class TRecordEventCode : uint8_t { KX_HL7_RECORD_EVENT_CODES(KX_HL7_ENUM_MEMBER) };

enum class TDisplayFormat : uint8_t { KX_HL7_DISPLAY_FORMATS(KX_HL7_ENUM_MEMBER) };
inline constexpr int DisplayFormatCount = 0 KX_HL7_DISPLAY_FORMATS(KX_HL7_ENUM_COUNT);

enum class TProcessingType : uint8_t { KX_HL7_PROCESSING_TYPES(KX_HL7_ENUM_MEMBER) };

// The kind of an identifier (CX). Ordinals are stored and compared elsewhere:
// the order is fixed.
enum class TCXType : uint8_t { KX_HL7_CX_TYPES(KX_HL7_ENUM_MEMBER) };
inline constexpr int CXTypeCount = 0 KX_HL7_CX_TYPES(KX_HL7_ENUM_COUNT);

class IOM1;
class IOM5;
// An observation master definition with its battery.
struct TOM1OM5Pair {
  std::shared_ptr<IOM1> OM1;
  std::shared_ptr<IOM5> OM5;
};
using TOM1OM5Pairs = std::vector<TOM1OM5Pair>;

// The version whose text equals Text exactly; vNone when none does.
THL7Version StrToHL7Version(std::string_view text);
// "2.1" ... "2.8", or the empty text for vNone.
std::string HL7VersionToStr(THL7Version version);

THL7ED_Type StrToEDType(std::string_view text);
// Raises EHL7ParameterError "Unknown ED Datatype" for edNone and values outside the list.
std::string EDTypeToStr(THL7ED_Type value);
THL7ED_SubType StrToEDSubType(std::string_view text);
// Empty for stNone; raises EHL7ParameterError "Unknown ED Data Subtype" outside the list.
std::string EDSubTypeToStr(THL7ED_SubType value);

// Raises EHL7ParameterError "Invalid Record Level Event Code" for an unknown code.
TRecordEventCode StrToRecordEventCode(std::string_view text);
// Raises EHL7ParameterError "Unknown event code" outside the five codes.
std::string RecordEventCodeToStr(TRecordEventCode value);

std::string DisplayFormatToStr(TDisplayFormat value);
std::string DisplayFormatToCaption(TDisplayFormat value);
// The code or "dst" + code, without regard to case; dstOTHER when none matches.
TDisplayFormat StrToDisplayFormat(std::string_view text);
// The code alone, without regard to case; false (value untouched) otherwise.
[[nodiscard]] bool TryStrToDisplayFormat(std::string_view text, TDisplayFormat& value);

// "ASync", "Sync", "NoDatabase", "Routing"; "Unknown Processing Type" otherwise.
std::string ProcessingTypeName(TProcessingType value);
// The member's own name, e.g. "stPractice".
std::string ServerTypeName(THL7ServerType value);

}  // namespace kx
