#include "hl7/HL72PIT.h"

#include <algorithm>
#include <vector>

#include "hl7/HL7DateTime.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7SeriesToText.h"
#include "hl7/PITFormat.h"
#include "hl7/PITLineFactory.h"
#include "hl7/PITWriterText.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kStateCode = "07";
constexpr const char* kVersionDate = "01/07/1996";
constexpr const char* kCRLF = "\r\n";

// The received batch over the string-level message: message i is the
// segments from its MSH up to the next MSH or the batch trailer.
class TPITBatch {
 public:
  explicit TPITBatch(const std::string& Text) : FMessage(THL7_Message::Create()) {
    FMessage->SetReadDelimitors(true);
    FMessage->SetHL7MessageString(Text);
    for (int i = 0; i < FMessage->SegmentCount(); ++i) {
      const std::string name = UpperCase(FMessage->SegmentName(i));
      if (name == "MSH") FStarts.push_back(i);
      if (name == "FHS" && FFileHeader < 0) FFileHeader = i;
      if (name == "BTS" || name == "FTS") FEnds.push_back(i);
    }
  }

  int MessageCount() const { return static_cast<int>(FStarts.size()); }

  // HL7 field numbering (MSH-9 is field 9) for every segment.
  std::string Value(int Segment, int Field, int Rep = 0, int Comp = 0, int Sub = 0) const {
    if (Segment < 0) return {};
    const std::string name = UpperCase(FMessage->SegmentName(Segment));
    const bool header = name == "MSH" || name == "FHS" || name == "BHS";
    FMessage->SetSegmentIndex(Segment);
    FMessage->SetHL7Field(header ? Field - 1 : Field);
    FMessage->SetHL7RepeatNo(Rep);
    FMessage->SetHL7Component(Comp);
    FMessage->SetHL7SubComponent(Sub);
    return FMessage->GetValue();
  }
  // A formatted-text value decoded with word wrap at the FT line width.
  std::string WrappedValue(int Segment, int Field, int Rep, int Comp) const {
    FMessage->SetWordWrap(true);
    std::string value = Value(Segment, Field, Rep, Comp);
    FMessage->SetWordWrap(false);
    return value;
  }
  int Repeats(int Segment, int Field) const {
    if (Segment < 0) return 0;
    FMessage->SetSegmentIndex(Segment);
    FMessage->SetHL7Field(Field);
    FMessage->SetHL7RepeatNo(0);
    FMessage->SetHL7Component(0);
    FMessage->SetHL7SubComponent(0);
    return FMessage->RepeatCount();
  }
  std::string FileHeader(int Field) const { return Value(FFileHeader, Field); }

  // The first segment Name of message i, -1 when it has none.
  int Find(int Message, const std::string& Name) const {
    const int end = MessageEnd(Message);
    for (int s = FStarts[Message]; s < end; ++s)
      if (SameText(FMessage->SegmentName(s), Name)) return s;
    return -1;
  }
  int MessageStart(int Message) const { return FStarts[Message]; }
  int MessageEnd(int Message) const {
    int end = Message + 1 < MessageCount() ? FStarts[Message + 1] : FMessage->SegmentCount();
    for (const int e : FEnds)
      if (e > FStarts[Message] && e < end) end = e;
    return end;
  }
  std::string SegmentName(int Segment) const { return UpperCase(FMessage->SegmentName(Segment)); }
  IHL7Message& Message() const { return *FMessage; }

 private:
  THL7_MessagePtr FMessage;
  std::vector<int> FStarts;
  std::vector<int> FEnds;
  int FFileHeader = -1;
};

struct TDoctor {
  std::string ID, Family, Given, Middle, Prefix;
};

// An XCN (or CN) at field Field, repetition Rep.
TDoctor ReadDoctor(const TPITBatch& B, int Segment, int Field, int Rep = 1) {
  return {B.Value(Segment, Field, Rep, 1), B.Value(Segment, Field, Rep, 2),
          B.Value(Segment, Field, Rep, 3), B.Value(Segment, Field, Rep, 4),
          B.Value(Segment, Field, Rep, 6)};
}

bool HasName(const TDoctor& D) {
  return !Trim(D.Family + D.Given + D.Middle + D.Prefix).empty();
}

// The ID of the first PID-3 identifier with the assigning authority or
// identifier type code given.
std::string IdentifierOf(const TPITBatch& B, int PID, const char* Authority, const char* TypeCode) {
  const int count = std::max(1, B.Repeats(PID, 3));
  for (int r = 1; r <= count; ++r) {
    const bool authority = *Authority && SameText(B.Value(PID, 3, r, 4), Authority);
    const bool type = *TypeCode && SameText(B.Value(PID, 3, r, 5), TypeCode);
    if (authority || type) return B.Value(PID, 3, r, 1);
  }
  return {};
}

std::string YourReference(const TPITBatch& B, int PID) {
  return IdentifierOf(B, PID, "", "SR");
}

std::string PatientName(const TPITBatch& B, int PID) {
  return B.Value(PID, 5, 1, 1) + "," + B.Value(PID, 5, 1, 2);
}

// The value named Name in OBR-20's name/value list ("LN=123;...").
std::string NamedValue(const std::string& Text, const std::string& Name) {
  std::size_t start = 0;
  while (start <= Text.size()) {
    std::size_t end = Text.find(';', start);
    if (end == std::string::npos) end = Text.size();
    const std::string pair = Text.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos && SameText(Trim(pair.substr(0, eq)), Name))
      return Trim(pair.substr(eq + 1));
    start = end + 1;
  }
  return {};
}

std::string Pad(const std::string& Text, int Width) {
  return MadPad(Text, Width);
}

TPITReportResults ReadResults(const TPITBatch& B, int Message) {
  TPITReportResults report;
  const int obr = B.Find(Message, "OBR");
  report.TestName = B.Value(obr, 4, 1, 2);
  report.SendingFacility = B.Value(B.MessageStart(Message), 4, 1, 1);
  for (int s = B.MessageStart(Message); s < B.MessageEnd(Message); ++s) {
    if (B.SegmentName(s) != "OBX") continue;
    TPITObservation o;
    o.ValueType = B.Value(s, 2);
    o.Identifier = B.Value(s, 3, 1, 1);
    o.Text = B.Value(s, 3, 1, 2);
    o.System = B.Value(s, 3, 1, 3);
    o.AltIdentifier = B.Value(s, 3, 1, 4);
    o.AltSystem = B.Value(s, 3, 1, 6);
    o.SubID = B.Value(s, 4);
    for (int c = 1; c <= 6; ++c) o.Value.push_back(B.Value(s, 5, 1, c));
    while (!o.Value.empty() && o.Value.back().empty()) o.Value.pop_back();
    o.Units = B.Value(s, 6, 1, 1);
    o.Range = B.Value(s, 7);
    o.Flag = B.Value(s, 8, 1, 1);
    if (o.ValueType == "RP") o.Namespace = B.Value(s, 5, 1, 2, 1);
    if (o.ValueType == "FT") o.Formatted = B.WrappedValue(s, 5, 1, 1);
    report.Observations.push_back(std::move(o));
  }
  return report;
}

class THL72PIT : public TkxInterfacedObject, public virtual IHL72PIT {
 public:
  THL72PIT(std::string LaboratoryName, int RunNumber, int DoctorNameStyle)
      : FLaboratoryName(std::move(LaboratoryName)),
        FRunNumber(RunNumber),
        FDoctorNameStyle(DoctorNameStyle) {}

  void ConvertMessage(const std::string& Text, std::string& FileName, std::string& PIT,
                      const IPITSettingsPtr& Settings) override {
    FileName.clear();
    PIT.clear();
    const IPITSettingsPtr settings = Settings ? Settings : NewPITSettings();
    if (const ICumulativeSpecificationPtr view = settings->GetCumulativeView())
      FLineFactory.SetShowTestHeading(view->Values().ShowTestHeading);
    TPITBatch batch(Text);
    if (batch.MessageCount() == 0)
      throw EHL72PIT("The message to be converted does not contain an MSH");
    const std::string type = UpperCase(batch.Value(batch.MessageStart(0), 9, 1, 1));
    if (type != "ORU" && type != "ORF" && type != "REF")
      throw EHL72PIT("PIT conversion is not available for " + type + " messages.");
    std::string name = PITFileName(batch.FileHeader(9), batch.Value(batch.MessageStart(0), 10));
    std::string listing;
    listing.reserve(Text.size() + 1024);
    // A single result message may carry the cumulative section.
    FCumulativeSource = type != "REF" && batch.MessageCount() == 1 && settings->GetCumulativeView();
    Write(batch, type, *settings, listing);
    FileName = std::move(name);
    PIT = std::move(listing);
  }

  void SetSeriesFormatter(const std::shared_ptr<THL7SeriesFormatter>& Formatter) override {
    FSeriesFormatter = Formatter;
  }
  std::shared_ptr<THL7SeriesFormatter> GetSeriesFormatter() override { return FSeriesFormatter; }

  void ConvertMessageReport(const std::string& Text, std::string& PIT) override {
    std::string name;
    std::string listing;
    ConvertMessage(Text, name, listing, nullptr);
    PIT.clear();
    bool inside = false;
    std::size_t start = 0;
    while (start < listing.size()) {
      std::size_t end = listing.find(kCRLF, start);
      end = end == std::string::npos ? listing.size() : end + 2;
      const std::string_view line(listing.data() + start, end - start);
      if (!inside && line.starts_with("100")) inside = true;
      if (inside) PIT += line;
      if (inside && (line.starts_with("390") || line.starts_with("399"))) break;
      start = end;
    }
  }

 private:
  std::string DoctorName(const TDoctor& D) const {
    return PITDoctorName(D.Prefix, D.Given, D.Middle, D.Family, FDoctorNameStyle);
  }

  void Line(std::string& Out, const std::string& Text) const {
    Out += Text;
    Out += kCRLF;
  }

  void Write(const TPITBatch& B, const std::string& Type, IPITSettings& Settings,
             std::string& Out) {
    const TDateTime now = Now();
    TDateTime first = HL7NullDate;
    TDateTime last = HL7NullDate;
    std::vector<TDoctor> doctors;
    for (int m = 0; m < B.MessageCount(); ++m) {
      const TDateTime reported = HL7TSToTDateTimeDef(B.Value(B.Find(m, "OBR"), 22), now);
      if (first == HL7NullDate || reported < first) first = reported;
      if (last == HL7NullDate || reported > last) last = reported;
      const int pv1 = B.Find(m, "PV1");
      if (pv1 < 0) {
        if (Type == "ORF") continue;
        throw EHL72PIT("No PV1 segment to address message");
      }
      const TDoctor addressee = ReadDoctor(B, pv1, 9);
      const bool known = std::any_of(doctors.begin(), doctors.end(), [&](const TDoctor& d) {
        return SameText(d.ID, addressee.ID);
      });
      if (!addressee.ID.empty() && !known) doctors.push_back(addressee);
    }
    const int run = PITRunNumber(FRunNumber, B.FileHeader(11));
    const TDateTime created = HL7TSToTDateTimeDef(B.FileHeader(7), now);

    // Listing header, 57 characters of laboratory name so that column 62 is
    // left to the reader's code field.
    Line(Out, "001 " + Pad(FLaboratoryName, 57) + "  " + Pad(kStateCode, 2) + " " + kVersionDate);
    Line(Out, "002   ");
    Line(Out, Pad("003 Report Run Number: " + Pad(std::to_string(run), 4), 28) +
                  "Created:   " + PathDateText(created) + "     at    " + PathTimeText(created));
    Line(Out, "004 Surgery: " + Pad(Settings.GetSurgeryCode(), 5) + "  Reports: " +
                  PathDateText(first) + " " + PathTimeText(first) + "  to  " + PathDateText(last) +
                  " " + PathTimeText(last) + "  " + Pad(Settings.GetRerun() ? "Rerun" : "", 5));
    Line(Out, PITDashRule(TPITLineCode::HeaderEnd));
    for (const TDoctor& d : doctors)
      Line(Out, "010 " + Pad(DoctorName(d), 32) + "   " + std::string(5, ' ') + "     " + d.ID);
    Line(Out, PITDashRule(TPITLineCode::DoctorListEnd));
    Line(Out, "020 Your Ref.   Patient Name                   Lab Ref.        Test");
    for (int m = 0; m < B.MessageCount(); ++m) {
      const int pid = B.Find(m, "PID");
      const int obr = B.Find(m, "OBR");
      Line(Out, "021 " + Pad(YourReference(B, pid), 11) + " " + Pad(PatientName(B, pid), 31) +
                    Pad(NamedValue(B.Value(obr, 20), "LN"), 12) + "    " + B.Value(obr, 4, 1, 2));
    }
    Line(Out, PITDashRule(TPITLineCode::ReportListEnd));
    for (int m = 0; m < B.MessageCount(); ++m) WriteReport(B, Type, Settings, m, now, Out);
    Line(Out, Pad("999 END OF LISTING - Run Number:", 32) + Pad(std::to_string(run), 4) + "  " +
                  PathDateText(now) + "  " + PathTimeText(now));
  }

  void WriteReport(const TPITBatch& B, const std::string& Type, IPITSettings& Settings, int m,
                   TDateTime now, std::string& Out) {
    const int pid = B.Find(m, "PID");
    const int pv1 = B.Find(m, "PV1");
    const int obr = B.Find(m, "OBR");
    Line(Out, "100 Start Patient  :      " + Pad(PatientName(B, pid), 32));
    // Street, city, state and postcode of the first address.
    std::string address = B.Value(pid, 11, 1, 1) + ", " + B.Value(pid, 11, 1, 3) + " " +
                          B.Value(pid, 11, 1, 4) + " " + B.Value(pid, 11, 1, 5);
    if (Trim(address) == ",") address = "Not supplied";
    Line(Out, Pad("101", 26) + Pad(address, 53));
    const std::string birth = B.Value(pid, 7, 1, 1);
    const std::string reportTS = B.Value(obr, 22, 1, 1);
    const std::string birthText =
        Trim(birth).empty() ? std::string(10, ' ') : PathDateText(HL7TSToTDateTime(Trim(birth)));
    Line(Out, "104                       Birthdate: " + birthText + "    Age: " +
                  Pad(PITAgeText(birth, reportTS), 4) + "   Sex: " + Pad(B.Value(pid, 8), 1));
    std::string phone;
    const int phones = std::max(1, B.Repeats(pid, 13));
    for (int r = 1; r <= phones; ++r) {
      const std::string use = B.Value(pid, 13, r, 2);
      if ((use == "PRN" || (use.empty() && r == 1)) && !Trim(B.Value(pid, 13, r, 7)).empty()) {
        phone = B.Value(pid, 13, r, 6) + " " + B.Value(pid, 13, r, 7);
        break;
      }
    }
    Line(Out, "105                       Telephone: " + Pad(phone, 16));
    Line(Out, "109   ");
    Line(Out, "110 Your Reference :      " + Pad(YourReference(B, pid), 11));
    Line(Out, "111 " + Pad("OV ", 3) + " Reference  :      " + B.Value(obr, 3, 1, 1));
    std::string medicare = IdentifierOf(B, pid, "AUSHIC", "MC");
    if (Trim(medicare).empty()) medicare = B.Value(pid, 19);
    Line(Out, "112 Medicare Number:      " + Pad(medicare, 10));
    const TDoctor interpreter = ReadDoctor(B, obr, 32);
    Line(Out, "115 Phone Enquiries:      " + Pad(DoctorName(interpreter), 32) + " " +
                  Pad(interpreter.ID, 12));
    Line(Out, "119   ");
    const TDoctor ordering = ReadDoctor(B, obr, 16);
    if (HasName(ordering)) Line(Out, "121 Referred by    :      " + Pad(DoctorName(ordering), 32));
    const int copies = B.Repeats(obr, 28);
    for (int r = 1; r <= copies; ++r) {
      const TDoctor copy = ReadDoctor(B, obr, 28, r);
      if (copy.ID == ordering.ID && copy.ID != "0000000Y") continue;
      if (HasName(copy)) Line(Out, "122 Copy to        :      " + Pad(DoctorName(copy), 32));
    }
    if (pv1 >= 0 || Type != "ORF") {
      const TDoctor addressee = ReadDoctor(B, pv1, 9);
      if (HasName(addressee))
        Line(Out,
             "123 Addressee      :      " + Pad(DoctorName(addressee), 32) + "  " + addressee.ID);
    }
    Line(Out, "129   ");
    Line(Out, "200 Start of Result:");
    Line(Out, "201 Specimen       :      " + B.Value(obr, 15, 1, 1, 2));
    const std::string start = B.Value(obr, 27, 1, 4);
    const TDateTime requested =
        HL7TSToTDateTimeDef(Trim(start).empty() ? B.Value(obr, 7) : start, now);
    Line(Out, "203 Requested      :      " + PathDateText(requested));
    const TDateTime collected = HL7TSToTDateTimeDef(B.Value(obr, 7), now);
    Line(Out, "204 Collected      :      " + PathDateText(collected) + "  " +
                  PathShortTimeText(collected));
    Line(Out, "205 Name of Test   :      " + Pad(B.Value(obr, 4, 1, 2), 53));
    const TDateTime reported = HL7TSToTDateTimeDef(reportTS, now);
    Line(Out, "206 Reported       :      " + PathDateText(reported) + "  " +
                  PathShortTimeText(reported));
    if (pv1 >= 0 || Type != "ORF")
      Line(Out, std::string("207 Confidential   :      ") + (B.Value(pv1, 16) == "V1" ? "Y" : "N"));
    const std::string priority = B.Value(obr, 27, 1, 6);
    if (priority == "S" || priority == "R")
      Line(Out, std::string("208 Test Category  :      ") + (priority == "S" ? "U" : "R"));
    Line(Out, "209   ");
    const TPITReportResults results = ReadResults(B, m);
    const std::string normal = TPITLineFactory::NormalIndicator(results);
    if (!normal.empty()) Line(Out, "210 Normal Result  :      " + normal);
    Line(Out, "299   ");
    std::string lines = ResultLines(results, Settings);
    if (!lines.empty()) Out += BalancePITMarkers(lines);
    if (FCumulativeSource) Out += CumulativeSection(B, m, Settings.GetCumulativeView());
    Line(Out, "309   ");
    Line(Out, "319   ");
    Line(Out, "390 End of Report  :");
    Line(Out, PITDashRule(TPITLineCode::ReportClose));
  }

  // The patient's cumulative results as PIT lines, when the view names tests
  // and, when it restricts reports, this report's test.
  std::string CumulativeSection(const TPITBatch& B, int m,
                                const ICumulativeSpecificationPtr& View) {
    const TCumulativeValues& values = View->Values();
    if (!FSeriesFormatter || values.Codes.empty()) return {};
    const int obr = B.Find(m, "OBR");
    if (values.ReportCodes && std::find(values.ReportCodes->begin(), values.ReportCodes->end(),
                                        B.Value(obr, 4, 1, 1)) == values.ReportCodes->end())
      return {};
    for (const TSeriesResultGroup& group : SeriesResultGroups(B.Message()))
      if (group.OBR == obr) {
        FSeriesFormatter->SetCumulativeView(View);
        TPITLineBuilder builder;
        FSeriesFormatter->FormatResultGroup(group, builder);
        return builder.Text();
      }
    return {};
  }

  std::string ResultLines(const TPITReportResults& Results, IPITSettings& Settings) {
    std::string lines;
    if (Results.Observations.empty()) return lines;
    const TPITObservation& last = Results.Observations.back();
    if (IsPITDisplayObservation(last)) {
      // Embedded PIT text: its result lines are taken as they stand.
      std::string text = last.FirstValue();
      std::size_t start = 0;
      while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        for (const char* code : {"301", "309", "311", "319"})
          if (line.starts_with(code)) {
            lines += line;
            lines += kCRLF;
            break;
          }
        start = end + 1;
      }
      return lines;
    }
    FLineFactory.WriteResults(Results, lines, Settings.GetDisplaySegmentOnly());
    return lines;
  }

  std::string FLaboratoryName;
  int FRunNumber;
  int FDoctorNameStyle;
  TPITLineFactory FLineFactory;
  std::shared_ptr<THL7SeriesFormatter> FSeriesFormatter;
  bool FCumulativeSource = false;
};

}  // namespace

IHL72PITPtr HL72PITIntf(const std::string& LaboratoryName, int RunNumber, int DoctorNameStyle) {
  return TkxInterfacedObject::Create<THL72PIT>(LaboratoryName, RunNumber, DoctorNameStyle);
}

}  // namespace kx
