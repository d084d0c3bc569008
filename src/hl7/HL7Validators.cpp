#include "hl7/HL7Validators.h"

#include <array>
#include <regex>
#include <string_view>

#include "core/digests/Digests.h"
#include "core/object/ComponentBases.h"
#include "hl7/HL7DateTime.h"
#include "platform/AsciiChars.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kValidatorsUnit = "hl7/HL7Validators";
constexpr std::string_view kDigits32 = "0123456789ABCDEFGHJKLPQRSTUVWXYZ";
constexpr std::string_view kLettersB = "ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr std::array<int, 10> kLuhnDoubled = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
constexpr std::string_view kHPIOOIDRoot = "1.2.36.1.2001.1003.0.";
constexpr std::array<std::string_view, 59> kWarCodes = {
    " ",   "A",   "AGX", "BUR", "BW", "CGW", "CN",  "CNK", "CNX", "CNS", "FIJ", "GHA",
    "GW",  "HKS", "HKX", "IND", "IV", "KM",  "KYA", "MAL", "MAU", "MLS", "MTX", "MWI",
    "N",   "NF",  "NG",  "NGR", "NK", "NRD", "NSM", "NSS", "NSW", "NX",  "P",   "PAD",
    "PAM", "PCA", "PCR", "PCV", "PK", "PMS", "PSM", "PSW", "PWO", "PX",  "Q",   "RD",
    "RDX", "SA",  "SAX", "SL",  "SM", "SR",  "SS",  "SUD", "SWP", "TZA", "X"};

bool IsUpper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool IsLetter(char c) {
  return IsUpper(c) || (c >= 'a' && c <= 'z');
}
int DigitValue(char c) {
  return c - '0';
}
bool AllDigits(std::string_view text) {
  for (char c : text)
    if (!IsAsciiDigit(c)) return false;
  return true;
}
bool OneOf(char c, std::string_view set) {
  return set.find(c) != std::string_view::npos;
}
char Char32(uint32_t value) {
  return kDigits32[value & 31];
}
// 1-based position of the letter in alphabet B; 0 when absent.
int LetterBIndex(char c) {
  const size_t at = kLettersB.find(c);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}
bool NoControlCharacters(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

// Character values of a provider number: digits, then A-H 10-17, J-N 18-22,
// P-R 23-25, T-Y 26-31.
constexpr std::string_view kProviderLocations = "0123456789ABCDEFGHJKLMNPQRTUVWXY";
constexpr std::string_view kProviderChecks = "ABFHJKLTWXY";
int ProviderValue(char c) {
  const size_t at = kProviderLocations.find(c);
  if (at == std::string_view::npos) throw Exception("Invalid Digit in Prov No");
  return static_cast<int>(at);
}
char ProviderCheckCharacter(std::string_view eight) {
  static constexpr int weights[] = {3, 5, 8, 4, 2, 1, 6};
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += weights[i] * ProviderValue(eight[i]);
  return std::string_view("YXWTLKJHFBA")[sum % 11];
}

std::string ZeroPadded(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), '0') + text;
}

std::string LettersOnly(const std::string& text) {
  std::string letters;
  for (char c : text)
    if (IsLetter(c)) letters += c;
  return letters;
}

char OrvaneDataChecksum(const std::string& firstName, const std::string& surname,
                        const std::string& postCode) {
  uint16_t crc = CRC16OfString(UpperCase(firstName), 0);
  crc = CRC16OfString(UpperCase(surname), crc);
  crc = CRC16OfString(postCode, crc);
  return Char32(crc);
}

char InitialOf(const std::string& name) {
  return name.empty() ? 'X' : UpperCase(name.substr(0, 1))[0];
}

// The full 11-character form of an identifier of 8 to 11 characters.
std::string OrvaneFullForm(std::string text) {
  if (text.size() >= 8 && text.size() <= 10) text.insert(6, std::string(11 - text.size(), '0'));
  return text;
}

// Longest texts the pattern checks look at (the protocols' own limits); the
// pattern matcher's work stays bounded whatever arrives.
constexpr size_t kMaxDNSNameLength = 253;
constexpr size_t kMaxEmailLength = 254;
constexpr size_t kMaxOIDLength = 512;

bool MatchesWhole(const std::string& text, const std::regex& pattern) {
  return NoControlCharacters(text) && std::regex_match(text, pattern);
}

}  // namespace

// ---- check digits and national identifiers

bool LuhnSum(const std::string& text, bool flag, int32_t& sum) {
  bool doubled = (text.size() % 2 == 0) != flag;
  bool ok = true;
  for (char c : text) {
    if (IsAsciiDigit(c))
      sum += doubled ? kLuhnDoubled[DigitValue(c)] : DigitValue(c);
    else
      ok = false;
    doubled = !doubled;
  }
  return ok;
}

bool IsLuhn16(const std::string& text) {
  int32_t sum = 0;
  return text.size() == 16 && AllDigits(text) && LuhnSum(text, false, sum) && sum % 10 == 0;
}

bool IsIHIPrefixed(const std::string& text) {
  return StartsStr("800360", text) && IsLuhn16(text);
}
bool IsHPIIPrefixed(const std::string& text) {
  return StartsStr("800361", text) && IsLuhn16(text);
}
bool IsHPIOPrefixed(const std::string& text) {
  return StartsStr("800362", text) && IsLuhn16(text);
}
bool IsCSPPrefixed(const std::string& text) {
  return StartsStr("800363", text) && IsLuhn16(text);
}

bool IsHPIIAtHPIO(const std::string& text) {
  return text.size() == 33 && IsHPIIPrefixed(text.substr(0, 16)) && text[16] == '@' &&
         IsHPIOPrefixed(text.substr(17));
}

bool IsHPIOOID(const std::string& text) {
  return text.rfind('.') == kHPIOOIDRoot.size() - 1 && StartsStr(kHPIOOIDRoot, text) &&
         IsLuhn16(text.substr(kHPIOOIDRoot.size()));
}

// ---- Australian card and provider numbers

bool ValidateMedicareNumber(const std::string& cardNumber) {
  std::string digits;
  for (char c : cardNumber) {
    if (IsLetter(c)) return false;
    if (IsAsciiDigit(c)) digits += c;
  }
  if (digits.size() != 10 && digits.size() != 11) return false;
  if (digits[0] < '2' || digits[0] > '6') return false;
  static constexpr int weights[] = {1, 3, 7, 9, 1, 3, 7, 9};
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += weights[i] * DigitValue(digits[i]);
  return DigitValue(digits[8]) == sum % 10;
}

std::string MedicareNumberMessage() {
  return "Medicare Number is Invalid.\rRequired format is a 10 or 11 character string consisting "
         "entirely of numbers.\rSpaces and dashes, however, are ignored.\rFirst number must be "
         "between 2 and 6 (Inclusive) and there is a checksum algorthim.";
}

bool ValidateProviderNumber(const std::string& text) {
  if (text.size() < 5 || text.size() > 8) return false;
  const std::string eight = UpperCase(ZeroPadded(text, 8));
  if (!AllDigits(std::string_view(eight).substr(0, 6))) return false;
  if (!OneOf(eight[6], kProviderLocations) || !OneOf(eight[7], kProviderChecks)) return false;
  return ProviderCheckCharacter(eight) == eight[7];
}

std::string GenerateProviderNumber(const std::string& providerStem,
                                   const std::string& locationDigit) {
  if (providerStem.size() != 6) throw Exception("Provider stem must be 6 digits");
  if (locationDigit.size() != 1) throw Exception("Location digit must be 1 digits");
  if (!AllDigits(providerStem)) throw Exception("All stem characters must be digits (0-9)");
  if (!OneOf(locationDigit[0], kProviderLocations)) throw Exception("Location digit is invalid");
  std::string number = providerStem + locationDigit;
  number += ProviderCheckCharacter(number + "A");
  Assert(ValidateProviderNumber(number), "Generated Provider number invalid!!!", kValidatorsUnit,
         __LINE__);
  return number;
}

bool ValidateCRN11Char(const std::string& crn) {
  if (crn.size() != 10 && crn.size() != 11) return false;
  if (crn[0] < '1' || crn[0] > '9' || !AllDigits(std::string_view(crn).substr(1, 8))) return false;
  if (!OneOf(crn[9], "ABCHJKLSTVX")) return false;
  if (crn.size() == 11 && crn[10] != ' ' && !IsUpper(crn[10])) return false;
  int sum = 0;
  for (int i = 0; i < 9; ++i) sum += (512 >> i) * DigitValue(crn[i]);
  return std::string_view("XVTSLKJHCBA")[sum % 11] == crn[9];
}

bool ValidateDVAFileNumber(const std::string& dva) {
  std::string text = dva.size() == 8 ? dva + " " : dva;
  if (text.size() != 9 || !OneOf(text[0], "NQSTVW")) return false;
  size_t end = 1;
  while (end < text.size() && (text[end] == ' ' || IsUpper(text[end]))) ++end;
  const std::string_view warCode = std::string_view(text).substr(1, end - 1);
  bool known = false;
  for (std::string_view code : kWarCodes) known = known || code == warCode;
  return known && (text.back() == ' ' || IsUpper(text.back()));
}

bool ValidateSafetyNetNumbersCNandSN(const std::string& number) {
  if (number.size() != 11 || (!StartsStr("CN", number) && !StartsStr("SN", number))) return false;
  if (!AllDigits(std::string_view(number).substr(2))) return false;
  static constexpr int weights[] = {1, 3, 7, 9, 1, 3, 7, 9};
  int sum = 0;
  for (int i = 0; i < 8; ++i) sum += weights[i] * DigitValue(number[2 + i]);
  return DigitValue(number[10]) == sum % 10;
}

bool ValidatePrescriberNumber(const std::string& number) {
  if (number.size() != 7) return false;
  // "+", "-" and "." are allowed characters that no check digit can read: the
  // number is refused rather than the check failing with a conversion error.
  if (!AllDigits(number)) return false;
  if (number[0] == '0') {
    const int sum =
        (5 * DigitValue(number[1]) + 8 * DigitValue(number[2]) + 4 * DigitValue(number[3]) +
         2 * DigitValue(number[4]) + DigitValue(number[5])) %
        11;
    return sum != 10 && DigitValue(number[6]) == sum;
  }
  static constexpr int weights[] = {1, 3, 7, 9, 1, 3};
  int sum = 0;
  for (int i = 0; i < 6; ++i) sum += weights[i] * DigitValue(number[i]);
  return DigitValue(number[6]) == sum % 10;
}

bool ValidateAuthorityPrescriptionNumber(const std::string& number) {
  if (number.size() != 8 || !AllDigits(number)) return false;
  int sum = 0;
  for (int i = 0; i < 7; ++i) sum += DigitValue(number[i]);
  return DigitValue(number[7]) == sum % 9;
}

// ---- New Zealand provider index identifiers

bool IsNZHPIOrgOrFacility(const std::string& text) {
  if (text.size() != 8 || (text[0] != 'F' && text[0] != 'G')) return false;
  int values[6] = {LetterBIndex(text[0])};
  for (int i = 1; i <= 2; ++i) {
    if (IsAsciiDigit(text[i]))
      values[i] = DigitValue(text[i]);
    else if (LetterBIndex(text[i]) > 0)
      values[i] = LetterBIndex(text[i]);
    else
      return false;
  }
  for (int i = 3; i <= 5; ++i) {
    if (!IsAsciiDigit(text[i])) return false;
    values[i] = DigitValue(text[i]);
  }
  if (text[6] != '-') return false;
  int sum = 0;
  for (int i = 0; i < 6; ++i) sum += (7 - i) * values[i];
  sum %= 11;
  return sum != 0 && kLettersB[sum - 1] == text[7];
}

bool IsNZHPIOrganisation(const std::string& text) {
  return StartsStr("G", text) && IsNZHPIOrgOrFacility(text);
}

bool IsNZHPIFacility(const std::string& text) {
  return StartsStr("F", text) && IsNZHPIOrgOrFacility(text);
}

bool IsNZHPICPN(const std::string& text) {
  if (text.size() != 6 || !IsAsciiDigit(text[0]) || text[0] == '0' || !IsAsciiDigit(text[1]))
    return false;
  int sum = 6 * DigitValue(text[0]);
  for (int i = 2; i < 6; ++i) {
    const int b = LetterBIndex(text[i]);
    if (b == 0) return false;
    sum += (7 - i) * b;
  }
  sum %= 11;
  if (sum == 0) return false;
  const int check = sum == 1 ? 0 : 11 - sum;
  return check < 10 && DigitValue(text[1]) == check;
}

bool IsNZCPNAtOrgOrFacility(const std::string& text) {
  const size_t at = text.find('@');
  return at != std::string::npos && IsNZHPICPN(text.substr(0, at)) &&
         IsNZHPIOrgOrFacility(text.substr(at + 1));
}

// ---- the maker's identifier

bool ValidateOrvaneID(const std::string& input, bool allowTrimZero) {
  std::string text = UpperCase(input);
  if (allowTrimZero) {
    if (text.size() < 8 || text.size() > 11) return false;
    text = OrvaneFullForm(text);
  } else if (text.size() != 11) {
    return false;
  }
  if (!IsUpper(text[0]) || !IsUpper(text[1])) return false;
  if (!AllDigits(std::string_view(text).substr(2, 4))) return false;
  for (int i = 6; i < 11; ++i)
    if (!IsAsciiDigit(text[i]) && !OneOf(text[i], "ABCDEFGHJKLMNPQRSTUVWXYZ")) return false;
  return text[10] == Char32(CRC16OfString(text.substr(0, 10), 0));
}

bool ValidateOrvaneIDWithData(const std::string& ovNumber, const std::string& firstName,
                              const std::string& surname, const std::string& postCode) {
  if (!ValidateOrvaneID(ovNumber, false)) return false;
  if (postCode.size() != 4 || !AllDigits(postCode)) throw EOVNumber("Invalid Post Code");
  const std::string text = UpperCase(ovNumber);
  return text[0] == InitialOf(firstName) && text[1] == InitialOf(surname) &&
         text.substr(2, 4) == postCode &&
         text[9] == OrvaneDataChecksum(firstName, surname, postCode);
}

std::string GenerateOrvaneID(const std::string& firstName, const std::string& surname,
                             const std::string& /*postCode*/, int32_t unique) {
  const std::string first = LettersOnly(firstName);
  const std::string last = LettersOnly(surname);
  const auto bits = static_cast<uint32_t>(unique);
  std::string id;
  id += InitialOf(first);
  id += InitialOf(last);
  id += "9999";
  id += Char32(bits >> 10);
  id += Char32(bits >> 5);
  id += Char32(bits);
  id += OrvaneDataChecksum(first, last, "9999");
  id += Char32(CRC16OfString(id, 0));
  return id;
}

std::string ConvertOrvaneIDFullForm(const std::string& input) {
  Assert(ValidateOrvaneID(input, true), "Orvane ID required", kValidatorsUnit, __LINE__);
  return OrvaneFullForm(input);
}

std::string ConvertOrvaneIDShortForm(const std::string& input) {
  const std::string full = ConvertOrvaneIDFullForm(input);
  std::string middle = full.substr(6, 3);
  while (!middle.empty() && middle[0] == '0') middle.erase(0, 1);
  return full.substr(0, 6) + middle + full.substr(9, 2);
}

// ---- provider-identifier kinds

bool IsProviderNumberKind(const std::string& text) {
  int32_t kind = 0;
  GetProviderNumberKind(text, kind);
  return kind == 1 || kind == 2 || kind == 4 || kind == 7;
}

bool GetProviderNumberKind(const std::string& text, int32_t& kind) {
  kind = 0;
  if (ValidateProviderNumber(text) && ZeroPadded(text, 8) != "0000000Y") {
    kind = 1;
    return true;
  }
  if (ValidateOrvaneID(text, false)) {
    const bool generated = text.substr(2, 4) == "9999";
    kind = generated ? 3 : 2;
    return !generated;
  }
  if (IsHPIIAtHPIO(text)) {
    kind = 4;
    return true;
  }
  if (IsNZCPNAtOrgOrFacility(text)) {
    kind = 7;
    return true;
  }
  return false;
}

bool isValidPublicRoutingID(const std::string& input) {
  int32_t kind = 0;
  GetProviderNumberKind(input, kind);
  return kind == 1 || kind == 2 || kind == 4 || kind == 7;
}

bool isValidRoutingID(const std::string& input) {
  int32_t kind = 0;
  return GetProviderNumberKind(input, kind);
}

bool isValidProviderID(const std::string& input) {
  return (ValidateProviderNumber(input) && ZeroPadded(input, 8) != "0000000Y") ||
         ValidateOrvaneID(input, false);
}

// ---- text forms

bool IsGUID(const std::string& text) {
  static const std::regex guid(
      "\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}|\\{[0-9a-f]{32}\\}|"
      "[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}|[0-9a-f]{32}",
      std::regex::icase | std::regex::optimize);
  return text.size() <= 38 && MatchesWhole(text, guid);
}

bool IsOID(const std::string& text) {
  static const std::regex oid("[0-2]((\\.0)|(\\.[1-9][0-9]*))+", std::regex::optimize);
  return text.size() <= kMaxOIDLength && MatchesWhole(text, oid);
}

bool IsDNSName(const std::string& text) {
  static const std::regex dns("[_a-zA-Z0-9\\-]+(\\.[_a-zA-Z0-9\\-]+)+", std::regex::optimize);
  return text.size() <= kMaxDNSNameLength && MatchesWhole(text, dns);
}

bool ValidateEmailSMTPAddress(const std::string& emailAddress) {
  static const std::regex email("[_a-zA-Z0-9\\-\\.]+@([_a-zA-Z0-9\\-]+(\\.[_a-zA-Z0-9\\-]+)+)",
                                std::regex::optimize);
  return emailAddress.size() <= kMaxEmailLength && MatchesWhole(emailAddress, email);
}

bool CheckDateOfBirth(const std::string& dateText, TkxErrorList* errors, bool emptyAllowed) {
  auto report = [&](const std::string& message, uint8_t level) {
    if (errors) errors->Add(message, level);
  };
  if (dateText.empty()) {
    if (!emptyAllowed) report("Date of birth must be specified", 3);
    return emptyAllowed;
  }
  int32_t year = 0, month = 0, day = 0;
  TDateTime born = 0;
  if (!IsHL7DateStringNullorValid(dateText) || !HL7DTDecode(dateText, year, month, day) ||
      !TryEncodeDate(year, month > 0 ? month : 1, day > 0 ? day : 1, born)) {
    report("Date of birth (" + dateText + ") is not a valid date", 3);
    return false;
  }
  // Whole calendar years, so that a birthday exactly n years ago counts as n.
  int nowYear, nowMonth, nowDay, bornYear, bornMonth, bornDay;
  DecodeDate(Date(), nowYear, nowMonth, nowDay);
  DecodeDate(born, bornYear, bornMonth, bornDay);
  int years = nowYear - bornYear;
  if (nowMonth < bornMonth || (nowMonth == bornMonth && nowDay < bornDay)) --years;
  if (years < 100) return true;
  const std::string message = "Date of birth (" + DateTimeToStr(born) + ") was over " +
                              std::to_string(years) + " years ago.";
  report(message, years >= 126 ? 3 : 1);
  return years < 126;
}

// ---- HD values

bool ValidateHD(IHL7HD* hd, std::string& message) {
  message.clear();
  if (!hd) return false;
  const std::string n = hd->GetNameSpaceID();
  const std::string u = hd->GetUniversalID();
  const std::string t = hd->GetUniversalIDType();
  if (n.empty()) return !u.empty() && !t.empty();
  const bool hpioNamespace = StartsStr("800362", n);
  if (hpioNamespace && u.empty() == t.empty()) {
    if (u != std::string(kHPIOOIDRoot) + n) {
      message =
          "Namespace ID and Universal ID fields mismatch. When HPIO is specified in Namespace ID, "
          "the Universal ID must be of the form 1.2.36.1.2001.1003.0.800362XXXXXXXXXX";
      return false;
    }
    if (t != "ISO") {
      message = "When HPIO is specified in Namespace ID, the Universal ID Type must be 'ISO'";
      return false;
    }
  }
  if (t == "ISO") {
    if (!IsOID(u)) {
      message = "Universal ID is not valid OID";
      return false;
    }
    if (StartsStr(kHPIOOIDRoot, u) && !IsHPIOOID(u)) {
      message = "Universal ID contains prefix '" + std::string(kHPIOOIDRoot) +
                "' but last dot part is not a valid HPIO OID";
      return false;
    }
    return true;
  }
  if (t == "GUID") {
    if (IsGUID(u)) return true;
    message = "Universal ID is not a valid GUID";
    return false;
  }
  if (t == "DNS") {
    if (IsDNSName(u)) return true;
    message = "Universal ID is not a valid DNS name";
    return false;
  }
  if (!t.empty()) return !IsHPIOOID(u);
  if (hpioNamespace) {
    message =
        "ISO Universal ID Type must be specified for a HPIO namespace ID, and the Universal ID "
        "must be of the form 1.2.36.1.2001.1003.0.800362XXXXXXXXXX";
    return false;
  }
  return true;
}

bool IsValidHD(IHL7HD* hd) {
  std::string message;
  return ValidateHD(hd, message);
}

}  // namespace kx

namespace kx {

bool IsXPNAssigned(IHL7XXN* xpn) {
  return xpn && (!xpn->GetFamilyName().empty() || !xpn->GetGivenName().empty());
}

bool IsNameEmpty(IHL7XXN* name) {
  return !name || (name->GetFamilyName().empty() && name->GetGivenName().empty() &&
                   name->GetMiddleName().empty() && name->GetSuffix().empty() &&
                   name->GetPrefix().empty() && name->GetDegree().empty());
}

bool IsCEAssigned(IHL7CE* ce) {
  return ce && (!ce->GetIdentifier().empty() || !ce->GetNameOfCodingSystem().empty() ||
                !ce->GetText().empty());
}

bool IsXADAssigned(IHL7XAD* xad) {
  if (!xad) return false;
  for (const std::string& part :
       {xad->GetStreetAddress(), xad->GetOtherDesignation(), xad->GetCity(), xad->GetState(),
        xad->GetPostCode(), xad->GetOtherGeographicDesignation(), xad->GetCounty(),
        xad->GetCensusTract()})
    if (!part.empty()) return true;
  return false;
}

bool IsHDAssigned(IHL7HD* hd) {
  return hd && (!hd->GetNameSpaceID().empty() || !hd->GetUniversalID().empty() ||
                !hd->GetUniversalIDType().empty());
}

bool IsXTNAssigned(IHL7XTN* xtn) {
  return xtn && (!xtn->GetFullNumber().empty() || !xtn->GetPhoneNumber().empty() ||
                 !xtn->GetEmailAddress().empty());
}

bool IsXCNAssigned(IHL7XCN* xcn) {
  return xcn && (!xcn->GetIDNumber().empty() || !xcn->GetFamilyName().empty() ||
                 !xcn->GetGivenName().empty());
}

bool IsCompleteXCN(IHL7XCN* xcn) {
  return xcn && !xcn->GetIDNumber().empty() && xcn->GetIDNumber().size() < 180 &&
         !xcn->GetFamilyName().empty();
}

bool IsEIAssigned(IHL7EI* ei) {
  return ei && !ei->GetEntityIdentifier().empty();
}

bool IsCXIDAssigned(IHL7CX* cx) {
  return cx && !cx->GetIDNumber().empty();
}

bool IsValidCX(IHL7CX* cx) {
  if (!cx) return false;
  std::string id;
  for (char c : cx->GetIDNumber())
    if (c != '_' && c != ' ') id += c;
  if (Trim(id).empty()) return false;
  IHL7HDPtr authority = cx->GetAssigningAuthority();
  if (authority && authority->GetNameSpaceID() == "AUSHIC" && cx->GetIdentifierTypeCode() == "MC")
    return ValidateMedicareNumber(cx->GetIDNumber());
  return true;
}

bool IsFNAssigned(IHL7FN* fn) {
  return fn && !fn->GetSurname().empty();
}

}  // namespace kx
