#include "hl7/RTFSections.h"

#include <algorithm>
#include <climits>

#include "hl7/HL7FTConverter.h"
#include "hl7/HL7Settings.h"
#include "platform/Encoding.h"

namespace kx::rtf_read {

namespace {

constexpr const char* kCRLF = "\r\n";
// Widths above this stand for "no limit" (a converter without wrap).
constexpr int kLargestLaidOutWidth = 200;
// Four line widths in twips (8000 twips are one line).
constexpr int kFarthestStop = 4 * 8000;
// Columns of a table, and the empty cell the last "cell" word starts.
constexpr size_t kMostCells = 63 + 1;

bool IsMarker(char c) {
  return c == FTHighlightStart || c == FTHighlightEnd;
}

bool IsSqueezeBlank(char c) {
  return c == ' ' || c == '_';
}

bool IsTrimmed(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string TrimLayout(const std::string& Text) {
  size_t begin = 0;
  size_t end = Text.size();
  while (begin < end && IsTrimmed(Text[begin])) ++begin;
  while (end > begin && IsTrimmed(Text[end - 1])) --end;
  return Text.substr(begin, end - begin);
}

std::vector<std::string> SplitCRLF(const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t at = Text.find(kCRLF, start);
    if (at == std::string::npos) {
      lines.push_back(Text.substr(start));
      return lines;
    }
    lines.push_back(Text.substr(start, at - start));
    start = at + 2;
  }
}

// Where a line of a cell is cut for width W: after the last blank, comma,
// hyphen or full stop among the last 30 per cent, else hard at W. Counting
// and writing the lines use the same cut, so no text is lost between them.
size_t CellCut(std::string_view Line, int W) {
  const int low = static_cast<int>(W * 0.7) + 1;
  for (int pos = W; pos >= low && pos >= 1; --pos) {
    const char c = Line[static_cast<size_t>(pos) - 1];
    if (c == ' ' || c == ',' || c == '-' || c == '.') return static_cast<size_t>(pos);
  }
  return static_cast<size_t>(W);
}

// The lines one line of a cell takes in a column of width W (at least one).
std::vector<std::string> CellLines(std::string_view Line, int W) {
  if (W <= 0) return {std::string()};
  std::vector<std::string> lines;
  std::string_view rest = Line;
  for (;;) {
    std::string squeezed;
    if (TRTFSectionItem::Squeeze(rest, W, squeezed)) {
      lines.push_back(std::move(squeezed));
      return lines;
    }
    const size_t cut = std::min(CellCut(rest, W), rest.size());
    lines.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut);
  }
}

// Text safe as XML character data: markers and other control characters
// dropped, bytes that are not UTF-8 shown as "?", the five specials escaped.
std::string XMLText(const std::string& Text) {
  std::string out;
  size_t at = 0;
  while (at < Text.size()) {
    const size_t length = Utf8SequenceLength(Text, at);
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    const char c = Text[at];
    if (length > 1) {
      out.append(Text, at, length);
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (static_cast<unsigned char>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r') {
      out += c;
    }
    at += length;
  }
  return out;
}

}  // namespace

// ---- tab stops

int TTabManager::GetStop(int N) const {
  if (N >= 0 && N < StopCount()) return FStops[static_cast<size_t>(N)];
  return (N + 1) * 680;
}

void TTabManager::AddStop(int Twips) {
  if (Twips == 0) return;
  if (!FExplicit) FStops.clear();
  FExplicit = true;
  const int stop = Twips == INT_MIN ? kFarthestStop : std::min(std::abs(Twips), kFarthestStop);
  const auto at = std::lower_bound(FStops.begin(), FStops.end(), stop);
  if (at == FStops.end() || *at != stop) FStops.insert(at, stop);
}

int TTabManager::GetTabPosition(int N) const {
  if (FStops.empty()) return (N + 1) * 5;
  return static_cast<int>(static_cast<long long>(FLineWidth) * GetStop(N) / 8000);
}

void TTabManager::SetStops(const std::vector<int>& Stops) {
  FExplicit = false;
  FStops = Stops;
  std::sort(FStops.begin(), FStops.end());
  FStops.erase(std::unique(FStops.begin(), FStops.end()), FStops.end());
}

// ---- section base

int TRTFSectionItem::VisibleLength(const std::string& Text) {
  return static_cast<int>(
      std::count_if(Text.begin(), Text.end(), [](char c) { return !IsMarker(c); }));
}

bool TRTFSectionItem::Squeeze(std::string_view Text, int Width, std::string& Result) {
  if (Text.size() <= static_cast<size_t>(std::max(Width, 0))) {
    Result.assign(Text);
    return true;
  }
  size_t leadingEnd = Text.size();  // index of the first counted non-blank
  int total = 0;
  int essential = 0;
  int markers = 0;
  bool pendingGap = false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (IsMarker(c)) {
      ++markers;
      continue;
    }
    ++total;
    if (IsSqueezeBlank(c)) {
      if (leadingEnd != Text.size()) pendingGap = true;
    } else {
      if (leadingEnd == Text.size()) leadingEnd = i;
      essential += pendingGap ? 2 : 1;
      pendingGap = false;
      // Every essential character is counted, so the text cannot fit.
      if (essential > Width) return false;
    }
  }
  if (total <= Width) {
    Result.assign(Text);
    return true;
  }
  if (essential > Width) return false;
  int toRemove = total - Width;
  if (markers > 0 && Width - essential > 0) toRemove += std::min(markers, Width - essential);
  // From the end: a blank stays when enough are gone, or when it ends an
  // inner run (a word follows it) after the leading blanks.
  std::string kept;
  kept.reserve(Text.size());
  bool wordFollows = false;  // the next counted character to the right is no blank
  for (size_t i = Text.size(); i-- > 0;) {
    const char c = Text[i];
    if (IsMarker(c)) {
      kept += c;
      continue;
    }
    if (!IsSqueezeBlank(c)) {
      kept += c;
      wordFollows = true;
      continue;
    }
    if (toRemove <= 0 || (wordFollows && i > leadingEnd))
      kept += c;
    else
      --toRemove;
    wordFollows = false;
  }
  Result.assign(kept.rbegin(), kept.rend());
  return true;
}

// ---- paragraphs

TRTFParagraph::TRTFParagraph(int Width, TRTFAlignment Alignment, TTabManagerPtr Tabs,
                             int FTLineWidth)
    : TRTFSectionItem(Width), FTabs(std::move(Tabs)), FFTLineWidth(FTLineWidth) {
  FAlignment = Alignment;
}

void TRTFParagraph::Output(const std::string& Text, TOutputKind Kind) {
  switch (Kind) {
    case TOutputKind::Text:
      FText += Text;
      FColumn += static_cast<int>(Text.size());
      break;
    case TOutputKind::Marker:
      FText += Text;
      break;
    case TOutputKind::Break:
      break;
  }
}

bool TRTFParagraph::HandleControl(const std::string& Word, const std::string&) {
  if (Word != "tab") return false;
  TabStep();
  return true;
}

void TRTFParagraph::TabStep() {
  const int target = FTabs ? FTabs->GetTabPosition(FTabIndex) : (FTabIndex + 1) * 5;
  if (FColumn < target) {
    FText.append(static_cast<size_t>(target - FColumn), ' ');
    FColumn = target;
  } else {
    // Too far already: give back blanks, first at the end, then those after
    // the previous tab position.
    int excess = FColumn - target;
    while (excess > 0 && !FText.empty() && IsSqueezeBlank(FText.back())) {
      FText.pop_back();
      --excess;
    }
    size_t at = 0;
    if (FTabIndex > 0)
      at = static_cast<size_t>(
          std::max(0, FTabs ? FTabs->GetTabPosition(FTabIndex - 1) : FTabIndex * 5));
    // Every other blank of the run goes (a blank is dropped, the character
    // after it kept), in one pass over the text.
    if (at < FText.size() && FText[at] == ' ' && excess > 0) {
      std::string kept = FText.substr(0, at);
      size_t i = at;
      while (excess > 0 && i < FText.size() && FText[i] == ' ') {
        --excess;
        if (++i < FText.size()) kept += FText[i++];
      }
      kept.append(FText, std::min(i, FText.size()), std::string::npos);
      FText = std::move(kept);
    }
    if (FText.empty() || FText.back() != ' ') FText += ' ';
    FColumn = static_cast<int>(FText.size());
  }
  ++FTabIndex;
}

void TRTFParagraph::WriteTo(std::string& Buffer) const {
  const int L = FWidth > kLargestLaidOutWidth ? FFTLineWidth : FWidth;
  int lineCount = 1;
  switch (FAlignment) {
    case TRTFAlignment::Left: {
      std::string squeezed;
      if (FText.size() > static_cast<size_t>(FWidth) && Squeeze(FText, FWidth, squeezed)) {
        Buffer += squeezed;
      } else {
        Buffer += FText;
        if (FText.size() > static_cast<size_t>(FWidth)) lineCount = 2;
      }
      break;
    }
    case TRTFAlignment::Right:
    case TRTFAlignment::Centre: {
      // Lines of at most L characters cut at their last blank, which starts
      // the next piece.
      std::vector<std::string> pieces;
      std::string rest = FText;
      while (rest.size() > static_cast<size_t>(std::max(L, 1))) {
        size_t cut = rest.rfind(' ', static_cast<size_t>(L) - 1);
        if (cut == std::string::npos || cut == 0) cut = static_cast<size_t>(std::max(L, 1));
        pieces.push_back(rest.substr(0, cut));
        rest.erase(0, cut);
      }
      pieces.push_back(rest);
      lineCount = static_cast<int>(pieces.size());
      for (size_t i = 0; i < pieces.size(); ++i) {
        const int room = std::max(0, L - static_cast<int>(pieces[i].size()));
        Buffer.append(static_cast<size_t>(FAlignment == TRTFAlignment::Right ? room : room / 2),
                      ' ');
        Buffer += pieces[i];
        if (i + 1 < pieces.size()) Buffer += kCRLF;
      }
      break;
    }
  }
  Buffer += kCRLF;
  if (lineCount > 1 && !FLineEnded) Buffer += kCRLF;
}

bool TRTFParagraph::HasText() const {
  return !TrimLayout(FText).empty();
}

// ---- tables

TRTFTable::TRTFTable(int Width, TRTFAlignment Alignment) : TRTFSectionItem(Width) {
  FAlignment = Alignment;
  FRows.push_back(TRow{std::string()});
}

void TRTFTable::Output(const std::string& Text, TOutputKind) {
  if (FRows.empty()) FRows.emplace_back();
  if (FRows.back().empty()) FRows.back().emplace_back();
  FRows.back().back() += Text;
}

bool TRTFTable::HandleControl(const std::string& Word, const std::string&) {
  if (Word == "row" || Word == "lastrow") {
    FRows.emplace_back();
  } else if (Word == "cell") {
    AddCell();
  } else if (Word == "par") {
    Output(kCRLF, TOutputKind::Break);
  } else if (Word == "specialtab") {
    SpecialTab();
  } else {
    return false;
  }
  return true;
}

void TRTFTable::AddCell() {
  if (FRows.empty()) FRows.emplace_back();
  if (FRows.back().size() < kMostCells) FRows.back().emplace_back();
}

const int* TRTFTable::AlignmentOf(size_t Row, size_t Cell) const {
  const auto found = FCellAlignments.find({Row, Cell});
  return found == FCellAlignments.end() ? nullptr : &found->second;
}

void TRTFTable::SetAlignment(TRTFAlignment A) {
  FAlignment = A;
  if (FRows.empty() || FRows.back().empty()) return;
  FCellAlignments[{FRows.size() - 1, FRows.back().size() - 1}] = static_cast<int>(A);
}

void TRTFTable::SpecialTab() {
  if (!FTabs) FTabs = std::make_shared<TTabManager>(HL7FTWordWrapWidth());
  if (FRows.empty()) FRows.emplace_back();
  const size_t last = FRows.size() - 1;
  const int stop = FTabs->GetStop(static_cast<int>(FRows.back().size()) - 1);
  // A column that already has this stop in one of the four rows above.
  for (size_t up = 1; up <= 4 && up <= last; ++up) {
    const size_t row = last - up;
    bool found = false;
    for (size_t cell = 0; cell < FRows[row].size() && !found; ++cell) {
      const int* value = AlignmentOf(row, cell);
      if (value && *value == stop) {
        if (FRows.back().size() < cell) FRows.back().resize(std::min(cell, kMostCells - 1));
        found = true;
      }
    }
    if (found) break;
  }
  AddCell();
  FCellAlignments[{last, FRows.back().size() - 1}] = stop;
}

std::vector<TRTFTable::TRow> TRTFTable::TrimmedRows() const {
  std::vector<TRow> rows = FRows;
  for (auto& row : rows)
    for (auto& cell : row) {
      std::string trimmed;
      const auto lines = SplitCRLF(cell);
      for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) trimmed += kCRLF;
        trimmed += TrimLayout(lines[i]);
      }
      cell = TrimLayout(trimmed);
    }
  return rows;
}

std::vector<int> TRTFTable::MeasureNatural(const std::vector<TRow>& Rows, int Width) {
  std::vector<int> widths;
  for (const auto& row : Rows)
    for (size_t i = 0; i < row.size(); ++i) {
      if (widths.size() <= i) widths.resize(i + 1, 0);
      for (const auto& line : SplitCRLF(row[i]))
        widths[i] = std::max(widths[i], VisibleLength(line));
    }
  long long total = static_cast<long long>(widths.size());
  for (const int w : widths) total += w;
  if (!widths.empty() && total < Width) widths.back() += static_cast<int>(Width - total);
  return widths;
}

std::vector<int> TRTFTable::NaturalWidths() const {
  return MeasureNatural(TrimmedRows(), FWidth);
}

std::vector<int> TRTFTable::FittedWidths() const {
  std::vector<int> widths = NaturalWidths();
  long long total = static_cast<long long>(widths.size());
  for (const int w : widths) total += w;
  for (int pass = 0; total > FWidth; ++pass) {
    const long long excess = total - FWidth;
    const long long before = total;
    for (int& w : widths) {
      if (total <= FWidth) break;
      int narrowBy = 0;
      if (w > 90)
        narrowBy = w - 90;
      else if (w >= 71)
        narrowBy = static_cast<int>(std::min<long long>(24, excess));
      else if (w >= 50)
        narrowBy = static_cast<int>(std::min<long long>(20, excess));
      else if (w >= 41)
        narrowBy = static_cast<int>(std::min<long long>(16, excess));
      else if (w >= 31)
        narrowBy = static_cast<int>(std::min<long long>(12, excess));
      else if (w >= 20 && pass > 2)
        narrowBy = static_cast<int>(std::min<long long>(6, excess));
      else if (w >= 13 && w <= 19 && pass > 4)
        narrowBy = 1;
      else if (w >= 6 && w <= 12 && pass > 10)
        narrowBy = 1;
      w -= narrowBy;
      total -= narrowBy;
    }
    if (total == before) break;  // nothing more gives way
  }
  return widths;
}

void TRTFTable::WriteTo(std::string& Buffer) const {
  const std::vector<TRow> rows = TrimmedRows();
  const std::vector<int> widths = FittedWidths();
  for (size_t r = 0; r < rows.size(); ++r) {
    const TRow& row = rows[r];
    std::vector<std::vector<std::string>> cells;
    size_t lineCount = 1;
    for (size_t i = 0; i < row.size(); ++i) {
      std::vector<std::string> lines;
      for (const auto& source : SplitCRLF(row[i]))
        for (auto& line : CellLines(source, widths[i])) lines.push_back(std::move(line));
      lineCount = std::max(lineCount, lines.size());
      cells.push_back(std::move(lines));
    }
    for (size_t k = 0; k < lineCount; ++k) {
      for (size_t i = 0; i < cells.size(); ++i) {
        const std::string line = k < cells[i].size() ? cells[i][k] : std::string();
        const int W = widths[i];
        const int V = VisibleLength(line);
        const int* alignment = AlignmentOf(r, i);
        if (alignment && *alignment != 0) {
          Buffer.append(static_cast<size_t>(std::max(0, W - V - 1)), ' ');
          Buffer += line;
          Buffer += ' ';
        } else {
          Buffer += line;
          Buffer.append(static_cast<size_t>(std::max(0, W - V + 1)), ' ');
        }
      }
      Buffer += kCRLF;
    }
  }
}

void TRTFTable::ToHTML(std::string& Text) const {
  Text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"en\">"
      "<style type=\"text/css\">.odd {background-color: #FFEFD5;} .even {background-color: "
      "#E0FFFF;}</style><head><title>RTF Data extraction</title></head><body><table>";
  for (size_t r = 0; r < FRows.size(); ++r) {
    Text += r % 2 == 0 ? "<tr class=\"even\">" : "<tr class=\"odd\">";
    for (const auto& cell : FRows[r]) Text += "<td>" + XMLText(cell) + "</td>";
    Text += "</tr>";
  }
  Text += "</table></body></html>\n";
}

int RTFCellLineCount(const std::string& Line, int W) {
  return static_cast<int>(CellLines(Line, W).size());
}

std::string RTFCellLine(const std::string& Line, int W, int K) {
  const auto lines = CellLines(Line, W);
  return K >= 0 && static_cast<size_t>(K) < lines.size() ? lines[static_cast<size_t>(K)]
                                                         : std::string();
}

}  // namespace kx::rtf_read
