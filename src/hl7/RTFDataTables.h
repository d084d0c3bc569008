// The tables of an RTF report as data tables: read-only grids of plain cell
// texts with a title (the nearest paragraph above the table, else "Table N").
// A table titled as the configured past history becomes history
// observations; one titled as the configured medication list becomes
// observations or medication orders; any other is offered as a grid.
//
// The editing model that receives the content is reached through the narrow
// `IDataTableModel`. A data table serves one thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7MessageIntf.h"
#include "hl7/MedicationDose.h"
#include "hl7/RTFSections.h"
#include "platform/Interface.h"

namespace kx::rtf_read {

// A coded value as the tables fill it.
struct TTableCE {
  std::string Identifier, Text, CodingSystem;
};

// One current medication as a repeat order: ORC-1 "RE", ORC-7 quantity and
// repeat pattern, RXO-1 give code, RXO-2/-3 amounts, RXO-4 units, RXR-1 route.
struct TTableMedicationOrder {
  TTableCE GiveCode;
  std::string Directions;
  std::string Amount, Max, Units;
  TMedicationRoute Route;
};

// What the data tables need of the editing model.
class IDataTableModel {
 public:
  virtual ~IDataTableModel() = default;
  // EHR/ALLOW_EHR_EDIT: past history in archetype form.
  virtual bool AllowEHREdit() const = 0;
  // COMSERVER/CAPTURE_AS_REF: medications as orders.
  virtual bool CaptureAsRef() const = 0;
  // The message under edit; observations are appended to it.
  virtual IHL7Message& Message() = 0;
  virtual void ClearMedications() = 0;
  virtual void AddMedication(const TTableMedicationOrder& Order) = 0;
};

class IDataTable : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{644EEE1E-CD0F-4CE5-82A9-372A771120DD}");
  virtual int ColumnCount() const = 0;
  virtual int RowCount() const = 0;
  virtual std::string GetTitle() const = 0;
  virtual void SetTitle(const std::string& Text) = 0;
  // Row below RowCount (an assertion otherwise); a column past the row's
  // cells gives an empty text.
  virtual std::string GetCell(int Row, int Column) const = 0;
  virtual std::string RowText(int Row) = 0;
  virtual std::string RowCode(int Row) = 0;
  virtual std::string CodingSystem() = 0;
  // An HL7 date for the row, or empty.
  virtual std::string RowDate(int Row) = 0;
  virtual TTableCE FillCE(int Row) = 0;
  // A past-history or medication table.
  virtual bool IsSpecial() = 0;
  // Counter is the running OBX Set ID: every OBX added takes it and
  // increments it. SubID goes into OBX-4.
  virtual void AddTableHeader(IDataTableModel& Model, int Number, const std::string& SubID,
                              int& Counter) = 0;
  virtual void AddTableRow(IDataTableModel& Model, int Row, const std::string& SubID,
                           int& Counter) = 0;
};
using IDataTablePtr = std::shared_ptr<IDataTable>;

// The configured titles (COMSERVER/"PAST HISTORY HEADER" and "MEDICATION
// HEADER"), compared without regard to case.
struct TDataTableTitles {
  std::string PastHistory = "Past History";
  std::string Medications = "Current Medications";
};
TDataTableTitles ConfiguredDataTableTitles();

// A data table over Table's rows and cells (the empty row and cell each RTF
// table ends with are left out). Titles decide the kind on first need.
IDataTablePtr MakeDataTable(const TRTFTable& Table, const std::string& Title,
                            const TDataTableTitles& Titles);

// The LOINC code of the N-th generated text observation.
std::string LOINCLineCode(int N);

}  // namespace kx::rtf_read
