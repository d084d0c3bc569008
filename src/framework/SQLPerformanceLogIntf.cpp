#include "framework/SQLPerformanceLogIntf.h"

#include <mutex>

#include "core/object/CreationLock.h"
#include "framework/FrameworkRegistry.h"

namespace kx {

namespace {

struct TSQLPerformanceLogState {
  TkxCreationLock CreationLock;
  std::mutex FieldLock;
  ISQLPerformanceLogPtr Instance;
};

TSQLPerformanceLogState& SQLPerformanceLogState() {
  static TSQLPerformanceLogState state;
  return state;
}

}  // namespace

ISQLPerformanceLogPtr GetSQLPerformanceLog() {
  TSQLPerformanceLogState& state = SQLPerformanceLogState();
  return KeptService(state.FieldLock, state.Instance, state.CreationLock, [] {
    auto created = RegistrarGet<ISQLPerformanceLog>("ANY", false);
    if (!created) throw Exception("Nothing to implement ISQLPerformanceLog with");
    return created;
  });
}

void ReleaseSQLPerformanceLog() {
  ISQLPerformanceLogPtr released;
  TSQLPerformanceLogState& state = SQLPerformanceLogState();
  std::lock_guard guard(state.FieldLock);
  released = std::move(state.Instance);
}

}  // namespace kx
