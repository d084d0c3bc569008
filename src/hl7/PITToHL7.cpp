#include "hl7/PITToHL7.h"

#include <cmath>

#include "core/system/SystemTexts.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7TextEscape.h"
#include "hl7/HL7Validators.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

// A value with the delimiters escaped and line breaks as ".br".
std::string Escaped(const std::string& Text) {
  return HL7EscapeStandardText(Text, THL7LineBreakEscape::FormattedPerLine, true);
}

// Components (already escaped) joined, trailing empty ones dropped.
std::string Components(std::vector<std::string> Parts, char Separator = '^') {
  while (!Parts.empty() && Parts.back().empty()) Parts.pop_back();
  std::string out;
  for (std::size_t i = 0; i < Parts.size(); ++i) {
    if (i) out += Separator;
    out += Parts[i];
  }
  return out;
}

// A segment from its fields (already escaped); field 1 is Fields[0].
std::string Segment(const std::string& Name, std::vector<std::string> Fields) {
  while (!Fields.empty() && Fields.back().empty()) Fields.pop_back();
  std::string out = Name;
  for (const auto& f : Fields) out += "|" + f;
  return out + "\r";
}

void SetField(std::vector<std::string>& Fields, std::size_t Number, const std::string& Value) {
  if (Fields.size() < Number) Fields.resize(Number);
  Fields[Number - 1] = Value;
}

// A doctor as an XCN: ID number, family, given, prefix. Nothing without a
// family name, or without a provider number when one is required.
std::string Doctor(const TPITDoctor& D, bool NeedsProviderNumber) {
  if (NeedsProviderNumber && D.ProviderNumber.empty()) return {};
  if (D.FamilyName.empty()) return {};
  return Components({Escaped(D.ProviderNumber), Escaped(D.FamilyName), Escaped(D.GivenName),
                     Escaped(D.MiddleName), "", Escaped(D.Prefix)});
}

bool SameDoctor(const TPITDoctor& A, const TPITDoctor& B) {
  return SameText(A.FamilyName, B.FamilyName) && SameText(A.GivenName, B.GivenName) &&
         A.ProviderNumber == B.ProviderNumber;
}

std::string HDText(const TPITSendingFacility& F, char Separator) {
  return Components({Escaped(F.NamespaceID), Escaped(F.UniversalID), Escaped(F.UniversalIDType)},
                    Separator);
}

// Date plus time at minute precision with the local zone; empty for none.
std::string TimeStamp(TDateTime Date, const std::string& Time) {
  if (Date == 0 || Date == HL7NullDate) return {};
  return TDateTimeToHL7DateTimeAutoPrecision(std::floor(Date) + TPITRecord::ParseTime(Time), true);
}

}  // namespace

std::string TPITtoHL7::Convert(const std::string& Text, const TPITToHL7Options& Options) {
  FBoldPhrases.clear();
  if (Options.SendingFacility.UniversalID == "14856")
    FBoldPhrases = {"SUMMARY:", "Microscopic:", "Macroscopic:"};
  FFile.LoadFromText(Text);
  const TPITHeader& header = FFile.Header();
  std::string runText = Trim(header.RunNumber);
  if (runText.empty()) runText = CreateGUIDString();
  std::string out = "FHS|^~\\&||" + Escaped(header.LabName) + "|||||" +
                    Escaped(ChangeFileExt(runText, ".ORU")) + "\r" + "BHS|^~\\&||" +
                    Escaped(header.LabName) + "\r";
  for (int i = 0; i < FFile.RecordCount(); ++i) out += Message(FFile.Records(i), i, Options);
  out += "BTS|" + std::to_string(FFile.RecordCount()) + "\rFTS|1\r";
  return out;
}

std::string TPITtoHL7::Message(const TPITRecord& R, int Index, const TPITToHL7Options& Options) {
  const TPITHeader& header = FFile.Header();
  const TPITSendingFacility facility = Options.SendingFacility.Empty()
                                           ? TPITSendingFacility{header.LabName, "", ""}
                                           : Options.SendingFacility;
  std::string out = "MSH|^~\\&||" + HDText(facility, '^') + "|||" +
                    TDateTimeToHL7DateTimeAutoPrecision(Now(), true) + "||ORU^R01|" +
                    CreateGUIDString() + "|P|2.3.1\r";

  // Patient: identifiers, name, birth date, sex, address (with its state,
  // which the listing carries) and telephone.
  std::vector<std::string> pid;
  SetField(pid, 1, "1");
  std::vector<std::string> ids;
  const std::string medicare = StringReplace(R.MedicareNumber, " ", "", true);
  if (!medicare.empty() && ValidateMedicareNumber(medicare))
    ids.push_back(Escaped(medicare) + "^^^AUSHIC^MC");
  if (!Trim(R.YourReference).empty()) ids.push_back(Escaped(Trim(R.YourReference)) + "^^^^SR");
  SetField(pid, 3, Components(ids, '~'));
  SetField(pid, 5,
           Components({Escaped(R.FamilyName), Escaped(R.GivenName), Escaped(R.MiddleName)}));
  if (R.BirthDate != 0 && R.BirthDate != HL7NullDate)
    SetField(pid, 7, TDateTimeToHL7DT(R.BirthDate));
  SetField(pid, 8, Escaped(R.Sex));
  if (!R.Address.Street.empty())
    SetField(pid, 11,
             Components({Escaped(R.Address.Street), "", Escaped(R.Address.Suburb),
                         Escaped(R.Address.State), Escaped(R.Address.Postcode), "", "H"}));
  if (!R.Phone.Number.empty())
    SetField(
        pid, 13,
        Components({"", "PRN", "PH", "", "", Escaped(R.Phone.AreaCode), Escaped(R.Phone.Number)}));
  out += Segment("PID", pid);

  // Visit: the referrer and the addressee.
  std::vector<std::string> pv1;
  SetField(pv1, 1, "1");
  SetField(pv1, 2, "O");
  const std::string referrer = Doctor(R.ReferringDoctor, false);
  SetField(pv1, 8, referrer);
  const bool noAddressee = Trim(R.Addressee.FamilyName + R.Addressee.GivenName).empty();
  SetField(pv1, 9, Doctor(noAddressee ? R.ReferringDoctor : R.Addressee, true));
  if (R.Confidential) SetField(pv1, 16, "V1");
  out += Segment("PV1", pv1);

  // Order.
  std::vector<std::string> obr;
  SetField(obr, 1, "1");
  std::string filler;
  if (Options.TrustLabReference || R.LabCode == "QML" || R.LabCode == "S&N" || R.LabCode == "IQP") {
    filler = Trim(R.LabReference);
    if (filler.empty() && Index < static_cast<int>(header.Patients.size()))
      filler = Trim(header.Patients[Index].LabReference);
  }
  if (filler.empty()) filler = CreateGUIDString();
  std::string fillerField = Escaped(filler);
  if (!Options.SendingFacility.Empty()) fillerField += "^" + HDText(Options.SendingFacility, '^');
  SetField(obr, 3, Components({fillerField}));
  std::string section = Options.SectionID;
  std::string testCode;
  if (SameText(Trim(R.TestName), "Histopathology")) {
    testCode = "22036-8^Histopathology^LN";
    section = "SP";
  } else {
    testCode = Components({"", Escaped(R.TestName)});
  }
  SetField(obr, 4, testCode);
  const TDateTime orderDate =
      R.RequestedDate != 0 && R.RequestedDate != HL7NullDate
          ? R.RequestedDate
          : (R.ReportDate != 0 && R.ReportDate != HL7NullDate ? R.ReportDate : 0);
  const std::string orderDateText =
      orderDate != 0 ? AddLocalTimezone(TDateTimeToHL7DT(orderDate)) : std::string();
  SetField(obr, 6, orderDateText);
  SetField(obr, 7, TimeStamp(R.CollectionDate, R.CollectionTime));
  if (!R.Specimen.empty()) SetField(obr, 15, "&" + Escaped(R.Specimen));
  SetField(obr, 16, referrer);
  if (!Trim(R.LabReference).empty()) SetField(obr, 20, "LN=" + Escaped(Trim(R.LabReference)));
  SetField(obr, 22, TimeStamp(R.ReportDate, R.ReportTime));
  SetField(obr, 24, Escaped(section));
  SetField(obr, 25, "F");
  const std::string priority =
      R.TestCategory == "U" ? "S" : (R.TestCategory == "R" ? "R" : std::string());
  SetField(obr, 27, Components({"", "", "", orderDateText, "", priority}));
  // Copies: every copy-to doctor, the referrer when no copy-to doctor is
  // the referrer already, else the addressee when there is nobody.
  std::vector<std::string> copies;
  bool referrerAmongCopies = false;
  for (const auto& d : R.CopyTo) {
    referrerAmongCopies = referrerAmongCopies || SameDoctor(d, R.ReferringDoctor);
    if (const std::string x = Doctor(d, false); !x.empty()) copies.push_back(x);
  }
  if (!copies.empty() && !referrerAmongCopies && !referrer.empty()) copies.push_back(referrer);
  if (copies.empty())
    if (const std::string x = Doctor(R.Addressee, false); !x.empty()) copies.push_back(x);
  SetField(obr, 28, Components(copies, '~'));
  SetField(obr, 32, Components({Escaped(R.EnquiriesSecond) + "&" + Escaped(R.EnquiriesFirst)}));
  out += Segment("OBR", obr);

  // The report as one formatted-text observation.
  std::vector<std::string> obx;
  SetField(obx, 1, "1");
  SetField(obx, 2, "FT");
  if (Options.PITValueMode == 1) {
    SetField(obx, 3, "^^PIT");
    SetField(obx, 5, Escaped(R.GetRawText()));
  } else {
    SetField(obx, 3, testCode);
    SetField(obx, 5, Escaped(R.GetResultText(FBoldPhrases)));
  }
  SetField(obx, 8, R.NormalIndicator == "Y" ? "N" : (R.NormalIndicator == "N" ? "A" : ""));
  SetField(obx, 11, "F");
  out += Segment("OBX", obx);
  return out;
}

}  // namespace kx
