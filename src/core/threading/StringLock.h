// One lock per name for the whole process: a thread locks a resource by a
// string (a file path, an upper-cased file name), other threads that ask for the
// same name wait until it is free, and the owning thread may lock it again.
// Names compare without regard to case. Built on the condition monitor: each
// waiter waits for its own condition (the name is free, or the monitor is shut
// down); waiters for names are served in arrival order.
//
// Thread safety: one monitor guards every name; the resource list is touched
// only inside it. Unlock must come from the owning thread.
#pragma once

#include <memory>
#include <string>

#include "core/threading/ConditionMonitor.h"
#include "platform/StringList.h"

namespace kx {

class EStringMonitor : public Exception {
  using Exception::Exception;
};
class EStringMonitor_Shutdown : public EStringMonitor {
  using EStringMonitor::EStringMonitor;
};
class EStringMonitor_StringResourceDoesNotExist : public EStringMonitor {
  using EStringMonitor::EStringMonitor;
};
class EStringMonitor_RemoveResourceFromWrongThread : public EStringMonitor {
  using EStringMonitor::EStringMonitor;
};

class IResourceLock : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1B132D11-0B2B-47D0-A81C-209B5201A4CB}");
  // The name stays locked while the caller holds the answer.
  [[nodiscard]] virtual IInterfacePtr LockResource(const std::string& name) = 0;
  // The locked names.
  virtual void GetLockedResources(TStrings& lines) = 0;
  virtual void Lock(const std::string& name) = 0;
  virtual void Shutdown() = 0;
  virtual void Unlock(const std::string& name) = 0;
};
using IResourceLockPtr = std::shared_ptr<IResourceLock>;

class TStringResource : public TObject {
 public:
  TStringResource(std::string name, uint32_t owner) : Name(std::move(name)), Owner(owner) {}
  std::string Name;
  uint32_t Owner;
  int32_t LockCount = 1;
};

class TkxStringMonitor : public TMclConditionMonitor, public IResourceLock {
 public:
  TkxStringMonitor();
  // Shuts down, then frees every resource.
  ~TkxStringMonitor() override;

  IInterfacePtr LockResource(const std::string& name) override;
  void GetLockedResources(TStrings& lines) override;
  // Raises EStringMonitor_Shutdown "Resource not locked, shutting down." when
  // shut down, also when the shutdown ends the wait.
  void Lock(const std::string& name) override;
  // Wakes every waiter, each of which raises EStringMonitor_Shutdown.
  void Shutdown() override;
  void Unlock(const std::string& name) override;

  // Read inside the monitor by the conditions.
  bool IsShutDown() const { return FShutDown; }
  bool IsLocked(const std::string& name) const;

 private:
  TStringResource* Find(const std::string& name) const;

  bool FShutDown = false;
  TStringList FResources;  // sorted, no duplicates; each name carries its TStringResource
};

class TCondition_StringLockisClearOrShutdown : public TMclCondition {
 public:
  TCondition_StringLockisClearOrShutdown(const TkxStringMonitor& monitor, std::string name)
      : FMonitor(monitor), FName(std::move(name)) {}
  bool Condition() override { return FMonitor.IsShutDown() || !FMonitor.IsLocked(FName); }

 private:
  const TkxStringMonitor& FMonitor;
  std::string FName;
};

// Locks the name when made; unlocks it when its last reference goes.
class TAutoResourceLock : public IInterface {
 public:
  TAutoResourceLock(IResourceLockPtr lock, std::string name);
  ~TAutoResourceLock() override;
  TAutoResourceLock(const TAutoResourceLock&) = delete;
  TAutoResourceLock& operator=(const TAutoResourceLock&) = delete;

 private:
  IResourceLockPtr FLock;
  std::string FName;
};

// The process-wide monitor, created on first use.
IResourceLockPtr GetResourceLock();

}  // namespace kx
