// Registration of the standard model packages of the GELLO models with the
// class registry, counted: the first RegisterStandardModels registers every
// package, later calls only count; each UnregisterStandardModels undoes one
// count and the last one unregisters the packages.
//
// The model libraries add their packages with AddStandardModelPackage (before
// the framework starts).
//
// Thread safety: the count and the package list are guarded by one lock;
// registration procedures run under it.
#pragma once

#include <functional>
#include <string>

namespace kx {

struct TStandardModelPackage {
  std::string Name;
  std::function<void()> Register;
  std::function<void()> Unregister;
};

void AddStandardModelPackage(TStandardModelPackage package);
// Takes back every package of that name (a model library that goes, a test
// that added its own); its Unregister does not run.
void RemoveStandardModelPackage(const std::string& name);
void RegisterStandardModels();
// Without a registration: the message "application has called
// UnregisterStandardModels too many times." (caption "Unregister Standard
// Models") through the prompt.
void UnregisterStandardModels();
int StandardModelsRegistrationCount();

}  // namespace kx
