#include "hl7/RTF2HL7.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>

#include "core/object/InterfacedObject.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7Settings.h"
#include "hl7/RTFDataTables.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx::rtf_read {

namespace {

constexpr const char* kRTF2HL7Unit = "lib\\hl7\\RTF2HL7";
constexpr const char* kEndHeader = "//endheader";
// Listed by the configuration areas: further destinations to skip.
constexpr TSetting<TSettingString> kRTFSkipWords{"RTF", "SKIP", ""};

// Field names that carry patient demographics, in the order FillPatient
// writes them.
enum TPatientField : size_t {
  pfFamily,
  pfGiven,
  pfPrefix,
  pfBorn,
  pfSuburb,
  pfPostcode,
  pfState,
  pfStreet,
  pfCount
};
constexpr std::array<const char*, pfCount> kPatientFieldNames = {
    "ENT_FAMILY", "ENT_GIVEN",    "ENT_TITLE", "PAT_BORN",
    "ENT_SUBURB", "ENT_POSTCODE", "ENT_STATE", "ENT_STREET1"};

bool ParseInt(const std::string& Text, int& Value) {
  const auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  return error == std::errc() && end == Text.data() + Text.size() && !Text.empty();
}

int IntOr(const std::string& Text, int Default) {
  int value = 0;
  return ParseInt(Text, value) ? value : Default;
}

// The form-field record of a field ("formfield" destination).
struct TkxRTFFormField {
  std::vector<std::string> Entries;
  int ResultIndex = -1;
  int DefaultIndex = -1;
  bool ExpectEntry = false;
  bool Active = false;

  void Reset() {
    Entries.clear();
    ResultIndex = DefaultIndex = -1;
    Active = true;
  }
  bool Valid(int Index) const { return Index >= 0 && static_cast<size_t>(Index) < Entries.size(); }
  bool HasResult() const { return Valid(ResultIndex) || Valid(DefaultIndex); }
  std::string GetResult() {
    Active = false;
    if (Valid(ResultIndex)) return Entries[static_cast<size_t>(ResultIndex)];
    if (Valid(DefaultIndex)) return Entries[static_cast<size_t>(DefaultIndex)];
    return {};
  }
};

// The date format after "\@" of an instruction, without the "\* MERGEFORMAT"
// switch that may follow.
std::string FormatAfterAt(const std::string& Text) {
  std::string format = Text.substr(Text.find('@') + 1);
  if (const size_t merge = format.find("* MERGEFORMAT"); merge != std::string::npos)
    format.erase(merge);
  if (!format.empty() && format.back() == '\\') format.pop_back();
  return Trim(format);
}

// The field name of a merge instruction: the first word, or a quoted name;
// switches ("\\* MERGEFORMAT") that follow are no part of it.
std::string MergeFieldName(const std::string& Instruction) {
  const std::string text = Trim(Instruction);
  if (text.starts_with('"')) return text.substr(1, text.find('"', 1) - 1);
  return text.substr(0, text.find_first_of(" \\"));
}

class TRTFField : public TkxInterfacedObject, public IRTFField {
 public:
  explicit TRTFField(int Depth) : FDepth(Depth) {}

  void AppendText(const std::string& Text) override { FInstruction += Text; }
  std::string GetName() const override { return FName; }
  int GetDepth() const override { return FDepth; }
  bool IsDropdown() const override { return FKind == kDropdown; }
  void SetName(const std::string& Name) override { FName = Name; }
  void SetValue(const std::string& Value) override { FValue = Value; }

  bool HandleControl(const std::string& Word, const std::string& Param) override {
    if (Word == "formfield")
      FFormField.Reset();
    else if (Word == "ffres")
      FFormField.ResultIndex = IntOr(Param, -1);
    else if (Word == "ffdefres")
      FFormField.DefaultIndex = IntOr(Param, -1);
    else if (Word == "ffl")
      FFormField.ExpectEntry = FExpectEntry = true;
    else if (Word == "fftypetxt") {
      if (FSelected < 0 || static_cast<size_t>(FSelected) >= FEntries.size())
        FSelected = IntOr(Param, 0);
    } else if (Word == "ffstattext")
      FExpectStatusText = true;
    else
      return false;
    return true;
  }

  void Finish() override {
    std::string text = FInstruction;
    if (text.starts_with("fldinst")) text.erase(0, 7);
    text = Trim(text);
    FInstruction.clear();
    if (!text.empty()) Interpret(text);
    FExpectStatusText = false;
  }

  std::string GetValue() override {
    if (FFormField.Active) {
      if (FFormField.HasResult()) return FFormField.GetResult();
      // Nobody can be asked on a server: the first entry stands.
      return FFormField.Entries.empty() ? std::string() : FFormField.Entries.front();
    }
    if (FKind == kDropdown) {
      if (FSelected >= 0 && static_cast<size_t>(FSelected) < FEntries.size())
        return FEntries[static_cast<size_t>(FSelected)];
      // Nobody can be asked on a server: the first entry stands.
      return FEntries.empty() ? "UNVALUED FIELD" : FEntries.front();
    }
    if (!FFormat.empty()) return FormattedValue();
    return FValue;
  }

 private:
  static constexpr int kDropdown = 2;

  void Interpret(const std::string& Text) {
    if (FFormField.ExpectEntry) {
      FFormField.Entries.push_back(Text);
      FFormField.ExpectEntry = false;
      FExpectEntry = false;
      return;
    }
    if (Text.find("dropdown") != std::string::npos) return;
    if (FExpectEntry) {
      FEntries.push_back(Text);
    } else if (FExpectStatusText) {
      FStatusText = Text;
    } else if (Text.find("FORMDROPDOWN") != std::string::npos) {
      FKind = kDropdown;
      FName = "FORMDROPDOWN";
    } else if (Text.starts_with("MERGEFIELD")) {
      std::string name = Text.substr(10);
      if (name.find('@') != std::string::npos) {
        FFormat = FormatAfterAt(name);
        name.erase(name.find('@'));
      }
      FName = UpperCase(MergeFieldName(name));
    } else if (Text.starts_with("DATE")) {
      FName = "DATE";
      if (Text.find('@') != std::string::npos) FFormat = FormatAfterAt(Text);
    } else {
      FValue += Text;
    }
  }

  // The value read with the field's date format as an HL7 date; empty when
  // it cannot be read (a report never gains a date it did not state).
  std::string FormattedValue() const {
    try {
      const bool shortMonth = FFormat == "\"d MMM yyyy\"";
      const bool longMonth = FFormat == "\"d MMMM yyyy\"";
      if (!shortMonth && !longMonth) return {};
      const size_t first = FValue.find(' ');
      if (first == std::string::npos) return {};
      const size_t second = FValue.find(' ', first + 1);
      const int day = StrToInt(Trim(FValue.substr(0, 2)));
      const std::string monthText = UpperCase(FValue.substr(first + 1, 3));
      std::string yearText =
          second == std::string::npos ? std::string() : FValue.substr(second + 1);
      if (longMonth) yearText = Trim(yearText).substr(0, Trim(yearText).find(' '));
      static const std::array<const char*, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
      const auto month = std::find(kMonths.begin(), kMonths.end(), monthText);
      if (month == kMonths.end()) return {};
      std::string dt;
      if (!TryHL7DTEncode(StrToInt(Trim(yearText)), static_cast<int>(month - kMonths.begin()) + 1,
                          day, dt))
        return {};
      return dt;
    } catch (const std::exception& e) {
      LogException("TRTFField.FormattedValue-1", e);
      return {};
    }
  }

  static void LogException(const char* Where, const std::exception& e) {
    try {
      if (!DefaultFrameworkRunning()) return;
      if (const IFrameworkPtr framework = GetFramework())
        if (const IkxLogPtr log = framework->Log()) log->Log(llError, e.what(), Where);
    } catch (const std::exception&) {
      // logging is best effort
    }
  }

  int FDepth;
  std::string FName;
  std::string FFormat;
  int FKind = 0;
  std::string FInstruction;
  std::string FValue;
  std::vector<std::string> FEntries;
  int FSelected = 0;
  std::string FStatusText;
  bool FExpectEntry = false;
  bool FExpectStatusText = false;
  TkxRTFFormField FFormField;
};

}  // namespace

IRTFFieldPtr CreateRTFField(int Depth) {
  return TkxInterfacedObject::Create<TRTFField>(Depth);
}

TRTF2OV::TRTF2OV()
    : TkxRTFReader(SplitSkipWords(HL7ConfiguredText(kRTFSkipWords))),
      FLineWidth(HL7FTWordWrapWidth()) {}

TRTF2OV::~TRTF2OV() = default;

int TRTF2OV::ParagraphWidth() const {
  return FWrap ? FLineWidth : INT_MAX;
}

void TRTF2OV::StartParagraph() {
  FCurrent = std::make_unique<TRTFParagraph>(ParagraphWidth(), FAlignment, FTabs, FLineWidth);
}

void TRTF2OV::FinishCurrent() {
  if (FCurrent) FSections.push_back(std::move(FCurrent));
}

void TRTF2OV::Convert(const std::string& RTF, std::string& Text) {
  FSections.clear();
  FDataTables.clear();
  FDataTablesBuilt = false;
  FTabs = std::make_shared<TTabManager>(FLineWidth);
  FProperties.clear();
  FSkipState = TSkipState::None;
  FPropName.clear();
  FSegmentID.clear();
  FSegmentPart = 0;
  FAlignment = TRTFAlignment::Left;
  FInTable = false;
  // Each document lists its own fields only.
  FFields.clear();
  FCurrentField.reset();
  StartParagraph();
  Parse(RTF);
  FinishCurrent();

  // From the first to the last section with text; of a run of empty ones
  // only the first three are written.
  Text.clear();
  size_t first = FSections.size();
  size_t last = 0;
  for (size_t i = 0; i < FSections.size(); ++i)
    if (FSections[i]->HasText()) {
      first = std::min(first, i);
      last = i;
    }
  int emptyRun = 0;
  for (size_t i = first; i < FSections.size() && i <= last; ++i) {
    const auto& section = FSections[i];
    emptyRun = section->HasText() ? 0 : emptyRun + 1;
    if (emptyRun <= 3) section->WriteTo(Text);
  }
  const bool hasTable = std::any_of(FSections.begin(), FSections.end(), [](const auto& section) {
    return section->Kind() == TRTFSectionItem::TKind::Table;
  });

  if (const size_t header = Text.find(kEndHeader); header != std::string::npos)
    Text.erase(0, header + std::char_traits<char>::length(kEndHeader));
  // Bold left on at the end of the document is closed.
  if (!hasTable) Text = BalanceBoldcodes(Text);
  if (hasTable)
    Text.erase(std::remove_if(Text.begin(), Text.end(),
                              [](char c) { return c == FTHighlightStart || c == FTHighlightEnd; }),
               Text.end());
}

void TRTF2OV::BeforeOutput(const std::string& Text, TOutputKind) {
  if (FCurrentField) FCurrentField->AppendText(Text);
}

void TRTF2OV::OutputText(const std::string& Text, TOutputKind Kind) {
  if (!FInTable && FCurrent->Kind() == TRTFSectionItem::TKind::Table &&
      Kind != TOutputKind::Marker) {
    FinishCurrent();
    StartParagraph();
  }
  FCurrent->Output(Text, Kind);
}

void TRTF2OV::CharStateChanged(const TkxRTFCharState& Old, const TkxRTFCharState& New) {
  if (Old.Bold == New.Bold) return;
  if (New.Bold && FMarker != 1) {
    OutputText(std::string(1, FTHighlightStart), TOutputKind::Marker);
    FMarker = 1;
  } else if (!New.Bold && FMarker == 1) {
    OutputText(std::string(1, FTHighlightEnd), TOutputKind::Marker);
    FMarker = 2;
  }
}

bool TRTF2OV::HandleControl(const std::string& Word, const std::string& Param) {
  if (FCurrentField) FCurrentField->HandleControl(Word, Param);
  if (Word == "field") {
    FCurrentField = CreateRTFField(Depth());
    FFields.push_back(FCurrentField);
    FSkipState = TSkipState::Field;
    return true;
  }
  if (Word == "par" || Word == "line") {
    if (FInTable) return FCurrent->HandleControl(Word, Param);
    if (Word == "line") FCurrent->SetLineEnded();
    FinishCurrent();
    StartParagraph();
    return true;
  }
  if (Word == "trowd") {
    if (FInTable) return true;
    if (FCurrent->Kind() != TRTFSectionItem::TKind::Table) {
      FinishCurrent();
      FCurrent = std::make_unique<TRTFTable>(FLineWidth, FAlignment);
    }
    FInTable = true;
    return true;
  }
  if (Word == "row") {
    Assert(FInTable, "should be in table when try and leave one", kRTF2HL7Unit, __LINE__);
    FInTable = false;
    return FCurrent->HandleControl(Word, Param);
  }
  if (Word == "intbl") {
    FInTable = true;
    return true;
  }
  if (Word == "qr" || Word == "ql" || Word == "qj" || Word == "qd" || Word == "qc") {
    FAlignment = Word == "qr"   ? TRTFAlignment::Right
                 : Word == "qc" ? TRTFAlignment::Centre
                                : TRTFAlignment::Left;
    FCurrent->SetAlignment(FAlignment);
    return true;
  }
  if (Word == "pard") {
    FAlignment = TRTFAlignment::Left;
    FTabs = std::make_shared<TTabManager>(FLineWidth);
    FCurrent->SetTabs(FTabs);
    return true;
  }
  if (Word == "tx") {
    if (FInTable) return true;
    int twips = 0;
    if (ParseInt(Param, twips)) FTabs->AddStop(twips);
    return true;  // a stop that is no number is passed over
  }
  if (Word == "endash") {
    FCurrent->Output("-", TOutputKind::Text);
    return true;
  }
  if (Word == "annotation") {
    FSkipState = TSkipState::Annotation;
    return false;  // the reader skips the annotation group
  }
  return FCurrent->HandleControl(Word, Param);
}

void TRTF2OV::SkippedControl(const std::string& Word, const std::string& Param) {
  if (FCurrentField) {
    FCurrentField->HandleControl(Word, Param);
    return;
  }
  if (FSkipState == TSkipState::Annotation) return;
  if (Word == "annotation")  // "\*\annotation", as word processors write it
    FSkipState = TSkipState::Annotation;
  else if (Word == "propname")
    FSkipState = TSkipState::PropertyName;
  else if (Word == "title" || Word == "author") {
    FPropName = Word;
    FSkipState = TSkipState::PropertyValue;
  } else if (Word == "proptype")
    FSkipState = TSkipState::PropertyType;
  else if (Word == "staticval")
    FSkipState = TSkipState::PropertyValue;
  else
    FSkipState = TSkipState::None;
}

void TRTF2OV::SetProperty(const std::string& Name, const std::string& Value) {
  for (auto& [name, value] : FProperties)
    if (SameText(name, Name)) {
      value = Value;
      return;
    }
  FProperties.emplace_back(Name, Value);
}

void TRTF2OV::OutputSkipped(const std::string& Text, TOutputKind) {
  switch (FSkipState) {
    case TSkipState::None:
      FPropName.clear();
      break;
    case TSkipState::PropertyName:
      FPropName = Text;
      FSkipState = TSkipState::None;
      break;
    case TSkipState::PropertyValue:
      SetProperty(FPropName, Text);
      FSkipState = TSkipState::None;
      break;
    case TSkipState::PropertyType:
      break;
    case TSkipState::Annotation:
      // HL7 segments hidden in an annotation, in pieces as they were read.
      if (Text.size() <= 3) break;
      if (Text.starts_with("PID|") || Text.starts_with("OBR|") || Text.starts_with("PV1|") ||
          Text.starts_with("ORC|")) {
        FSegmentID = Text.substr(0, 3);
        FSegmentPart = 1;
        SetProperty("M_" + FSegmentID, Text);
      } else if (!FSegmentID.empty()) {
        SetProperty("M_" + FSegmentID + "_" + std::to_string(FSegmentPart++), Text);
      }
      break;
    case TSkipState::Field:
      Assert(FCurrentField != nullptr, "Current field is nil", kRTF2HL7Unit, __LINE__);
      break;
  }
}

void TRTF2OV::SkipChanged(bool Skipping) {
  if (!Skipping) FSkipState = TSkipState::None;
  FPropName.clear();
  FSegmentPart = Skipping ? FSegmentPart : 0;
}

void TRTF2OV::GroupClosed(int Depth) {
  if (!FCurrentField) return;
  if (Depth < FCurrentField->GetDepth()) {
    const IRTFFieldPtr field = std::move(FCurrentField);
    FCurrentField.reset();
    FSkipState = TSkipState::None;
    if (field->IsDropdown()) OutputText(field->GetValue(), TOutputKind::Text);
  } else {
    FCurrentField->Finish();
  }
}

std::string TRTF2OV::GetProperty(const std::string& Name) const {
  for (const auto& [name, value] : FProperties)
    if (SameText(name, Name)) return value;
  return {};
}

void TRTF2OV::BuildDataTables() {
  if (FDataTablesBuilt) return;
  FDataTablesBuilt = true;
  const TDataTableTitles titles = ConfiguredDataTableTitles();
  for (size_t n = 0; n < FSections.size(); ++n) {
    if (FSections[n]->Kind() != TRTFSectionItem::TKind::Table) continue;
    // The title: the nearest paragraph with text above the table, unless
    // another table comes first.
    std::string title = "Table " + std::to_string(n);
    for (size_t i = n; i-- > 0;) {
      if (FSections[i]->Kind() == TRTFSectionItem::TKind::Table) break;
      std::string text;
      FSections[i]->WriteTo(text);
      text.erase(std::remove_if(text.begin(), text.end(),
                                [](char c) {
                                  return c == FTHighlightStart || c == FTHighlightEnd ||
                                         c == '\r' || c == '\n' || c == ':';
                                }),
                 text.end());
      text = Trim(text);
      if (!text.empty()) {
        title = text;
        break;
      }
    }
    FDataTables.push_back(
        MakeDataTable(static_cast<const TRTFTable&>(*FSections[n]), title, titles));
  }
}

int TRTF2OV::DataTableCount() {
  BuildDataTables();
  return static_cast<int>(FDataTables.size());
}

IDataTablePtr TRTF2OV::GetDataTable(int Index) {
  BuildDataTables();
  return FDataTables.at(static_cast<size_t>(Index));
}

std::string TRTF2OV::GetFieldValue(const std::string& Name) const {
  const std::string upper = UpperCase(Name);
  for (const auto& field : FFields)
    if (field->GetName() == upper) return field->GetValue();
  return {};
}

bool TRTF2OV::HasPatientFields() const {
  for (const auto& field : FFields)
    for (const char* name : kPatientFieldNames)
      if (SameText(Trim(field->GetName()), name)) return true;
  return false;
}

void TRTF2OV::FillPatient(IHL7Message& Draft) const {
  int pid = -1;
  for (int i = 0; i < Draft.SegmentCount() && pid < 0; ++i)
    if (SameText(Draft.SegmentName(i), "PID")) pid = i;
  if (pid < 0) pid = Draft.AddSegment("PID");
  const auto set = [&](int Field, int Component, TPatientField Source) {
    Draft.SetSegmentIndex(pid);
    Draft.SetHL7Field(Field);
    Draft.SetHL7RepeatNo(1);
    Draft.SetHL7Component(Component);
    Draft.SetHL7SubComponent(0);
    Draft.SetValue(GetFieldValue(kPatientFieldNames[Source]));
  };
  set(5, 1, pfFamily);
  set(5, 2, pfGiven);
  set(5, 5, pfPrefix);
  set(7, 0, pfBorn);
  set(11, 1, pfStreet);
  set(11, 3, pfSuburb);
  set(11, 4, pfState);
  set(11, 5, pfPostcode);
}

void RTFToHL7FT(const std::string& RTF, bool Wrap, std::string& Text) {
  TRTF2OV converter;
  converter.SetWrap(Wrap);
  converter.Convert(RTF, Text);
}

}  // namespace kx::rtf_read
