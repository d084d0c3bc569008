#include "db/DataManagerRegistry.h"

#include <mutex>

#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TRegistry {
  std::mutex Lock;
  std::vector<TDataManagerClass> Rows = DataManagerCatalogue();
};

TRegistry& Registry() {
  static TRegistry registry;
  return registry;
}

}  // namespace

std::vector<TDataManagerClass> DataManagerCatalogue() {
  std::vector<TDataManagerClass> rows;
#define KX_DATA_MANAGER(Class, Name, MinVersion, FixedVersion) \
  rows.push_back({Name, TGUID{}, {}, nullptr, TDataManagerGate{MinVersion, FixedVersion}});
#include "db/DataManagers.def"
  return rows;
}

void MergeDataManagerClasses(std::vector<TDataManagerClass>& table,
                             const std::vector<TDataManagerClass>& rows) {
  for (const TDataManagerClass& row : rows) {
    const std::string name = UpperCase(row.Datatype);
    bool filled = false;
    for (TDataManagerClass& existing : table) {
      if (UpperCase(existing.Datatype) != name) continue;
      if (row.Create) existing.Create = row.Create;
      if (!row.QueryIID.IsEmpty()) existing.QueryIID = row.QueryIID;
      if (!row.Tables.empty()) existing.Tables = row.Tables;
      if (row.Gate) existing.Gate = row.Gate;
      filled = true;
    }
    if (!filled) table.push_back(row);
  }
}

void RegisterDataManagerClasses(const std::vector<TDataManagerClass>& rows) {
  TRegistry& registry = Registry();
  const std::lock_guard<std::mutex> guard(registry.Lock);
  MergeDataManagerClasses(registry.Rows, rows);
}

std::vector<TDataManagerClass> DataManagerClasses() {
  TRegistry& registry = Registry();
  const std::lock_guard<std::mutex> guard(registry.Lock);
  return registry.Rows;
}

}  // namespace kx
