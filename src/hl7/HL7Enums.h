// Enumerations and small value types shared by the HL7 interfaces, with the
// conversions between the text forms found in messages and their values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
enum class THL7Version : uint8_t { v21, v22, v23, v231, v24, v25, v251, v26, v27, v28, vNone };
inline constexpr int HL7VersionCount = 11;
// "2.1" ... "2.8", "" in ordinal order.
extern const std::string_view HL7VersionText[HL7VersionCount];

enum class THL7ChangeType : uint8_t {
  hl7Unknown,
  hl7AddSegment,
  hl7InsertSegment,
  hl7NewMessage,
  hl7DeleteSegment
};

// The role of a server. Position 5 is not used by the HL7 layer.
enum class THL7ServerType : uint8_t {
  stPractice,
  stDistribution,
  stStaff,
  stBackup,
  stRouting,
  stReserved,
  stGateway,
  stIntermediary,
  stHistory
};

enum class TKeyType : uint8_t { ktPublic, ktSecret, ktAll, ktPublicSign, ktCA };

// The kinds of scheduling resource segment.
enum class TAIXType : uint8_t { rNone, rAIP, rAIS, rAIL, rAIG };

enum class THL7ED_Type : uint8_t {
  edNone,
  edApplication,
  edAudio,
  edFreeText,
  edImage,
  edNonScannedImage,
  edScannedDocument,
  edScannedImage,
  edMachineReadableText,
  edMimeApplication,
  edMimeAudio,
  edMimeImage,
  edMimeModel,
  edMimeText,
  edMimeVideo,
  edMimeMultipart
};

enum class THL7ED_SubType : uint8_t {
  stNone,
  stBasic,
  stDICOM,
  stFAX,
  stGIF,
  stHTML,
  stJOT,
  stJPEG,
  stOctetStream,
  stPICT,
  stPostScript,
  stRTF,
  stTIFF,
  stPNG,
  stSGML,
  stXML,
  stEMF,
  stPDF,
  stXFDF,
  stCDA,
  stHL7
};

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

// HL7 table 0180: update, add, delete, reactivate, deactivate.
enum class TRecordEventCode : uint8_t { recMUP, recMAD, recMDL, recMAC, recMDC };

enum class TDisplayFormat : uint8_t {
  dstATOMIC,
  dstHTML,
  dstHTML_FULL,
  dstIMAGE,
  dstPDF,
  dstRTF,
  dstTXT,
  dstOTHER
};
inline constexpr int DisplayFormatCount = 8;

enum class TProcessingType : uint8_t { ptASync, ptSync, ptNoDatabase, ptRouting };

// The kind of an identifier (CX). Ordinals are stored and compared elsewhere:
// the order is fixed.
enum class TCXType : uint8_t {
  cxNone,
  cxOrvane,
  cxHomeOVPatientID,
  cxOtherOVPatientID,
  cxMedicare,
  cxProviderNumber,
  cxDVA,
  cxDVAGold,
  cxDVAOrange,
  cxDVAWhite,
  cxPension,
  cxHCCard,
  cxSafetyNet,
  cxUnitRecord,
  cxExternal,
  cxWorkersComp,
  cxOtherSurgeryReference,
  cxNATA,
  cxPKIKeyName,
  cxPKIFacilityKey,
  cxMyPracticeID,
  cxHealthFund,
  cxHomeMedicalRecordNumber,
  cxOtherMedicalRecordNumber,
  cxPrescriber,
  cxPharmacist,
  cxAUNationalUniqueIndividualIdentifier,
  cxAUNationalProviderIdentifier,
  cxAUNationalOrganisationIdentifier,
  cxAUNationalProviderOrganisationIdentifier,
  cxAUContractedServiceProvider,
  cxAUGeneralSupportingOrganisations,
  cxNewZealandHPIForCommonPersonNumber,
  cxNewZealandHPIForOrganisation,
  cxNewZealandHPIForFacility,
  cxNewZealandHPIForRoutingIndividualAtOrgOrFacility
};
inline constexpr int CXTypeCount = 36;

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
