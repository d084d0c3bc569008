// The row segments of tabular answers. THL7RDTRow, the class of RDT, presents one RDT segment as an
// array of text columns (column i is field i + 1, or repetition i + 1 of
// field 1 when that field repeats more often than the segment has fields)
// and doubles as every drug-table row: asked for a row interface, it makes
// the row object of that kind once and hands it out sharing its own count.
//
// The row kinds are not known here: the drug library registers a factory per
// row interface (THL7RDTRow::RegisterRowFactory), so this library never includes
// it. The factory registry is process-wide and guarded by its own lock; an
// RDT and its row objects are used by one thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "hl7/HL7SegmentClasses.h"

namespace kx {

// The base of every drug-table row: an object owned by the RDT that carries
// the row, reading the RDT anew at every call. Interfaces handed out for a
// row share the RDT's count, so a held row keeps its RDT and message alive.
class TMimsBase : public TObject, public virtual IInterface {
 public:
  explicit TMimsBase(IRDT& Controller) : FController(Controller) {}
  TMimsBase(const TMimsBase&) = delete;
  TMimsBase& operator=(const TMimsBase&) = delete;

 protected:
  IRDT& Controller() { return FController; }
  // The text of one column of the row; empty where the row has none.
  std::string Column(int32_t Index) { return FController.GetColumn(Index); }

 private:
  IRDT& FController;
};

using TMimsRowFactory = std::function<std::unique_ptr<TMimsBase>(IRDT& Controller)>;

class THL7RDTRow : public THL7RDT {
 public:
  using THL7RDT::THL7RDT;

  int32_t GetColumnCount() override;
  std::string GetColumn(int32_t Index) override;
  // Writes the field layout; a row held in the repetition layout is first
  // rewritten in the field layout with the same column values.
  void SetColumn(int32_t Index, const std::string& Value) override;

  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override;
  // IHL7Segment and IHL7Assign, then the registered row interfaces.
  IInterfacePtr QueryInterface(const TGUID& iid) override;

  // Registers (or replaces) the row class handed out for interface IID; an
  // empty factory removes it.
  static void RegisterRowFactory(const TGUID& IID, TMimsRowFactory Factory);

 private:
  bool RepetitionLayout();
  void ConvertToFieldLayout();

  std::map<TGUID, std::unique_ptr<TMimsBase>> FRows;
};

// Registers THL7RDTRow as the class of RDT with the translator's class registry.
void RegisterHL7TableRows();

}  // namespace kx
