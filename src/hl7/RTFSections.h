// The sections an RTF report is laid out in as FT text: paragraphs (aligned,
// with tab stops, squeezed or wrapped to the FT line width) and tables
// (fixed-width columns fitted to the line, with an XHTML export). Text on its
// way to FT carries the highlight markers (characters 2 and 3), which take
// no width.
//
// Outside input: sections only lay out what the reader hands them, in time
// linear in its length (table fitting runs a bounded number of passes). One
// section list serves one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hl7/RTFReader.h"

namespace kx::rtf_read {

enum class TRTFAlignment : uint8_t { Left = 0, Right = 1, Centre = 2 };

// Tab stops of a paragraph in twips; without stops every fifth column.
class TTabManager {
 public:
  // FTLineWidth: the width 8000 twips stand for.
  explicit TTabManager(int FTLineWidth) : FLineWidth(FTLineWidth) {}
  // The N-th stop (from 0) in twips; past the list (N + 1) * 680.
  int GetStop(int N) const;
  // Stops set after a reset replace the ones before; 0 is ignored. A stop
  // lies at most four line widths out.
  void AddStop(int Twips);
  // The column of the N-th tab.
  int GetTabPosition(int N) const;
  bool IsExplicit() const { return FExplicit; }
  void SetStops(const std::vector<int>& Stops);
  int StopCount() const { return static_cast<int>(FStops.size()); }

 private:
  std::vector<int> FStops;  // sorted, no repeats
  bool FExplicit = false;
  int FLineWidth;
};
using TTabManagerPtr = std::shared_ptr<TTabManager>;

class TRTFSectionItem {
 public:
  enum class TKind : uint8_t { Paragraph = 0, Table = 1 };

  explicit TRTFSectionItem(int Width) : FWidth(Width) {}
  virtual ~TRTFSectionItem() = default;
  TRTFSectionItem(const TRTFSectionItem&) = delete;
  TRTFSectionItem& operator=(const TRTFSectionItem&) = delete;

  virtual TKind Kind() const = 0;
  virtual void SetAlignment(TRTFAlignment A) { FAlignment = A; }
  virtual void Output(const std::string& Text, TOutputKind Kind) = 0;
  // True when the section took the word.
  virtual bool HandleControl(const std::string& Word, const std::string& Param) = 0;
  // Appends the laid-out text (CR LF line ends).
  virtual void WriteTo(std::string& Buffer) const = 0;
  virtual void SetTabs(const TTabManagerPtr&) {}
  virtual bool HasText() const { return true; }

  TRTFAlignment Alignment() const { return FAlignment; }
  void SetLineEnded() { FLineEnded = true; }
  bool LineEnded() const { return FLineEnded; }
  int Width() const { return FWidth; }

  // Characters other than the highlight markers.
  static int VisibleLength(const std::string& Text);
  // Text fitted into Width visible characters by dropping blanks (and
  // underscores) only: trailing ones first, then the extra blanks of inner
  // runs from the right, then leading ones. False when even one blank between
  // words does not fit.
  static bool Squeeze(std::string_view Text, int Width, std::string& Result);

 protected:
  TRTFAlignment FAlignment = TRTFAlignment::Left;
  bool FLineEnded = false;
  int FWidth;
};
using TRTFSectionPtr = std::unique_ptr<TRTFSectionItem>;

class TRTFParagraph : public TRTFSectionItem {
 public:
  // FTLineWidth: the width right and centred paragraphs are laid out to when
  // Width is unlimited.
  TRTFParagraph(int Width, TRTFAlignment Alignment, TTabManagerPtr Tabs, int FTLineWidth);

  TKind Kind() const override { return TKind::Paragraph; }
  void Output(const std::string& Text, TOutputKind Kind) override;
  bool HandleControl(const std::string& Word, const std::string& Param) override;
  void WriteTo(std::string& Buffer) const override;
  void SetTabs(const TTabManagerPtr& Tabs) override { FTabs = Tabs; }
  bool HasText() const override;
  const std::string& Text() const { return FText; }

 private:
  void TabStep();

  std::string FText;
  int FColumn = 0;
  int FTabIndex = 0;
  TTabManagerPtr FTabs;
  int FFTLineWidth;
};

// A table of at most 63 columns, as word processors write them; further
// "cell" words continue the last cell.
class TRTFTable : public TRTFSectionItem {
 public:
  using TRow = std::vector<std::string>;

  TRTFTable(int Width, TRTFAlignment Alignment);

  TKind Kind() const override { return TKind::Table; }
  // Appends to the last cell of the last row.
  void Output(const std::string& Text, TOutputKind Kind) override;
  // "row"/"lastrow" (a new row), "cell" (a new cell), "par" (a line break
  // in the cell) and "specialtab".
  bool HandleControl(const std::string& Word, const std::string& Param) override;
  // Records the alignment of the last cell of the last row.
  void SetAlignment(TRTFAlignment A) override;
  void WriteTo(std::string& Buffer) const override;
  void AddRow(const TRow& Cells) { FRows.push_back(Cells); }
  // A small XHTML page with the table (highlight markers removed).
  void ToHTML(std::string& Text) const;

  const std::vector<TRow>& Rows() const { return FRows; }
  // Widest visible content per column as the last WriteTo measured it
  // (before fitting), else as the cells stand now.
  std::vector<int> NaturalWidths() const;
  // Column widths after fitting to the line.
  std::vector<int> FittedWidths() const;

 private:
  const int* AlignmentOf(size_t Row, size_t Cell) const;
  void AddCell();
  void SpecialTab();
  std::vector<TRow> TrimmedRows() const;
  static std::vector<int> MeasureNatural(const std::vector<TRow>& Rows, int Width);

  std::vector<TRow> FRows;
  // Per (row, cell): a TRTFAlignment, or the tab stop of a "specialtab" cell.
  std::map<std::pair<size_t, size_t>, int> FCellAlignments;
  TTabManagerPtr FTabs;
};

// One line of a cell wrapped to a column of width W: how many lines it takes
// and its K-th line (both exposed for the tests of the breaking rules).
int RTFCellLineCount(const std::string& Line, int W);
std::string RTFCellLine(const std::string& Line, int W, int K);

}  // namespace kx::rtf_read
