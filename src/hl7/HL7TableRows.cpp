#include "hl7/HL7TableRows.h"

#include <mutex>
#include <shared_mutex>
#include <utility>
#include <vector>

#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7Raise.h"

namespace kx {

namespace {

struct TRowFactories {
  std::shared_mutex Lock;
  std::map<TGUID, TMimsRowFactory> Factories;
};

TRowFactories& RowFactories() {
  static TRowFactories factories;
  return factories;
}

TMimsRowFactory FindRowFactory(const TGUID& IID) {
  TRowFactories& registry = RowFactories();
  std::shared_lock lock(registry.Lock);
  const auto found = registry.Factories.find(IID);
  return found == registry.Factories.end() ? TMimsRowFactory() : found->second;
}

}  // namespace

void THL7RDTRow::RegisterRowFactory(const TGUID& IID, TMimsRowFactory Factory) {
  TRowFactories& registry = RowFactories();
  std::unique_lock lock(registry.Lock);
  if (Factory)
    registry.Factories[IID] = std::move(Factory);
  else
    registry.Factories.erase(IID);
}

bool THL7RDTRow::RepetitionLayout() {
  SetRepeat(0);
  SetField(1);
  return GetCount() > FieldCount();
}

int32_t THL7RDTRow::GetColumnCount() {
  SetRepeat(0);
  SetField(1);
  const int32_t repetitions = GetCount();
  const int32_t fields = FieldCount();
  if (repetitions > fields) return repetitions;
  // A segment without fields still reports its one empty field.
  return fields == 1 && repetitions == 0 ? 0 : fields;
}

std::string THL7RDTRow::GetColumn(int32_t Index) {
  if (RepetitionLayout()) {
    SetRepeat(Index + 1);
    SetField(1);
  } else {
    SetRepeat(0);
    SetField(Index + 1);
  }
  THL7WordWrapScope unwrapped(*HL7Message(), false);
  return GetValue(0, 0);
}

void THL7RDTRow::ConvertToFieldLayout() {
  const int32_t count = GetColumnCount();
  std::vector<std::string> columns;
  columns.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) columns.push_back(GetColumn(i));
  SetSegmentString("RDT");
  for (int32_t i = 0; i < count; ++i) {
    SetRepeat(0);
    SetField(i + 1);
    SetValue(columns[static_cast<size_t>(i)], 0, 0);
  }
}

void THL7RDTRow::SetColumn(int32_t Index, const std::string& Value) {
  if (RepetitionLayout()) ConvertToFieldLayout();
  SetRepeat(0);
  SetField(Index + 1);
  SetValue(Value, 0, 0);
}

void THL7RDTRow::HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) {
  if (!Source) return;
  const IRDTPtr source = Supports<IRDT>(Source);
  if (!source) HL7RaiseError<Exception>(this, "No IRDT interface");
  HL7AssignRDT(source, std::shared_ptr<IRDT>(shared_from_this(), this), FieldByField, Version);
}

IInterfacePtr THL7RDTRow::QueryInterface(const TGUID& iid) {
  if (IInterfacePtr own = THL7RDT::QueryInterface(iid)) return own;
  auto found = FRows.find(iid);
  if (found == FRows.end()) {
    const TMimsRowFactory factory = FindRowFactory(iid);
    if (!factory) return nullptr;
    found = FRows.emplace(iid, factory(*this)).first;
  }
  IInterface* row = found->second.get();
  return IInterfacePtr(shared_from_this(), row);
}

void RegisterHL7TableRows() {
  RegisterHL7SegmentClass<THL7RDTRow>("RDT");
}

}  // namespace kx
