#include "core/object/ObserverPattern.h"

#include <algorithm>

namespace kx {

void TkxObservers::AddObserver(const TkxNotifyMethod& handler) {
  std::lock_guard guard(FLock);
  FMethods.push_back(handler);
}

void TkxObservers::AddProcedure(TkxObserverProcedure proc) {
  std::lock_guard guard(FLock);
  FProcedures.push_back(proc);
}

void TkxObservers::RemoveObserver(const TkxNotifyMethod& handler) {
  std::lock_guard guard(FLock);
  auto it = std::find(FMethods.begin(), FMethods.end(), handler);
  if (it != FMethods.end()) FMethods.erase(it);
}

void TkxObservers::RemoveProcedure(TkxObserverProcedure proc) {
  std::lock_guard guard(FLock);
  auto it = std::find(FProcedures.begin(), FProcedures.end(), proc);
  if (it != FProcedures.end()) FProcedures.erase(it);
}

void TkxObservers::NotifyObservers() {
  std::lock_guard guard(FLock);
  const std::vector<TkxNotifyMethod> methods = FMethods;
  const std::vector<TkxObserverProcedure> procedures = FProcedures;
  for (const TkxNotifyMethod& method : methods) method(this);
  for (TkxObserverProcedure proc : procedures)
    if (proc) proc();
}

}  // namespace kx
