// Reads a PIT listing (hl7/PITFormat.h) into its header, surgery doctors,
// report list and one record per report block, and resolves the doctors of
// every record against the surgery doctor list.
//
// Outside input: any text gives either the listing or a clear error
// (EPathImportError, EHL7ValidationError or the count mismatch), in time
// linear in its length. A reader serves one thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace kx {

class EPathImportError : public Exception {
  using Exception::Exception;
};

// Trimmed and upper-cased, padded to 8 characters with leading zeros; Valid
// is false for an invalid number and for "0000000Y" and "99999999".
std::string NormaliseProviderNumber(const std::string& Text, bool& Valid);

struct TPITDoctor {
  std::string FamilyName, GivenName, Prefix, MiddleName;
  int NameForm = 0;  // 1 "DR" and a comma, 0 "DR" without comma, 2 otherwise
  std::string ProviderNumber, Code;

  void SetName(const std::string& Text);
  // The maker's identifier in its full form, else the normalised provider
  // number, else "0000000Y".
  void SetProviderNumber(const std::string& Text);
  void SetCode(const std::string& Text);
  bool IsNameEmpty() const;
};

struct TPITPatient {
  std::string FamilyName, GivenName, MiddleName;
  std::string TestName, LabReference, YourReference;
  // "FAMILY,GIVEN MIDDLE"; raises EHL7ValidationError without a comma.
  void SetName(const std::string& Text);
  void SetTestName(const std::string& Text) { TestName = Text; }
};

struct TPITAddress {
  std::string Street, State, Postcode, Suburb;
  void Parse(const std::string& Text);
};

struct TPITPhone {
  std::string Number, AreaCode;
  void Parse(const std::string& Text);
};

struct TPITHeader {
  std::string LabName;
  std::string StateCode = "07";
  TDateTime HeaderDate = -30000.0;
  std::string RunNumber;
  TDateTime CreationDate = 0;
  std::string CreationTime;
  std::string SurgeryCode;
  TDateTime FirstDate = 0;
  std::string FirstTime;
  TDateTime LastDate = 0;
  std::string LastTime;
  std::string RerunText;
  std::string Text006a, Text006b;
  std::vector<TPITDoctor> Doctors;
  std::vector<TPITPatient> Patients;

  void Reset() { *this = TPITHeader(); }
};

struct TPITResultLine {
  std::string Text;
  int Code = 0;
};

struct TPITRecord {
  std::string FamilyName, GivenName, MiddleName;
  TPITAddress Address;
  TDateTime BirthDate = 0;
  std::string AgeUnit;
  int AgeNumber = 0;
  std::string Sex;
  TPITPhone Phone;
  std::string YourReference;
  std::string LabCode, LabReference;
  std::string MedicareNumber;
  std::string EnquiriesFirst, EnquiriesSecond;
  TPITDoctor ReferringDoctor;
  std::vector<TPITDoctor> CopyTo;
  TPITDoctor Addressee;
  std::string Text130, Text131;
  std::string Specimen;
  TDateTime RequestedDate = 0;
  TDateTime CollectionDate = 0;
  std::string CollectionTime;
  std::string TestName;
  TDateTime ReportDate = 0;
  std::string ReportTime;
  bool Confidential = false;
  std::string TestCategory;
  std::string NormalIndicator;
  std::string Text211;
  bool Flag212 = false;
  std::vector<TPITResultLine> ResultLines;
  std::vector<std::string> RawLines;

  // The result lines without leading and trailing empty ones, each ending in
  // CR LF, with "~SBLD~"/"~EBLD~" as the highlight characters 2 and 3 (bold
  // always closed at the end) and every phrase enclosed in 2 and 3.
  std::string GetResultText(const std::vector<std::string>& Phrases) const;
  // Every line of the block from 100 up to 390, each followed by CR LF.
  std::string GetRawText() const;
  // "h:m" as a time; parts that are no number count 0.
  static TDateTime ParseTime(const std::string& Text);
};

class TPITFile {
 public:
  // Reads the text; DefaultDate stands in for unreadable dates of lines 001,
  // 003 and 004 (the file's modification time when it came from a file).
  void LoadFromText(const std::string& Text, TDateTime DefaultDate = 0);
  void LoadFromFile(const std::string& FileName);
  void Clear();

  const TPITHeader& Header() const { return FHeader; }
  int RecordCount() const { return static_cast<int>(FRecords.size()); }
  const TPITRecord& Records(int Index) const { return FRecords.at(static_cast<size_t>(Index)); }
  const std::vector<std::string>& Warnings() const { return FWarnings; }
  int ConversionErrors() const { return FConversionErrors; }
  // The trimmed run number text as a number, 0 when it is none.
  int RunNumber() const { return FRunNumber; }
  const std::string& LabCode() const { return FLabCode; }
  int HeaderEnd() const { return FHeaderEnd; }

 private:
  class TReader;
  void ResolveDoctors();

  TPITHeader FHeader;
  std::vector<TPITRecord> FRecords;
  std::vector<std::string> FWarnings;
  int FConversionErrors = 0;
  int FRunNumber = 0;
  int FHeaderEnd = 0;
  std::string FLabCode;
};

}  // namespace kx
