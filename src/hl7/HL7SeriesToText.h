// A patient's cumulative results as a fixed-width table: one row per test,
// one column per collection, units and reference range at the right. The
// formatter fetches the earlier results through a history query, loads them
// with the current report into a result matrix, fits the columns to a line
// width (wrapping test names that do not fit) and writes the table through a
// line builder, which decides the dialect: plain text, FT (abnormal values
// between the highlight characters 2 and 3) or PIT result lines.
//
// The matrix and the history query are reached through the narrow
// interfaces below. A formatter serves one thread at a time; it keeps the
// matrix of the last patient so that several reports of one patient share
// one history request.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "hl7/CumulativeSpecification.h"
#include "hl7/HL7MessageIntf.h"
#include "platform/Exception.h"

namespace kx {

class ESeriesFormatter : public Exception {
  using Exception::Exception;
};

// One result group of a message: its patient, its order and the order's
// observations (segment indexes into Message).
struct TSeriesResultGroup {
  IHL7Message* Message = nullptr;
  int PID = -1;
  int OBR = -1;
  std::vector<int> OBX;
};

// The result groups of a message in order: each OBR with the OBX segments
// up to the next OBR, PID or MSH, under the last PID before it.
std::vector<TSeriesResultGroup> SeriesResultGroups(IHL7Message& Message);

struct TDisplayCell {
  std::string Text;
  bool Abnormal = false;
};

// One row of the matrix. Header rows carry one of the codes "YEAR", "DATE",
// "TIME", "LABNUM", "TESTNAME" or "TITLES".
struct TDisplayRow {
  std::string RowCode;
  std::string TestName;
  std::string Units;
  std::string Range;
  std::vector<TDisplayCell> Cells;
  bool FirstInLOINCGroup = false;
  bool PartialTestName = false;
  bool IsHeader() const;
};

// The cumulative result matrix: what the formatter needs of it.
class IResultMatrix {
 public:
  virtual ~IResultMatrix() = default;
  virtual void Clear() = 0;
  virtual void SetLayout(bool SingleDateRow, bool MatrixSwitch, uint8_t AggregationMode) = 0;
  virtual void AddResultGroup(const TSeriesResultGroup& Group, int Number,
                              const TCumulativeValues& View) = 0;
  virtual void SetNewestFirst(bool Value) = 0;
  virtual bool NewestFirst() const = 0;
  virtual int ColumnCount() const = 0;
  // Rows in display order; the formatter inserts continuation rows.
  virtual std::vector<TDisplayRow>& Rows() = 0;
};

// The history request to a results server.
class IHistoryQuery {
 public:
  virtual ~IHistoryQuery() = default;
  // The answer message with the patient's earlier results for the
  // view's codes, from the server it names; false when the request
  // failed. A patient without a usable identifier raises.
  virtual bool Retrieve(const TCumulativeValues& View, IHL7Message& Message, int PID,
                        std::string& Answer) = 0;
};

// Writes the table in one dialect.
class TSeriesFormatterLineBuilder {
 public:
  virtual ~TSeriesFormatterLineBuilder() = default;
  void SetCumulativeView(const TCumulativeValues& View) { FView = View; }
  void Append(const std::string& Text) { FText += Text; }
  void AppendLine(const std::string& Text) {
    FText += Text;
    FText += "\r\n";
  }
  const std::string& Text() const { return FText; }

  virtual void AddLine(const std::string& Text) { AppendLine(Text); }
  virtual void EndHeading() {}
  virtual void StartHeading() {}
  virtual void StartBold() {}
  virtual void EndBold() {}
  virtual void EndHighlight() {}
  virtual void StartHighlight() {}
  virtual void StartLine() {}

 protected:
  TCumulativeValues FView;

 private:
  std::string FText;
};

using TTextLineBuilder = TSeriesFormatterLineBuilder;

class TFTLineBuilder : public TSeriesFormatterLineBuilder {
 public:
  void EndHighlight() override;
  void StartHighlight() override;
};

class TPITLineBuilder : public TSeriesFormatterLineBuilder {
 public:
  void AddLine(const std::string& Text) override { AppendLine("301 " + Text); }
  void EndHeading() override;
  void StartHeading() override;
  void StartBold() override { Append("~SBLD~"); }
  void EndBold() override { Append("~EBLD~"); }
  void EndHighlight() override { Append("~FG99~"); }
  void StartHighlight() override { Append("~FG04~"); }
  void StartLine() override { Append("301 "); }
};

class THL7SeriesFormatter {
 public:
  THL7SeriesFormatter(std::shared_ptr<IResultMatrix> Matrix, std::shared_ptr<IHistoryQuery> Query);

  // The table for the group's patient with the group's own results as a
  // column. The same patient and the same order and results again render
  // the matrix kept.
  void FormatResultGroup(const TSeriesResultGroup& Group, TSeriesFormatterLineBuilder& Buffer);
  // The table of the patient's history alone.
  void FormatPatient(IHL7Message& Message, int PID, TSeriesFormatterLineBuilder& Buffer);
  const ICumulativeSpecificationPtr& GetCumulativeView() const { return FView; }
  // A null view is refused.
  void SetCumulativeView(const ICumulativeSpecificationPtr& View);
  // The answer of the last history request; empty when none succeeded.
  const std::string& HistoryText() const { return FHistoryText; }
  // Column widths of the last rendering: test name, results, units, range.
  const std::vector<int>& ColumnWidths() const { return FColumnWidths; }

 private:
  void Format(IHL7Message& Message, int PID, const TSeriesResultGroup* Group,
              TSeriesFormatterLineBuilder& Buffer);
  void Reset();
  void RetrieveHistory(IHL7Message& Message, int PID);
  bool BuildMatrix(const TSeriesResultGroup* Group);
  void ComputeColumnWidths(int UnitsShown, int RangeShown);
  void FitTestNames(int UnitsShown, int RangeShown);
  bool CheckTestNameWrapping(int MaxLength);
  bool HasShownValue(const TDisplayRow& Row, int FirstCol, int LastCol) const;
  void RenderMatrix(TSeriesFormatterLineBuilder& Buffer);

  const TCumulativeValues& Settings() const { return FView->Values(); }

  ICumulativeSpecificationPtr FView;
  std::shared_ptr<IResultMatrix> FMatrix;
  std::shared_ptr<IHistoryQuery> FQuery;
  std::string FHistoryText;
  std::shared_ptr<IHL7Message> FHistory;  // the parsed answer the groups point into
  std::string FPatientID;
  bool FHasPatient = false;
  // The order and results the matrix was last built for, by content: a
  // group object at a reused address is not taken for the last one.
  std::string FLastGroupKey;
  std::vector<int> FColumnWidths;
};

}  // namespace kx
