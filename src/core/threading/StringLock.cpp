#include "core/threading/StringLock.h"

#include <mutex>

#include "platform/KernelObjects.h"

namespace kx {

TkxStringMonitor::TkxStringMonitor() {
  FResources.SetSorted(true);
  FResources.SetDuplicates(dupError);
}

TkxStringMonitor::~TkxStringMonitor() {
  Shutdown();
  FResources.Clear();
}

TStringResource* TkxStringMonitor::Find(const std::string& name) const {
  int index = 0;
  if (!FResources.Find(name, index)) return nullptr;
  return FResources.Objects(index).As<std::shared_ptr<TStringResource>>().get();
}

bool TkxStringMonitor::IsLocked(const std::string& name) const {
  return Find(name) != nullptr;
}

IInterfacePtr TkxStringMonitor::LockResource(const std::string& name) {
  return std::make_shared<TAutoResourceLock>(SharedThis<IResourceLock>(), name);
}

void TkxStringMonitor::GetLockedResources(TStrings& lines) {
  TMclMonitorGuard guard(*this);
  lines.Assign(FResources);
}

void TkxStringMonitor::Lock(const std::string& name) {
  TMclMonitorGuard guard(*this);
  if (FShutDown) throw EStringMonitor_Shutdown("Resource not locked, shutting down.");
  const uint32_t self = GetCurrentThreadId();
  TStringResource* resource = Find(name);
  if (resource && resource->Owner != self) {
    WaitFor(TkxInterfacedObject::Create<TCondition_StringLockisClearOrShutdown>(*this, name));
    if (FShutDown) throw EStringMonitor_Shutdown("Resource not locked, shutting down.");
    resource = Find(name);
  }
  if (!resource) {
    FResources.AddObject(name, std::make_shared<TStringResource>(name, self));
  } else if (resource->Owner == self) {
    ++resource->LockCount;
  } else {
    throw EStringMonitor(ClassName() + ": Invalid state");
  }
}

void TkxStringMonitor::Unlock(const std::string& name) {
  TMclMonitorGuard guard(*this);
  int index = 0;
  if (!FResources.Find(name, index))
    throw EStringMonitor_StringResourceDoesNotExist(
        "StringLock usage error: \"" + name +
        "\" attempt to unlock resource that has not been locked");
  TStringResource* resource =
      FResources.Objects(index).As<std::shared_ptr<TStringResource>>().get();
  if (resource->Owner != GetCurrentThreadId())
    throw EStringMonitor_RemoveResourceFromWrongThread(
        "StringLock usage error: Attempt to releasing resource \"" + name +
        "\" from another thread");
  if (--resource->LockCount == 0) FResources.Delete(index);
}

void TkxStringMonitor::Shutdown() {
  TMclMonitorGuard guard(*this);
  FShutDown = true;
}

TAutoResourceLock::TAutoResourceLock(IResourceLockPtr lock, std::string name)
    : FLock(std::move(lock)), FName(std::move(name)) {
  FLock->Lock(FName);
}

TAutoResourceLock::~TAutoResourceLock() {
  try {
    FLock->Unlock(FName);
  } catch (const std::exception&) {
    // A destructor cannot report; the name stays as the monitor left it.
  }
}

IResourceLockPtr GetResourceLock() {
  static const IResourceLockPtr monitor = TkxInterfacedObject::Create<TkxStringMonitor>();
  return monitor;
}

}  // namespace kx
