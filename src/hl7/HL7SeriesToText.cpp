#include "hl7/HL7SeriesToText.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7FTConverter.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr std::array<std::string_view, 6> kHeaderCodes = {"YEAR",   "DATE",     "TIME",
                                                          "LABNUM", "TESTNAME", "TITLES"};
// Passes over one name before the wrapping gives up.
constexpr int kMostWrapPasses = 10;

std::string SeriesPadded(const std::string& Text, int Width) {
  return Text +
         std::string(static_cast<size_t>(std::max(0, Width - static_cast<int>(Text.size()))), ' ');
}

int TextWidth(const std::string& Text) {
  return static_cast<int>(Text.size());
}

// A field of a segment as it stands (HL7 numbering; MSH not expected here).
std::string SeriesFieldText(IHL7Message& Message, int Segment, int Field, int Rep = 0) {
  Message.SetSegmentIndex(Segment);
  Message.SetHL7Field(Field);
  Message.SetHL7RepeatNo(Rep);
  Message.SetHL7Component(0);
  Message.SetHL7SubComponent(0);
  return Message.GetValue();
}

// The segments of a result group as text; empty for no group.
std::string GroupKey(const TSeriesResultGroup* Group) {
  std::string key;
  if (!Group || !Group->Message) return key;
  if (Group->OBR >= 0) key = Group->Message->GetHL7SegmentString(Group->OBR);
  for (const int obx : Group->OBX) key += "\r" + Group->Message->GetHL7SegmentString(obx);
  return key;
}

bool IsLabNumberRow(const TDisplayRow& Row) {
  return SameText(Row.RowCode, "LABNUM");
}

}  // namespace

bool TDisplayRow::IsHeader() const {
  return std::any_of(kHeaderCodes.begin(), kHeaderCodes.end(), [this](std::string_view code) {
    return SameText(RowCode, std::string(code));
  });
}

std::vector<TSeriesResultGroup> SeriesResultGroups(IHL7Message& Message) {
  std::vector<TSeriesResultGroup> groups;
  int pid = -1;
  bool inGroup = false;
  for (int s = 0; s < Message.SegmentCount(); ++s) {
    const std::string name = UpperCase(Message.SegmentName(s));
    if (name == "PID") {
      pid = s;
      inGroup = false;
    } else if (name == "MSH") {
      pid = -1;
      inGroup = false;
    } else if (name == "OBR") {
      groups.push_back({&Message, pid, s, {}});
      inGroup = true;
    } else if (name == "OBX" && inGroup) {
      groups.back().OBX.push_back(s);
    }
  }
  return groups;
}

void TFTLineBuilder::EndHighlight() {
  Append(std::string(1, FTHighlightEnd));
}

void TFTLineBuilder::StartHighlight() {
  Append(std::string(1, FTHighlightStart));
}

namespace {

class TCumulativeSpecification : public TkxInterfacedObject, public ICumulativeSpecification {
 public:
  TCumulativeValues& Values() override { return FValues; }

 private:
  TCumulativeValues FValues;
};

}  // namespace

ICumulativeSpecificationPtr NewCumulativeSpecification() {
  return TkxInterfacedObject::Create<TCumulativeSpecification>();
}

void TPITLineBuilder::EndHeading() {
  if (FView.UseColours) Append("~FG99~");
}

void TPITLineBuilder::StartHeading() {
  if (FView.UseColours) Append("~FG01~");
}

THL7SeriesFormatter::THL7SeriesFormatter(std::shared_ptr<IResultMatrix> Matrix,
                                         std::shared_ptr<IHistoryQuery> Query)
    : FView(NewCumulativeSpecification()), FMatrix(std::move(Matrix)), FQuery(std::move(Query)) {
  FView->Values().NewestFirst = false;
}

void THL7SeriesFormatter::SetCumulativeView(const ICumulativeSpecificationPtr& View) {
  if (!View) throw ESeriesFormatter("THL7SeriesFormatter: no cumulative view");
  FView = View;
}

void THL7SeriesFormatter::FormatResultGroup(const TSeriesResultGroup& Group,
                                            TSeriesFormatterLineBuilder& Buffer) {
  Format(*Group.Message, Group.PID, &Group, Buffer);
}

void THL7SeriesFormatter::FormatPatient(IHL7Message& Message, int PID,
                                        TSeriesFormatterLineBuilder& Buffer) {
  Format(Message, PID, nullptr, Buffer);
}

void THL7SeriesFormatter::Format(IHL7Message& Message, int PID, const TSeriesResultGroup* Group,
                                 TSeriesFormatterLineBuilder& Buffer) {
  const std::string patient = PID >= 0 ? SeriesFieldText(Message, PID, 3, 1) : std::string();
  const bool samePatient = FHasPatient && patient == FPatientID;
  if (samePatient && (Group == nullptr || GroupKey(Group) == FLastGroupKey)) {
    if (!FHistoryText.empty()) RenderMatrix(Buffer);
    return;
  }
  Reset();
  RetrieveHistory(Message, PID);
  if (!FHistoryText.empty() && BuildMatrix(Group)) RenderMatrix(Buffer);
}

void THL7SeriesFormatter::Reset() {
  FMatrix->Clear();
  FHistoryText.clear();
  FHistory.reset();
  FColumnWidths.clear();
  FPatientID.clear();
  FHasPatient = false;
}

void THL7SeriesFormatter::RetrieveHistory(IHL7Message& Message, int PID) {
  std::string answer;
  if (FQuery->Retrieve(Settings(), Message, PID, answer)) FHistoryText = answer;
  FPatientID = PID >= 0 ? SeriesFieldText(Message, PID, 3, 1) : std::string();
  FHasPatient = true;
}

bool THL7SeriesFormatter::BuildMatrix(const TSeriesResultGroup* Group) {
  FMatrix->SetLayout(Settings().SingleDateRow, Settings().MatrixSwitch, Settings().AggregationMode);
  auto history = THL7_Message::Create();
  history->SetReadDelimitors(true);
  history->SetHL7MessageString(FHistoryText);
  FHistory = history;
  FLastGroupKey = GroupKey(Group);
  const std::vector<TSeriesResultGroup> groups = SeriesResultGroups(*history);
  if (groups.empty()) return false;
  std::string currentFiller;
  if (Group) {
    if (Group->OBR >= 0) currentFiller = SeriesFieldText(*Group->Message, Group->OBR, 3);
    FMatrix->AddResultGroup(*Group, 0, Settings());
  }
  bool added = false;
  for (size_t n = 0; n < groups.size(); ++n) {
    // The current report may be part of the history already.
    if (!currentFiller.empty() && SeriesFieldText(*history, groups[n].OBR, 3) == currentFiller)
      continue;
    FMatrix->AddResultGroup(groups[n], static_cast<int>(n), Settings());
    added = true;
  }
  // A history of a single order still makes a table.
  FMatrix->SetNewestFirst(Settings().NewestFirst);
  return added;
}

void THL7SeriesFormatter::ComputeColumnWidths(int UnitsShown, int RangeShown) {
  const int columns = FMatrix->ColumnCount();
  FColumnWidths.assign(static_cast<size_t>(columns + UnitsShown + RangeShown + 1), 0);
  auto& w = FColumnWidths;
  for (const TDisplayRow& row : FMatrix->Rows()) {
    if (row.PartialTestName) continue;
    w[0] = std::max(w[0], TextWidth(row.TestName));
    for (int j = 0; j < columns && static_cast<size_t>(j) < row.Cells.size(); ++j)
      w[static_cast<size_t>(j) + 1] = std::max(w[static_cast<size_t>(j) + 1],
                                               TextWidth(row.Cells[static_cast<size_t>(j)].Text));
    if (UnitsShown == 1) {
      int& units = w[static_cast<size_t>(columns) + 1];
      units = std::max(units, std::max(5, TextWidth(row.Units)));
    }
    if (RangeShown == 1) {
      int& range = w[static_cast<size_t>(UnitsShown + columns) + 1];
      range = std::max(range, std::max(10, TextWidth(row.Range)));
    }
  }
}

void THL7SeriesFormatter::FitTestNames(int UnitsShown, int RangeShown) {
  if (Settings().MaxLineWidth == 0) return;
  const auto& w = FColumnWidths;
  const int entries = static_cast<int>(w.size());
  const int results = entries - UnitsShown - RangeShown - 1;
  const int most = Settings().MaxColumns;
  int first = 1;
  int last = results;
  if (results > most) {
    if (FMatrix->NewestFirst())
      last = most;
    else
      first = results - most + 1;
  }
  int room = Settings().MaxLineWidth;
  for (int j = first; j <= last; ++j) room -= w[static_cast<size_t>(j)] + 2;
  if (UnitsShown == 1) room -= w[static_cast<size_t>(entries - UnitsShown - RangeShown)] + 2;
  if (RangeShown == 1) room -= w[static_cast<size_t>(entries - 1)] + 2;
  if (room > 0 && CheckTestNameWrapping(room)) FColumnWidths[0] = room;
}

bool THL7SeriesFormatter::CheckTestNameWrapping(int MaxLength) {
  auto& rows = FMatrix->Rows();
  bool changed = false;
  bool dataRow = false;
  size_t i = 0;
  while (i < rows.size()) {
    if (rows[i].FirstInLOINCGroup) dataRow = true;
    if (!dataRow || rows[i].PartialTestName || TextWidth(rows[i].TestName) <= MaxLength) {
      ++i;
      continue;
    }
    const size_t wrapRowIndex = i + 1;
    size_t position = i;
    int partCount = 1;
    int passes = 0;
    while (TextWidth(rows[i].TestName) > MaxLength) {
      if (++passes > kMostWrapPasses)
        throw ESeriesFormatter(
            "THL7SeriesFormatter.CheckTestNameWrapping - Unexpectedly large number of loop "
            "repetitions.");
      std::string& name = rows[i].TestName;
      std::string tail;
      size_t split = name.rfind(' ');
      if (split == std::string::npos) split = name.rfind('-');
      if (split == std::string::npos) split = name.rfind('_');
      if (split != std::string::npos) {
        tail = name.substr(split + 1);
        name.erase(split);
      } else {
        const size_t keep = static_cast<size_t>(std::max(0, MaxLength - 2));
        tail = name.substr(keep);
        name = name.substr(0, keep) + "-";
      }
      if (position + 1 < rows.size() && rows[position + 1].PartialTestName &&
          rows[position + 1].RowCode == rows[i].RowCode) {
        // A continuation row from an earlier rendering takes the tail.
        ++position;
        rows[position].TestName = " " + tail;
      } else {
        TDisplayRow continuation;
        continuation.RowCode = rows[i].RowCode;
        continuation.Cells.resize(rows[i].Cells.size());
        continuation.TestName = " " + tail;
        continuation.PartialTestName = true;
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(wrapRowIndex), continuation);
        if (partCount == 2 && wrapRowIndex + 1 < rows.size())
          rows[wrapRowIndex + 1].TestName.insert(0, " ");
        ++position;
      }
      ++partCount;
      changed = true;
    }
    i = position + 1;
  }
  return changed;
}

bool THL7SeriesFormatter::HasShownValue(const TDisplayRow& Row, int FirstCol, int LastCol) const {
  for (int c = FirstCol; c <= LastCol && c >= 0; ++c)
    if (static_cast<size_t>(c) < Row.Cells.size() &&
        !Trim(Row.Cells[static_cast<size_t>(c)].Text).empty())
      return true;
  return false;
}

void THL7SeriesFormatter::RenderMatrix(TSeriesFormatterLineBuilder& Buffer) {
  Buffer.SetCumulativeView(Settings());
  const int unitsShown = Settings().HideUnits ? 0 : 1;
  const int rangeShown = Settings().HideReferenceRange ? 0 : 1;
  ComputeColumnWidths(unitsShown, rangeShown);
  FitTestNames(unitsShown, rangeShown);

  const int columns = FMatrix->ColumnCount();
  const int most = Settings().MaxColumns;
  int firstCol = 0;
  int lastCol = columns - 1;
  if (columns > most) {
    if (FMatrix->NewestFirst())
      lastCol = most - 1;
    else
      firstCol = columns - most;
  }
  const auto& w = FColumnWidths;
  const size_t unitsIndex = static_cast<size_t>(columns) + 1;
  const size_t rangeIndex = static_cast<size_t>(columns + unitsShown) + 1;
  bool headingWritten = false;
  for (const TDisplayRow& row : FMatrix->Rows()) {
    if (!row.IsHeader() && !row.PartialTestName && !HasShownValue(row, firstCol, lastCol)) continue;
    if (!headingWritten) {
      Buffer.AddLine("");
      Buffer.StartLine();
      Buffer.StartHeading();
      Buffer.Append("Cumulative results");
      Buffer.EndHeading();
      Buffer.AppendLine("");
      Buffer.AddLine("");
      headingWritten = true;
    }
    Buffer.StartLine();
    Buffer.Append(SeriesPadded(row.TestName, w[0] + 2));
    const bool labNumbers = !IsLabNumberRow(row) || Settings().ShowLabNumbers;
    if (row.IsHeader()) {
      if (labNumbers) {
        Buffer.StartHeading();
        for (int c = firstCol; c <= lastCol; ++c)
          Buffer.Append(SeriesPadded(static_cast<size_t>(c) < row.Cells.size()
                                         ? row.Cells[static_cast<size_t>(c)].Text
                                         : std::string(),
                                     w[static_cast<size_t>(c) + 1] + 2));
        Buffer.EndHeading();
      }
    } else {
      for (int c = firstCol; c <= lastCol; ++c) {
        const TDisplayCell cell = static_cast<size_t>(c) < row.Cells.size()
                                      ? row.Cells[static_cast<size_t>(c)]
                                      : TDisplayCell{};
        if (cell.Abnormal) Buffer.StartHighlight();
        Buffer.Append(SeriesPadded(cell.Text, w[static_cast<size_t>(c) + 1] + 2));
        if (cell.Abnormal) Buffer.EndHighlight();
      }
    }
    if (unitsShown == 1) Buffer.Append(SeriesPadded(row.Units, w[unitsIndex] + 2));
    if (rangeShown == 1 && labNumbers) Buffer.Append(SeriesPadded(row.Range, w[rangeIndex] + 2));
    Buffer.AppendLine("");
  }
}

}  // namespace kx
