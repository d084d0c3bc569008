#include "platform/KernelObjects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "platform/AsciiChars.h"
#include "platform/FileHandle.h"

namespace kx {

namespace kernel_detail {

using TClock = std::chrono::steady_clock;

constexpr uint32_t ERROR_ACCESS_DENIED = 5;
// How often a wait that involves a mutex shared with other processes looks again
// at the lock file: the other process cannot wake this one.
constexpr auto kCrossProcessPoll = std::chrono::milliseconds(5);

struct TWaiter {
  std::condition_variable Wake;
};

// Never destroyed: kernel objects held by other statics may still be released
// (and lock and unname themselves) during the program's exit.
template <class T>
T& Immortal() {
  alignas(T) static unsigned char storage[sizeof(T)];
  static T* const object = ::new (static_cast<void*>(storage)) T();
  return *object;
}

// The one lock under which every object's state changes.
std::mutex& KernelLock() {
  return Immortal<std::mutex>();
}

thread_local uint32_t tLastError = 0;

// Advisory lock file of a named mutex; closed with the mutex.
class TLockFile {
 public:
  explicit TLockFile(int fd) : FFd(fd) {}
  bool TryLock() { return flock(FFd.Get(), LOCK_EX | LOCK_NB) == 0; }
  void Unlock() { flock(FFd.Get(), LOCK_UN); }

 private:
  TFileHandle FFd;
};

}  // namespace kernel_detail

enum class TKernelKind { Event, Semaphore, Mutex };

class TKernelObject : public std::enable_shared_from_this<TKernelObject> {
 public:
  TKernelObject(TKernelKind kind, std::string name) : Kind(kind), Name(std::move(name)) {}
  ~TKernelObject();
  TKernelObject(const TKernelObject&) = delete;
  TKernelObject& operator=(const TKernelObject&) = delete;

  const TKernelKind Kind;
  const std::string Name;
  // Event
  bool ManualReset = false;
  bool Signalled = false;
  // Semaphore
  int32_t Count = 0;
  int32_t Maximum = 0;
  // Mutex
  uint32_t Owner = 0;
  uint32_t Recursion = 0;
  bool Abandoned = false;
  std::unique_ptr<kernel_detail::TLockFile> LockFile;
  // Threads currently waiting on this object (guarded by the kernel lock).
  std::vector<kernel_detail::TWaiter*> Waiters;

  void WakeWaiters() {
    for (auto* waiter : Waiters) waiter->Wake.notify_one();
  }
};

namespace kernel_detail {

std::map<std::string, std::weak_ptr<TKernelObject>>& NameTable() {
  return Immortal<std::map<std::string, std::weak_ptr<TKernelObject>>>();
}

uint32_t CurrentThreadId() {
  thread_local const uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
  return id;
}

// Mutexes the calling thread owns, so that they are abandoned when it ends.
struct TOwnedMutexes {
  std::vector<std::weak_ptr<TKernelObject>> Mutexes;
  ~TOwnedMutexes() {
    const uint32_t self = CurrentThreadId();
    for (auto& weak : Mutexes) {
      auto mutex = weak.lock();  // taken outside the kernel lock: the last drop may destroy it
      if (!mutex) continue;
      {
        std::lock_guard guard(KernelLock());
        if (mutex->Owner == self) {
          mutex->Owner = 0;
          mutex->Recursion = 0;
          mutex->Abandoned = true;
          if (mutex->LockFile) mutex->LockFile->Unlock();
          mutex->WakeWaiters();
        }
      }
    }
  }
};

TOwnedMutexes& OwnedMutexes() {
  thread_local TOwnedMutexes owned;
  return owned;
}

void ForgetOwnedMutex(TKernelObject* mutex) {
  auto& list = OwnedMutexes().Mutexes;
  for (auto it = list.begin(); it != list.end(); ++it) {
    auto held = it->lock();
    if (!held || held.get() == mutex) {
      list.erase(it);
      return;
    }
  }
}

// Per-user folder for the lock files of named mutexes, private to the user.
std::optional<std::string> LockFolder() {
  const uid_t uid = getuid();
  std::string base;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    struct stat st {};
    if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == uid) base = runtime;
  }
  if (base.empty()) base = "/tmp";
  const std::string folder = base + "/kestrin-locks-" + std::to_string(uid);
  mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid ||
      (st.st_mode & 077) != 0)
    return std::nullopt;
  return folder;
}

// A file name that stands for the object name: safe characters kept, others escaped;
// long names are cut and completed with a hash of the whole name.
std::string LockFileName(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += UpperHexDigits[c >> 4];
      out += UpperHexDigits[c & 15];
    }
  }
  if (out.size() > 180) {
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
    out.resize(160);
    out += '~';
    for (int shift = 60; shift >= 0; shift -= 4) out += UpperHexDigits[(hash >> shift) & 15];
  }
  return out + ".lock";
}

std::unique_ptr<TLockFile> OpenLockFile(const std::string& name) {
  auto folder = LockFolder();
  if (!folder) return nullptr;
  const std::string path = *folder + "/" + LockFileName(name);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  return std::make_unique<TLockFile>(fd);
}

// Looks a name up; the caller holds the kernel lock.
std::shared_ptr<TKernelObject> FindNamed(const std::string& name) {
  auto& table = NameTable();
  auto it = table.find(name);
  if (it == table.end()) return nullptr;
  return it->second.lock();
}

THandle CreateObject(TKernelKind kind, const std::string& name, const auto& initialise) {
  std::shared_ptr<TKernelObject> existing;
  {
    std::lock_guard guard(KernelLock());
    if (!name.empty()) existing = FindNamed(name);
    if (!existing) {
      auto object = std::make_shared<TKernelObject>(kind, name);
      initialise(*object);
      if (!name.empty()) NameTable()[name] = object;
      tLastError = ERROR_SUCCESS;
      return object;
    }
  }
  if (existing->Kind != kind) {
    tLastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  tLastError = ERROR_ALREADY_EXISTS;
  return existing;
}

THandle OpenObject(TKernelKind kind, const std::string& name) {
  std::shared_ptr<TKernelObject> existing;
  {
    std::lock_guard guard(KernelLock());
    existing = name.empty() ? nullptr : FindNamed(name);
  }
  if (!existing) {
    tLastError = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  if (existing->Kind != kind) {
    tLastError = ERROR_INVALID_HANDLE;
    return nullptr;
  }
  tLastError = ERROR_SUCCESS;
  return existing;
}

bool CheckKind(const THandle& object, TKernelKind kind) {
  if (object && object->Kind == kind) return true;
  tLastError = ERROR_INVALID_HANDLE;
  return false;
}

// Whether the calling thread could take the object now; the kernel lock is held.
// A mutex shared with other processes is only known to be free once its lock file
// is held, so that test takes the file lock (released again by ReleaseFileLock).
bool Available(TKernelObject& object, uint32_t self, bool& tookFileLock) {
  tookFileLock = false;
  switch (object.Kind) {
    case TKernelKind::Event:
      return object.Signalled;
    case TKernelKind::Semaphore:
      return object.Count > 0;
    case TKernelKind::Mutex:
      if (object.Owner == self) return true;
      if (object.Owner != 0) return false;
      if (!object.LockFile) return true;
      tookFileLock = object.LockFile->TryLock();
      return tookFileLock;
  }
  return false;
}

// Takes the object; returns true when it was an abandoned mutex.
bool Take(TKernelObject& object, uint32_t self) {
  switch (object.Kind) {
    case TKernelKind::Event:
      if (!object.ManualReset) object.Signalled = false;
      return false;
    case TKernelKind::Semaphore:
      --object.Count;
      return false;
    case TKernelKind::Mutex: {
      if (object.Owner != self) {
        object.Owner = self;
        object.Recursion = 0;
        OwnedMutexes().Mutexes.push_back(object.weak_from_this());
      }
      ++object.Recursion;
      const bool abandoned = object.Abandoned;
      object.Abandoned = false;
      return abandoned;
    }
  }
  return false;
}

std::optional<uint32_t> TryTake(TKernelObject* const* objects, uint32_t count, bool waitAll,
                                uint32_t self) {
  if (!waitAll) {
    for (uint32_t i = 0; i < count; ++i) {
      bool tookFileLock = false;
      if (Available(*objects[i], self, tookFileLock)) {
        return Take(*objects[i], self) ? WAIT_ABANDONED_0 + i : WAIT_OBJECT_0 + i;
      }
    }
    return std::nullopt;
  }
  std::vector<TKernelObject*> fileLocked;
  bool all = true;
  for (uint32_t i = 0; i < count && all; ++i) {
    bool tookFileLock = false;
    all = Available(*objects[i], self, tookFileLock);
    if (tookFileLock) fileLocked.push_back(objects[i]);
  }
  if (!all) {
    for (auto* object : fileLocked) object->LockFile->Unlock();
    return std::nullopt;
  }
  std::optional<uint32_t> abandonedIndex;
  for (uint32_t i = 0; i < count; ++i) {
    if (Take(*objects[i], self) && !abandonedIndex) abandonedIndex = i;
  }
  return abandonedIndex ? WAIT_ABANDONED_0 + *abandonedIndex : WAIT_OBJECT_0;
}

}  // namespace kernel_detail

using namespace kernel_detail;

TKernelObject::~TKernelObject() {
  if (Name.empty()) return;
  std::lock_guard guard(KernelLock());
  auto& table = NameTable();
  auto it = table.find(Name);
  // A new object of the same name may already have taken the entry.
  if (it != table.end() && it->second.expired()) table.erase(it);
}

uint32_t GetLastError() {
  return tLastError;
}
void SetLastError(uint32_t code) {
  tLastError = code;
}

THandle CreateEventObject(bool manualReset, bool initialState, const std::string& name) {
  return CreateObject(TKernelKind::Event, name, [&](TKernelObject& event) {
    event.ManualReset = manualReset;
    event.Signalled = initialState;
  });
}

THandle OpenEventObject(const std::string& name) {
  return OpenObject(TKernelKind::Event, name);
}

bool SetEventObject(const THandle& event) {
  if (!CheckKind(event, TKernelKind::Event)) return false;
  std::lock_guard guard(KernelLock());
  event->Signalled = true;
  event->WakeWaiters();
  tLastError = ERROR_SUCCESS;
  return true;
}

bool ResetEventObject(const THandle& event) {
  if (!CheckKind(event, TKernelKind::Event)) return false;
  std::lock_guard guard(KernelLock());
  event->Signalled = false;
  tLastError = ERROR_SUCCESS;
  return true;
}

THandle CreateSemaphoreObject(int32_t initialCount, int32_t maximumCount, const std::string& name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    tLastError = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  return CreateObject(TKernelKind::Semaphore, name, [&](TKernelObject& semaphore) {
    semaphore.Count = initialCount;
    semaphore.Maximum = maximumCount;
  });
}

THandle OpenSemaphoreObject(const std::string& name) {
  return OpenObject(TKernelKind::Semaphore, name);
}

bool ReleaseSemaphoreObject(const THandle& semaphore, int32_t releaseCount,
                            int32_t* previousCount) {
  if (!CheckKind(semaphore, TKernelKind::Semaphore)) return false;
  if (releaseCount <= 0) {
    tLastError = ERROR_INVALID_PARAMETER;
    return false;
  }
  std::lock_guard guard(KernelLock());
  if (releaseCount > semaphore->Maximum - semaphore->Count) {
    tLastError = ERROR_TOO_MANY_POSTS;
    return false;
  }
  if (previousCount) *previousCount = semaphore->Count;
  semaphore->Count += releaseCount;
  semaphore->WakeWaiters();
  tLastError = ERROR_SUCCESS;
  return true;
}

THandle CreateMutexObject(bool initialOwner, const std::string& name) {
  std::unique_ptr<TLockFile> lockFile;
  if (!name.empty()) {
    lockFile = OpenLockFile(name);
    if (!lockFile) {
      tLastError = ERROR_ACCESS_DENIED;
      return nullptr;
    }
  }
  THandle mutex = CreateObject(TKernelKind::Mutex, name, [&](TKernelObject& object) {
    object.LockFile = std::move(lockFile);
  });
  // Ownership is taken like a wait, so that a named mutex held elsewhere is
  // waited for rather than shared.
  if (mutex && initialOwner) {
    const uint32_t error = tLastError;
    WaitForSingleObject(mutex, INFINITE);
    tLastError = error;
  }
  return mutex;
}

THandle OpenMutexObject(const std::string& name) {
  return OpenObject(TKernelKind::Mutex, name);
}

bool ReleaseMutexObject(const THandle& mutex) {
  if (!CheckKind(mutex, TKernelKind::Mutex)) return false;
  const uint32_t self = CurrentThreadId();
  bool released = false;
  {
    std::lock_guard guard(KernelLock());
    if (mutex->Owner != self) {
      tLastError = ERROR_NOT_OWNER;
      return false;
    }
    if (--mutex->Recursion == 0) {
      mutex->Owner = 0;
      if (mutex->LockFile) mutex->LockFile->Unlock();
      mutex->WakeWaiters();
      released = true;
    }
  }
  if (released) ForgetOwnedMutex(mutex.get());
  tLastError = ERROR_SUCCESS;
  return true;
}

uint32_t WaitForSingleObject(const THandle& object, uint32_t timeOut) {
  return WaitForMultipleObjects(1, &object, false, timeOut);
}

uint32_t WaitForMultipleObjects(uint32_t count, const THandle* handles, bool waitAll,
                                uint32_t timeOut) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    tLastError = ERROR_INVALID_PARAMETER;
    return WAIT_FAILED;
  }
  TKernelObject* objects[MAXIMUM_WAIT_OBJECTS];
  bool crossProcess = false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!handles[i]) {
      tLastError = ERROR_INVALID_HANDLE;
      return WAIT_FAILED;
    }
    objects[i] = handles[i].get();
    crossProcess = crossProcess || objects[i]->LockFile != nullptr;
    if (waitAll && std::find(objects, objects + i, objects[i]) != objects + i) {
      tLastError = ERROR_INVALID_PARAMETER;
      return WAIT_FAILED;
    }
  }
  const uint32_t self = CurrentThreadId();
  const bool infinite = timeOut == INFINITE;
  const auto deadline = TClock::now() + std::chrono::milliseconds(infinite ? 0 : timeOut);

  std::unique_lock lock(KernelLock());
  TWaiter waiter;
  bool registered = false;
  auto unregister = [&] {
    if (!registered) return;
    for (uint32_t i = 0; i < count; ++i) {
      auto& waiters = objects[i]->Waiters;
      waiters.erase(std::remove(waiters.begin(), waiters.end(), &waiter), waiters.end());
    }
  };
  for (;;) {
    if (auto result = TryTake(objects, count, waitAll, self)) {
      unregister();
      tLastError = ERROR_SUCCESS;
      return *result;
    }
    const auto now = TClock::now();
    if (!infinite && now >= deadline) {
      unregister();
      tLastError = ERROR_SUCCESS;
      return WAIT_TIMEOUT;
    }
    if (!registered) {
      for (uint32_t i = 0; i < count; ++i) objects[i]->Waiters.push_back(&waiter);
      registered = true;
    }
    if (crossProcess) {
      auto until = now + kCrossProcessPoll;
      if (!infinite) until = std::min(until, deadline);
      waiter.Wake.wait_until(lock, until);
    } else if (infinite) {
      waiter.Wake.wait(lock);
    } else {
      waiter.Wake.wait_until(lock, deadline);
    }
  }
}

uint32_t WaitingThreadCount(const THandle& object) {
  if (!object) return 0;
  std::lock_guard lock(KernelLock());
  return static_cast<uint32_t>(object->Waiters.size());
}

uint32_t GetCurrentThreadId() {
  return CurrentThreadId();
}
uint32_t GetCurrentProcessId() {
  return static_cast<uint32_t>(getpid());
}

}  // namespace kx
