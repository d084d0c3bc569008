#include "decisionsupport/StandardModels.h"

#include <mutex>
#include <vector>

#include "framework/PromptIntf.h"

namespace kx {

namespace {

struct TStandardModelsState {
  std::mutex Lock;
  int Count = 0;
  std::vector<TStandardModelPackage> Packages;
};

TStandardModelsState& StandardModelsState() {
  static TStandardModelsState state;
  return state;
}

}  // namespace

void AddStandardModelPackage(TStandardModelPackage package) {
  std::lock_guard guard(StandardModelsState().Lock);
  StandardModelsState().Packages.push_back(std::move(package));
}

void RemoveStandardModelPackage(const std::string& name) {
  std::lock_guard guard(StandardModelsState().Lock);
  std::erase_if(StandardModelsState().Packages,
                [&](const TStandardModelPackage& package) { return package.Name == name; });
}

void RegisterStandardModels() {
  TStandardModelsState& state = StandardModelsState();
  std::lock_guard guard(state.Lock);
  if (state.Count++ > 0) return;
  for (const TStandardModelPackage& package : state.Packages)
    if (package.Register) package.Register();
}

void UnregisterStandardModels() {
  TStandardModelsState& state = StandardModelsState();
  {
    std::lock_guard guard(state.Lock);
    if (state.Count > 0) {
      if (--state.Count == 0)
        for (auto it = state.Packages.rbegin(); it != state.Packages.rend(); ++it)
          if (it->Unregister) it->Unregister();
      return;
    }
  }
  GetPrompt()->ShowMessage(
      "Unregister Standard Models: application has called UnregisterStandardModels too many "
      "times.");
}

int StandardModelsRegistrationCount() {
  std::lock_guard guard(StandardModelsState().Lock);
  return StandardModelsState().Count;
}

}  // namespace kx
