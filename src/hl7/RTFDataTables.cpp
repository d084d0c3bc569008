#include "hl7/RTFDataTables.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7DateDisplay.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7Settings.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx::rtf_read {

namespace {

constexpr const char* kDataTablesUnit = "lib\\hl7\\RTF2HL7";
// Listed by the editing-model configuration area.
constexpr TSetting<TSettingString> kPastHistoryHeader{"COMSERVER", "PAST HISTORY HEADER",
                                                      "Past History"};
constexpr TSetting<TSettingString> kMedicationHeader{"COMSERVER", "MEDICATION HEADER",
                                                     "Current Medications"};

constexpr const char* kPastHistoryCode = "11348-0";
constexpr const char* kLegacyHistory = "CEN-LegacyHistory.v1";

// Codes of generated text observations, the first twenty and then the
// consecutive run from 15412-0.
constexpr std::array<std::string_view, 39> kLineCodes = {
    "8251-1",  "8262-8",  "8264-4",  "8265-1",  "8266-9",  "8267-7",  "8268-5",  "8269-3",
    "8270-1",  "8252-9",  "8253-7",  "8254-5",  "8255-2",  "8256-0",  "8257-8",  "8258-6",
    "8259-4",  "8260-2",  "8261-0",  "8263-6",  "15412-0", "15413-8", "15414-6", "15415-3",
    "15416-1", "15417-9", "15418-7", "15419-5", "15420-3", "15421-1", "15422-9", "15423-7",
    "15424-5", "15425-2", "15426-0", "15427-8", "15428-6", "15429-4", "15430-2"};

bool IsCellTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string CellText(const std::string& Source) {
  std::string text;
  for (const char c : Source)
    if (c != FTHighlightStart && c != FTHighlightEnd && c != '\r' && c != '\n') text += c;
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsCellTrimmed(text[begin])) ++begin;
  while (end > begin && IsCellTrimmed(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Writes values into one segment of the message under edit (HL7 field
// numbering; values are escaped by the message).
class TSegmentWriter {
 public:
  TSegmentWriter(IHL7Message& Message, const std::string& Name)
      : FMessage(Message), FSegment(Message.AddSegment(Name)) {}
  TSegmentWriter& Set(int Field, int Component, int Sub, const std::string& Value) {
    if (Value.empty()) return *this;
    FMessage.SetSegmentIndex(FSegment);
    FMessage.SetHL7Field(Field);
    FMessage.SetHL7RepeatNo(1);
    FMessage.SetHL7Component(Component);
    FMessage.SetHL7SubComponent(Sub);
    FMessage.SetValue(Value);
    return *this;
  }
  TSegmentWriter& Set(int Field, const std::string& Value) { return Set(Field, 0, 0, Value); }
  TSegmentWriter& SetCE(int Field, const TTableCE& CE) {
    return Set(Field, 1, 0, CE.Identifier)
        .Set(Field, 2, 0, CE.Text)
        .Set(Field, 3, 0, CE.CodingSystem);
  }

 private:
  IHL7Message& FMessage;
  int FSegment;
};

TSegmentWriter AppendOBX(IDataTableModel& Model, int& Counter, const char* ValueType,
                         const std::string& SubID) {
  TSegmentWriter obx(Model.Message(), "OBX");
  obx.Set(1, std::to_string(Counter++)).Set(2, ValueType).Set(4, SubID);
  return obx;
}

class TDataTable;

// How a table of one title becomes content.
class TDataTableStrategy {
 public:
  explicit TDataTableStrategy(const TDataTable& Table) : FTable(Table) {}
  virtual ~TDataTableStrategy() = default;
  virtual std::string RowText(int Row) const;
  virtual std::string RowCode(int Row) const;
  virtual bool IsSpecial() const { return false; }
  virtual std::string CodingSystem() const { return "L"; }
  virtual TTableCE FillCE(int Row) const { return {RowCode(Row), RowCode(Row), CodingSystem()}; }
  virtual std::string RowDate(int) const { return {}; }
  virtual bool CanAddHeader(IDataTableModel&) const { return true; }
  virtual void AddTableHeader(IDataTableModel& Model, int Number, const std::string& Title,
                              const std::string& SubID, int& Counter) const;
  virtual void AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                           int& Counter) const;

 protected:
  std::string Cell(int Row, int Column) const;
  const TDataTable& FTable;
};

class TPastHistory : public TDataTableStrategy {
 public:
  using TDataTableStrategy::TDataTableStrategy;
  std::string RowText(int Row) const override { return Cell(Row, 1); }
  std::string RowCode(int) const override { return kPastHistoryCode; }
  bool IsSpecial() const override { return true; }
  std::string CodingSystem() const override { return "LN"; }
  TTableCE FillCE(int) const override { return {kPastHistoryCode, {}, "LN"}; }
  // An unreadable date gives an empty date.
  std::string RowDate(int Row) const override { return MedicalDirectorDateToHL7DT(Cell(Row, 0)); }
  void AddTableHeader(IDataTableModel& Model, int Number, const std::string& Title,
                      const std::string& SubID, int& Counter) const override;
  void AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                   int& Counter) const override;
};

class TCurrentMedications : public TDataTableStrategy {
 public:
  using TDataTableStrategy::TDataTableStrategy;
  std::string RowText(int Row) const override {
    return Cell(Row, 1) + FTHighlightStart + " Sig:" + FTHighlightEnd + Cell(Row, 2);
  }
  bool IsSpecial() const override { return true; }
  std::string CodingSystem() const override { return "MD"; }
  bool CanAddHeader(IDataTableModel& Model) const override { return !Model.CaptureAsRef(); }
  void AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                   int& Counter) const override;
};

class TDataTable : public TkxInterfacedObject, public IDataTable {
 public:
  TDataTable(const TRTFTable& Source, std::string Title, TDataTableTitles Titles)
      : FTitle(std::move(Title)), FTitles(std::move(Titles)), FWidths(Source.NaturalWidths()) {
    const auto& rows = Source.Rows();
    for (size_t r = 0; r + 1 < rows.size(); ++r) {
      std::vector<std::string> cells;
      for (size_t c = 0; c + 1 < rows[r].size(); ++c) cells.push_back(CellText(rows[r][c]));
      if (!cells.empty()) FColumnCount = std::max(FColumnCount, static_cast<int>(cells.size()) - 1);
      FRows.push_back(std::move(cells));
    }
  }

  int ColumnCount() const override { return FColumnCount; }
  int RowCount() const override { return static_cast<int>(FRows.size()); }
  std::string GetTitle() const override { return FTitle; }
  void SetTitle(const std::string& Text) override { FTitle = Text; }
  std::string GetCell(int Row, int Column) const override {
    Assert(Row >= 0 && Row < RowCount(), "Row index out of range", kDataTablesUnit, __LINE__);
    const auto& cells = FRows[static_cast<size_t>(Row)];
    return Column >= 0 && static_cast<size_t>(Column) < cells.size()
               ? cells[static_cast<size_t>(Column)]
               : std::string();
  }
  std::string RowText(int Row) override { return Strategy().RowText(Row); }
  std::string RowCode(int Row) override { return Strategy().RowCode(Row); }
  std::string CodingSystem() override { return Strategy().CodingSystem(); }
  std::string RowDate(int Row) override { return Strategy().RowDate(Row); }
  TTableCE FillCE(int Row) override { return Strategy().FillCE(Row); }
  bool IsSpecial() override { return Strategy().IsSpecial(); }
  void AddTableHeader(IDataTableModel& Model, int Number, const std::string& SubID,
                      int& Counter) override {
    if (Strategy().CanAddHeader(Model))
      Strategy().AddTableHeader(Model, Number, FTitle, SubID, Counter);
  }
  void AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                   int& Counter) override {
    if (IsSpecial()) Strategy().AddTableRow(Model, Row, SubID, Counter);
  }

  const std::vector<int>& Widths() const { return FWidths; }

 private:
  // Chosen once from the title; later changes of the titles do not apply.
  const TDataTableStrategy& Strategy() {
    if (!FStrategy) {
      const std::string title = UpperCase(FTitle);
      if (title == UpperCase(FTitles.PastHistory))
        FStrategy = std::make_unique<TPastHistory>(*this);
      else if (title == UpperCase(FTitles.Medications))
        FStrategy = std::make_unique<TCurrentMedications>(*this);
      else
        FStrategy = std::make_unique<TDataTableStrategy>(*this);
    }
    return *FStrategy;
  }

  std::string FTitle;
  TDataTableTitles FTitles;
  std::vector<int> FWidths;
  std::vector<std::vector<std::string>> FRows;
  int FColumnCount = 0;
  std::unique_ptr<TDataTableStrategy> FStrategy;
};

std::string TDataTableStrategy::Cell(int Row, int Column) const {
  return FTable.GetCell(Row, Column);
}

std::string TDataTableStrategy::RowText(int Row) const {
  std::string text;
  const auto& widths = static_cast<const TDataTable&>(FTable).Widths();
  for (size_t i = 0; i < widths.size(); ++i) {
    const std::string cell = Cell(Row, static_cast<int>(i));
    text += cell;
    text.append(static_cast<size_t>(std::max(0, widths[i] - static_cast<int>(cell.size()))), ' ');
    text += ' ';
  }
  return text;
}

std::string TDataTableStrategy::RowCode(int Row) const {
  return Cell(Row, 0);
}

void TDataTableStrategy::AddTableHeader(IDataTableModel& Model, int Number,
                                        const std::string& Title, const std::string& SubID,
                                        int& Counter) const {
  AppendOBX(Model, Counter, "ST", SubID)
      .Set(3, 1, 0, LOINCLineCode(Number))
      .Set(3, 3, 0, "LN")
      .Set(5, Title);
}

void TDataTableStrategy::AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                                     int& Counter) const {
  AppendOBX(Model, Counter, "ST", SubID)
      .Set(11, "F")
      .SetCE(3, FillCE(Row))
      .Set(14, RowDate(Row))
      .Set(5, RowText(Row));
}

void TPastHistory::AddTableHeader(IDataTableModel& Model, int Number, const std::string& Title,
                                  const std::string& SubID, int& Counter) const {
  if (!Model.AllowEHREdit()) {
    TDataTableStrategy::AddTableHeader(Model, Number, Title, SubID, Counter);
    return;
  }
  // The archetype header (a reference to the legacy-history archetype) and
  // its cluster.
  AppendOBX(Model, Counter, "RP", SubID)
      .Set(3, 1, 0, "60572-5")
      .Set(3, 3, 0, "LN")
      .Set(3, 4, 0, "ENTRY")
      .Set(3, 6, 0, "EN 13606")
      .Set(5, 1, 0, kLegacyHistory)
      .Set(5, 2, 1, "Legacy History")
      .Set(5, 2, 2, kLegacyHistory)
      .Set(5, 2, 3, "L")
      .Set(5, 3, 0, "TX")
      .Set(5, 4, 0, "Octet-stream")
      .Set(11, "F");
  AppendOBX(Model, Counter, "CE", SubID + ".1")
      .Set(3, 1, 0, "15431-0")
      .Set(3, 3, 0, "LN")
      .Set(3, 4, 0, "CLUSTER")
      .Set(3, 6, 0, "EN 13606")
      .Set(5, 2, 0, "Patient History")
      .Set(5, 4, 0, "at0005")
      .Set(5, 6, 0, kLegacyHistory)
      .Set(11, "F");
}

void TPastHistory::AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                               int& Counter) const {
  if (!Model.AllowEHREdit()) {
    TDataTableStrategy::AddTableRow(Model, Row, SubID, Counter);
    return;
  }
  if (Row == 0) return;  // the column titles
  AppendOBX(Model, Counter, "CE", SubID + ".1.1.1." + std::to_string(Row) + ".1")
      .Set(5, 2, 0, RowText(Row))
      .Set(3, 1, 0, kPastHistoryCode)
      .Set(3, 3, 0, "LN")
      .Set(3, 4, 0, "at0004")
      .Set(3, 6, 0, kLegacyHistory)
      .Set(11, "F")
      .Set(14, RowDate(Row));
}

void TCurrentMedications::AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                                      int& Counter) const {
  if (!Model.CaptureAsRef()) {
    TDataTableStrategy::AddTableRow(Model, Row, SubID, Counter);
    return;
  }
  if (Row == 0) {  // the column titles start the list afresh
    Model.ClearMedications();
    return;
  }
  const std::string drug = Trim(Cell(Row, 0));
  if (drug.empty()) return;
  TTableMedicationOrder order;
  order.GiveCode = FillCE(Row);
  order.Directions = Cell(Row, 2);
  const TMedicationDose dose = SplitDose(Cell(Row, 1));
  order.Amount = dose.Amount;
  order.Max = dose.Max;
  order.Units = dose.Units;
  order.Route = RouteFromDrugName(Cell(Row, 0));
  Model.AddMedication(order);
}

}  // namespace

TDataTableTitles ConfiguredDataTableTitles() {
  return {HL7ConfiguredText(kPastHistoryHeader), HL7ConfiguredText(kMedicationHeader)};
}

IDataTablePtr MakeDataTable(const TRTFTable& Table, const std::string& Title,
                            const TDataTableTitles& Titles) {
  return TkxInterfacedObject::Create<TDataTable>(Table, Title, Titles);
}

std::string LOINCLineCode(int N) {
  if (N >= 1 && static_cast<size_t>(N) <= kLineCodes.size())
    return std::string(kLineCodes[static_cast<size_t>(N) - 1]);
  return "15431-0";
}

}  // namespace kx::rtf_read
