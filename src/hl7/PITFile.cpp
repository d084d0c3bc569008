#include "hl7/PITFile.h"

#include <charconv>

#include "core/errors/Exceptions.h"
#include "core/text/NamePrefix.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7Validators.h"
#include "hl7/PITFormat.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

using Code = TPITLineCode;

constexpr int kCodeOf(Code code) {
  return static_cast<int>(code);
}

std::string TrimmedColumns(std::string_view line, int start, int end) {
  return Trim(PITColumns(line, start, end));
}

std::string TrimmedFrom(std::string_view line, int start) {
  return Trim(PITColumnsFrom(line, start));
}

// Removes trailing blanks and commas.
std::string TrimBlanksAndCommas(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == ',')) text.pop_back();
  return text;
}

bool StartsWithYesOrTrue(std::string_view line) {
  const std::string text = Trim(PITColumnsFrom(line, 27));
  if (text.empty()) return false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return c == 'Y' || c == 'T';
}

// Splits "GIVEN MIDDLE" at its first blank.
void SplitGivenAndMiddle(const std::string& rest, std::string& given, std::string& middle) {
  const size_t blank = rest.find(' ');
  if (blank == std::string::npos) {
    given = rest;
    middle.clear();
  } else {
    given = Trim(rest.substr(0, blank));
    middle = Trim(rest.substr(blank + 1));
  }
}

bool ToInteger(const std::string& text, int& value) {
  const std::string trimmed = Trim(text);
  const char* begin = trimmed.data();
  const char* end = begin + trimmed.size();
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, error] = std::from_chars(begin, end, value);
  return !trimmed.empty() && error == std::errc() && stop == end;
}

}  // namespace

std::string NormaliseProviderNumber(const std::string& Text, bool& Valid) {
  std::string number = UpperCase(Trim(Text));
  if (!number.empty() && number.size() < 8) number.insert(0, 8 - number.size(), '0');
  Valid = number != "0000000Y" && number != "99999999" && ValidateProviderNumber(number);
  return number;
}

// ---------------------------------------------------------------------------
// Names, addresses and telephones

void TPITDoctor::SetName(const std::string& Text) {
  FamilyName.clear();
  GivenName.clear();
  Prefix.clear();
  MiddleName.clear();
  const std::string text = UpperCase(Trim(Text));
  if (text.empty()) return;
  const size_t dr = text.find("DR ");
  const size_t comma = text.find(',');
  if ((dr == 0 || dr == 1) && comma != std::string::npos) {
    NameForm = 1;
    FamilyName = Trim(text.substr(0, comma));
    const std::string rest = Trim(text.substr(comma + 1));
    const size_t dot = rest.find('.');
    if (dot != std::string::npos) {
      Prefix = NormaliseNamePrefix(rest.substr(0, dot + 1));
      GivenName = Trim(rest.substr(dot + 1));
    } else {
      GivenName = rest;
    }
  } else if (dr == 0 || dr == 1) {
    NameForm = 0;
    const size_t blank = text.find(' ');
    Prefix = NormaliseNamePrefix(text.substr(0, blank));
    std::string rest =
        Trim(Prefix.empty() || blank == std::string::npos ? text : text.substr(blank + 1));
    size_t at = rest.find(' ');
    if (at != std::string::npos) {
      GivenName = rest.substr(0, at);
      rest = Trim(rest.substr(at + 1));
    }
    at = rest.find(' ');
    if (at != std::string::npos) {
      MiddleName = rest.substr(0, at);
      FamilyName = Trim(rest.substr(at + 1));
    } else {
      FamilyName = rest;
    }
  } else {
    NameForm = 2;
    Prefix = "DR";
    const size_t blank = text.find(' ');
    if (blank != std::string::npos) {
      GivenName = Trim(text.substr(0, blank));
      FamilyName = Trim(text.substr(blank + 1));
    }
  }
}

void TPITDoctor::SetProviderNumber(const std::string& Text) {
  const std::string text = Trim(Text);
  if (ValidateOrvaneID(text, false)) {
    ProviderNumber = ConvertOrvaneIDFullForm(text);
    return;
  }
  bool valid = false;
  ProviderNumber = NormaliseProviderNumber(text, valid);
  int32_t kind = 0;
  if (!valid || !GetProviderNumberKind(ProviderNumber, kind)) ProviderNumber = "0000000Y";
}

void TPITDoctor::SetCode(const std::string& Text) {
  Code = Trim(Text);
}

bool TPITDoctor::IsNameEmpty() const {
  return Trim(FamilyName).empty() || Trim(GivenName).empty();
}

void TPITPatient::SetName(const std::string& Text) {
  const size_t comma = Text.find(',');
  if (comma == std::string::npos)
    HL7RaiseError<EHL7ValidationError>(nullptr, "No comma in PIT Header (L:1177)");
  FamilyName = UpperCase(Trim(Text.substr(0, comma)));
  SplitGivenAndMiddle(UpperCase(Trim(Text.substr(comma + 1))), GivenName, MiddleName);
}

void TPITAddress::Parse(const std::string& Text) {
  Street.clear();
  State.clear();
  Postcode.clear();
  Suburb.clear();
  std::string text = UpperCase(Trim(Text));
  // Postcode: four digits at the end, blanks and commas passed over.
  size_t i = text.size();
  std::string digits;
  size_t cut = text.size();
  while (i > 0) {
    const char c = text[i - 1];
    if (c == ' ' || c == ',') {
      --i;
    } else if (c >= '0' && c <= '9') {
      digits.insert(digits.begin(), c);
      cut = i - 1;
      --i;
    } else {
      break;
    }
  }
  if (digits.size() == 4) {
    Postcode = digits;
    text = Trim(text.substr(0, cut));
  }
  // State: the last word (a comma after it does not hide it).
  text = TrimBlanksAndCommas(text);
  const size_t lastBlank = text.rfind(' ');
  const std::string lastWord = lastBlank == std::string::npos ? text : text.substr(lastBlank + 1);
  static const char* const states[] = {"QLD", "NSW", "VIC", "TAS", "SA", "WA", "NT", "ACT"};
  for (const char* state : states) {
    if (lastWord == state) {
      State = lastWord;
      text = TrimBlanksAndCommas(
          Trim(lastBlank == std::string::npos ? std::string() : text.substr(0, lastBlank)));
      break;
    }
  }
  // Suburb: after a comma, else after the street-type word, else the last word.
  const size_t comma = text.find(',');
  if (comma != std::string::npos) {
    Suburb = TrimBlanksAndCommas(Trim(text.substr(comma + 1)));
    text = text.substr(0, comma);
  } else {
    static const char* const streetTypes[] = {
        " STREET",   " ST",  " ROAD",  " RD",     " AVENUE", " AVE",
        " LANE",     " LN",  " DRIVE", " DVE",    " PLACE",  " COURT",
        " CRESCENT", " CRT", " CRES",  " RESORT", " HIGHWAY"};
    size_t start = std::string::npos;
    for (const char* type : streetTypes) {
      const size_t at = text.find(type);
      if (at != std::string::npos) {
        start = at + std::char_traits<char>::length(type);
        break;
      }
    }
    if (start == std::string::npos) {
      const size_t blank = text.rfind(' ');
      start = blank == std::string::npos ? text.size() : blank;
    }
    Suburb = TrimBlanksAndCommas(Trim(text.substr(start)));
    text = text.substr(0, start);
  }
  Street = TrimBlanksAndCommas(text);
}

void TPITPhone::Parse(const std::string& Text) {
  Number.clear();
  AreaCode.clear();
  const std::string text = Trim(Text);
  if (text.empty()) return;
  if (text.size() == 10 || (text.size() == 8 && text[0] == '0')) {
    AreaCode = text.substr(0, 2);
    Number = text.substr(2);
  } else {
    Number = text;
  }
}

// ---------------------------------------------------------------------------
// Result text

TDateTime TPITRecord::ParseTime(const std::string& Text) {
  const size_t colon = Text.find(':');
  int hours = 0;
  int minutes = 0;
  if (!ToInteger(Text.substr(0, colon), hours) || hours < 0 || hours > 23) hours = 0;
  if (colon == std::string::npos || !ToInteger(Text.substr(colon + 1), minutes) || minutes < 0 ||
      minutes > 59)
    minutes = 0;
  return (hours * 60 + minutes) / 1440.0;
}

std::string TPITRecord::GetRawText() const {
  std::string text;
  for (const auto& line : RawLines) text += line + "\r\n";
  return text;
}

std::string TPITRecord::GetResultText(const std::vector<std::string>& Phrases) const {
  size_t first = 0;
  size_t last = ResultLines.size();
  while (first < last && Trim(ResultLines[first].Text).empty()) ++first;
  while (last > first && Trim(ResultLines[last - 1].Text).empty()) --last;
  std::string joined;
  for (size_t i = first; i < last; ++i) joined += ResultLines[i].Text + "\r\n";

  const std::string_view startBold = PITMarkerText(TPITMarker::StartBold);
  const std::string_view endBold = PITMarkerText(TPITMarker::EndBold);
  const char boldOn = PITMarkerCharacter(TPITMarker::StartBold);
  const char boldOff = PITMarkerCharacter(TPITMarker::EndBold);
  std::string text;
  text.reserve(joined.size());
  bool bold = false;
  bool collecting = false;
  std::string marker;
  // The character before the final line break: bold is closed there.
  const size_t closeAt = joined.size() >= 3 ? joined.size() - 3 : 0;
  for (size_t i = 0; i < joined.size(); ++i) {
    const char c = joined[i];
    if (!collecting) {
      if (c == '~') {
        collecting = true;
        marker = "~";
      } else {
        text += c;
      }
    } else if (c == '~') {
      marker += c;
      if (marker == startBold) {
        if (bold) text += boldOff;
        text += boldOn;
        bold = true;
        collecting = false;
      } else if (marker == endBold) {
        if (bold) text += boldOff;
        bold = false;
        collecting = false;
      } else {
        // Not a bold marker: copied without its closing "~", which opens the next.
        marker.pop_back();
        text += marker;
        marker = "~";
      }
    } else {
      marker += c;
    }
    if (i == closeAt) {
      if (bold) {
        text += boldOff;
        bold = false;
      } else if (collecting) {
        text += marker;
        collecting = false;
      }
    }
  }
  if (collecting) text += marker;
  for (const auto& phrase : Phrases) {
    if (phrase.empty()) continue;
    std::string marked;
    size_t from = 0;
    for (size_t at = text.find(phrase); at != std::string::npos; at = text.find(phrase, from)) {
      marked.append(text, from, at - from);
      marked += boldOn;
      marked += phrase;
      marked += boldOff;
      from = at + phrase.size();
    }
    marked.append(text, from, std::string::npos);
    text = std::move(marked);
  }
  return text;
}

// ---------------------------------------------------------------------------
// The section reader

class TPITFile::TReader {
 public:
  TReader(TPITFile& file, std::vector<std::string> lines, TDateTime defaultDate)
      : FFile(file), FHeader(file.FHeader), FLines(std::move(lines)), FDefaultDate(defaultDate) {}

  void ReadListing() {
    if (FLines.size() < 3) throw EPathImportError("Input file too short");
    FCode = PITLineCodeOf(FLines[0]);
    // Listing header.
    do {
      ReadHeaderLine(FLines[FPosition]);
      Step("Pathology Input File is corrupt - no initial header terminator");
    } while (FCode < kCodeOf(Code::HeaderEnd));
    if (FCode != kCodeOf(Code::HeaderEnd))
      FFile.FWarnings.push_back("No Line 009 to separate Header");
    // Surgery doctors.
    while (FCode < kCodeOf(Code::DoctorListEnd)) {
      if (FCode == kCodeOf(Code::SurgeryDoctor)) ReadDoctor(FLines[FPosition]);
      Step("Pathology Input File is corrupt - no Surgery Doctor header terminator");
    }
    // Report list.
    while (FCode < kCodeOf(Code::StartPatient)) {
      if (FCode >= 30 && FCode <= 99)
        HL7RaiseError<EHL7ValidationError>(nullptr, "Error parsing Patient Header in PIT file");
      if (FCode == kCodeOf(Code::ReportListEntry)) ReadPatient(FLines[FPosition]);
      Step("Pathology Input File is corrupt - no Patient Header terminator");
    }
    FFile.FHeaderEnd = static_cast<int>(FPosition);
    // Reports.
    while (FCode != kCodeOf(Code::StartPatient)) Step(kNoTerminator);
    while (FCode != kCodeOf(Code::EndOfListing)) {
      if (FCode == kCodeOf(Code::ReportClose) && FPosition + 1 == FLines.size()) break;
      if (FCode == kCodeOf(Code::StartPatient))
        ReadReport();
      else
        Step(kNoTerminator);
    }
    if (FReportCount != FPatientCount)
      throw Exception("Actual and expected result numbers are different");
  }

  int ConversionErrors() const { return FConversionErrors; }

 private:
  static constexpr const char* kNoTerminator = "No file terminator";

  void Step(const char* failure) {
    if (FPosition + 1 >= FLines.size()) throw EPathImportError(failure);
    ++FPosition;
    FCode = PITLineCodeOf(FLines[FPosition]);
  }

  TDateTime Date(std::string_view line, int start, int end) {
    TDateTime value = 0;
    if (!PITReadDate(PITColumns(line, start, end), value)) ++FConversionErrors;
    return value;
  }

  TDateTime HeaderDate(std::string_view line, int start, int end) {
    const TDateTime value = Date(line, start, end);
    return value == HL7NullDate ? FDefaultDate : value;
  }

  int Integer(std::string_view line, int start, int end) {
    int value = 0;
    if (!ToInteger(std::string(PITColumns(line, start, end)), value)) {
      ++FConversionErrors;
      return 0;
    }
    return value;
  }

  void ReadHeaderLine(std::string_view line) {
    switch (static_cast<Code>(FCode)) {
      case Code::LabHeader:
        FHeader.LabName = TrimmedColumns(line, 5, 61);
        FHeader.StateCode = std::string(PITColumns(line, 62, 63));
        FHeader.HeaderDate = HeaderDate(line, 67, 76);
        break;
      case Code::RunNumber:
        FHeader.RunNumber = std::string(PITColumns(line, 24, 27));
        FHeader.CreationDate = HeaderDate(line, 38, 51);
        FHeader.CreationTime = std::string(PITColumns(line, 61, 68));
        break;
      case Code::Surgery:
        FHeader.SurgeryCode = TrimmedColumns(line, 14, 18);
        FHeader.FirstDate = HeaderDate(line, 29, 40);
        FHeader.FirstTime = std::string(PITColumns(line, 41, 48));
        FHeader.LastDate = HeaderDate(line, 54, 65);
        FHeader.LastTime = std::string(PITColumns(line, 66, 73));
        FHeader.RerunText = TrimmedColumns(line, 76, 80);
        break;
      case Code::HeaderTexts:
        FHeader.Text006a = TrimmedColumns(line, 17, 21);
        FHeader.Text006b = TrimmedColumns(line, 32, 63);
        break;
      default:
        break;
    }
  }

  void ReadDoctor(std::string_view line) {
    TPITDoctor doctor;
    doctor.SetName(std::string(PITColumns(line, 5, 36)));
    doctor.SetCode(std::string(PITColumns(line, 40, 44)));
    doctor.SetProviderNumber(std::string(PITColumns(line, 50, 60)));
    FHeader.Doctors.push_back(std::move(doctor));
  }

  void ReadPatient(std::string_view line) {
    FHasReportList = true;
    ++FPatientCount;
    TPITPatient patient;
    patient.YourReference = TrimmedColumns(line, 5, 16);
    patient.SetName(TrimmedColumns(line, 17, 47));
    patient.LabReference = TrimmedColumns(line, 48, 59);
    const bool shortColumns = FHeader.LabName.rfind("QUEENSLAND MEDICAL LABORATORY", 0) == 0;
    patient.SetTestName(TrimmedFrom(line, shortColumns ? 61 : 64));
    FHeader.Patients.push_back(std::move(patient));
  }

  void ReadReport() {
    TPITRecord record;
    while (FCode != kCodeOf(Code::EndOfReport)) {
      // A block that lacks its 390 line ends where the next report starts, so
      // that every counted report has its record.
      if (FCode == kCodeOf(Code::StartPatient) && !record.RawLines.empty()) break;
      const std::string& line = FLines[FPosition];
      record.RawLines.push_back(line);
      ReadRecordLine(record, line);
      Step(kNoTerminator);
    }
    if (!FHasReportList) {
      TPITPatient patient;
      patient.YourReference = record.YourReference;
      patient.FamilyName = record.FamilyName;
      patient.GivenName = record.GivenName;
      patient.MiddleName = record.MiddleName;
      patient.LabReference = record.LabReference;
      patient.TestName = record.TestName;
      FHeader.Patients.push_back(std::move(patient));
      ++FPatientCount;
    }
    FFile.FRecords.push_back(std::move(record));
  }

  void ReadRecordLine(TPITRecord& r, std::string_view line) {
    switch (static_cast<Code>(FCode)) {
      case Code::StartPatient: {
        ++FReportCount;
        const std::string name = TrimmedColumns(line, 27, 58);
        const size_t comma = name.find(',');
        if (comma != std::string::npos) {
          r.FamilyName = Trim(name.substr(0, comma));
          SplitGivenAndMiddle(Trim(name.substr(comma + 1, 32)), r.GivenName, r.MiddleName);
        }
        break;
      }
      case Code::Address:
        r.Address.Parse(std::string(PITColumns(line, 27, 126)));
        break;
      case Code::Birthdate:
        r.BirthDate = Date(line, 37, 48);
        r.AgeUnit = std::string(PITColumns(line, 57, 57));
        r.AgeNumber = Integer(line, 58, 60);
        r.Sex = std::string(PITColumns(line, 69, 69));
        break;
      case Code::Telephone:
        r.Phone.Parse(std::string(PITColumns(line, 38, 53)));
        break;
      case Code::YourReference:
        r.YourReference = TrimmedColumns(line, 27, 42);
        break;
      case Code::LabReference:
        r.LabCode = TrimmedColumns(line, 5, 7);
        r.LabReference = TrimmedColumns(line, 27, 76);
        break;
      case Code::Medicare: {
        const std::string_view text = PITColumns(line, 27, 38);
        r.MedicareNumber.clear();
        for (char c : text)
          if ((c >= '0' && c <= '9') || (c == '-' && r.MedicareNumber.empty()))
            r.MedicareNumber += c;
        break;
      }
      case Code::Enquiries:
        r.EnquiriesFirst = TrimmedColumns(line, 27, 58);
        r.EnquiriesSecond = TrimmedColumns(line, 60, 71);
        break;
      case Code::ReferredBy:
        r.ReferringDoctor.SetName(std::string(PITColumns(line, 27, 58)));
        break;
      case Code::CopyTo:
        if (!TrimmedColumns(line, 27, 58).empty()) {
          TPITDoctor doctor;
          doctor.SetName(std::string(PITColumns(line, 27, 58)));
          r.CopyTo.push_back(std::move(doctor));
        }
        break;
      case Code::Addressee:
        r.Addressee.SetName(std::string(PITColumns(line, 27, 58)));
        r.Addressee.SetProviderNumber(std::string(PITColumns(line, 61, 71)));
        break;
      case Code::PatientText130:
        r.Text130 = TrimmedColumns(line, 27, 58);
        break;
      case Code::PatientText131:
        r.Text131 = TrimmedColumns(line, 27, 27);
        break;
      case Code::Specimen:
        r.Specimen = TrimmedColumns(line, 27, 126);
        break;
      case Code::Requested:
        r.RequestedDate = Date(line, 26, 36);
        break;
      case Code::Collected:
        r.CollectionDate = Date(line, 26, 36);
        r.CollectionTime = std::string(PITColumns(line, 39, 43));
        break;
      case Code::TestName:
        r.TestName = TrimmedColumns(line, 27, 126);
        break;
      case Code::Reported:
        r.ReportDate = Date(line, 26, 36);
        r.ReportTime = std::string(PITColumns(line, 39, 43));
        break;
      case Code::Confidential:
        r.Confidential = StartsWithYesOrTrue(line);
        break;
      case Code::TestCategory:
        r.TestCategory = TrimmedColumns(line, 27, 27);
        break;
      case Code::NormalResult:
        r.NormalIndicator = TrimmedColumns(line, 27, 27);
        break;
      case Code::ResultText211:
        r.Text211 = TrimmedColumns(line, 27, 100);
        break;
      case Code::ResultFlag212:
        r.Flag212 = StartsWithYesOrTrue(line);
        break;
      case Code::ResultLine:
      case Code::EmbeddedResultLine:
        r.ResultLines.push_back({std::string(PITColumnsFrom(line, 5)), FCode});
        break;
      case Code::ResultSectionEnd:
      case Code::EmbeddedSectionEnd:
        r.ResultLines.push_back({std::string(), FCode});
        break;
      default:
        break;
    }
  }

  TPITFile& FFile;
  TPITHeader& FHeader;
  std::vector<std::string> FLines;
  TDateTime FDefaultDate;
  size_t FPosition = 0;
  int FCode = -1;
  int FPatientCount = 0;
  int FReportCount = 0;
  bool FHasReportList = false;
  int FConversionErrors = 0;
};

// ---------------------------------------------------------------------------
// TPITFile

void TPITFile::Clear() {
  FHeader.Reset();
  FRecords.clear();
  FWarnings.clear();
  FConversionErrors = 0;
  FRunNumber = 0;
  FHeaderEnd = 0;
  FLabCode.clear();
}

void TPITFile::LoadFromFile(const std::string& FileName) {
  TDateTime modified = 0;
  if (!FileAge(FileName, modified)) modified = 0;
  LoadFromText(ReadFileToString(FileName), modified);
}

void TPITFile::LoadFromText(const std::string& Text, TDateTime DefaultDate) {
  Clear();
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == '\r' || Text[i] == '\n') {
      lines.push_back(Text.substr(start, i - start));
      if (Text[i] == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  if (start < Text.size()) lines.push_back(Text.substr(start));
  TReader reader(*this, std::move(lines), DefaultDate);
  reader.ReadListing();
  FConversionErrors = reader.ConversionErrors();
  if (!FRecords.empty()) FLabCode = FRecords.front().LabCode;
  if (!ToInteger(FHeader.RunNumber, FRunNumber)) FRunNumber = 0;
  ResolveDoctors();
}

void TPITFile::ResolveDoctors() {
  auto resolve = [this](TPITDoctor& doctor) {
    if (isValidRoutingID(doctor.ProviderNumber)) return;
    for (const TPITDoctor& known : FHeader.Doctors) {
      if (known.FamilyName == doctor.FamilyName && known.GivenName == doctor.GivenName) {
        doctor.ProviderNumber = known.ProviderNumber;
        return;
      }
    }
  };
  for (TPITRecord& record : FRecords) {
    resolve(record.Addressee);
    resolve(record.ReferringDoctor);
    for (TPITDoctor& doctor : record.CopyTo) resolve(doctor);
  }
}

}  // namespace kx
