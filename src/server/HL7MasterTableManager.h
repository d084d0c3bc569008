// The master-table data manager ("HL7MASTER"): reads the HL7 and user code
// tables (HL7MASTER_TABLES, their values in HL7DETAIL_TABLES) for the
// virtual-table query, pick lists and the in-memory tables. Read only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "db/DataManagerRegistry.h"
#include "hl7/HL7Tables.h"

namespace kx {

class ITabularResponse;
class THL7SrvDataSet;

class IMASTERDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{AD974699-047C-4D15-B881-0796B28FECA1}");
  // The table's live values as RDF and RDT rows; answers the row count.
  virtual int32_t MasterVTQ(ITabularResponse& response, int32_t tableNumber) = 0;
  // The values as rows CODEFIELD, DESCFIELD, CODING_SCHEME sorted by
  // description.
  virtual std::unique_ptr<THL7SrvDataSet> LookupCDS(int32_t tableNumber) = 0;
  // Fills the table (its items cleared first); a table without values keeps
  // its number, kind and name.
  virtual void LookupHL7Table(int32_t tableNumber, IHL7Table& table) = 0;
  // Fills the list with the tables of the numbers that have values.
  virtual void LookupHL7TableList(const std::vector<int32_t>& tableNumbers,
                                  IHL7TableList& tables) = 0;
};

// Appends the master-table manager's row to the data-manager registry.
void RegisterMasterTableManager();

}  // namespace kx
