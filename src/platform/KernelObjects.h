// Waitable kernel objects: events, semaphores and mutexes that can be waited on
// singly or in groups of up to 64, with time-outs, created unnamed or by name.
//
// This is the operating-system layer beneath the core library's synchronisation
// classes. Wait results, error codes and time-outs keep the numbering the system
// expects (0..63 signalled index, 128+ abandoned mutex, 258 time-out, all bits set
// for a failed wait; 183 "already exists").
//
// Thread safety: every object may be used from any thread. All object state lives
// under one process-wide lock, so a wait for all of several objects sees and takes
// them atomically; waiters sleep on a condition of their own and are woken only by
// the objects they wait for.
//
// Names: a named object is shared by every creator or opener of that name in the
// process. A named mutex also holds an advisory lock on a per-user lock file while
// it is owned, so that holders in separate processes exclude one another; a
// process that dies releases it (its waiters in other processes see the mutex free,
// not abandoned). Named events and semaphores are shared within the process only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kx {

constexpr uint32_t INFINITE = 0xFFFFFFFFu;
constexpr uint32_t WAIT_OBJECT_0 = 0;
constexpr uint32_t WAIT_ABANDONED_0 = 128;
constexpr uint32_t WAIT_TIMEOUT = 258;
constexpr uint32_t WAIT_FAILED = 0xFFFFFFFFu;
constexpr uint32_t MAXIMUM_WAIT_OBJECTS = 64;

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
constexpr uint32_t ERROR_INVALID_HANDLE = 6;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_ALREADY_EXISTS = 183;
constexpr uint32_t ERROR_NOT_OWNER = 288;
constexpr uint32_t ERROR_TOO_MANY_POSTS = 298;

class TKernelObject;
// An owned reference to a kernel object; empty stands for the invalid handle.
// The object lives while any handle to it exists.
using THandle = std::shared_ptr<TKernelObject>;

// The calling thread's last error code, set by every function below.
uint32_t GetLastError();
void SetLastError(uint32_t code);

// Events. An auto-reset event lets one waiter through per SetEvent.
THandle CreateEventObject(bool manualReset, bool initialState, const std::string& name = {});
THandle OpenEventObject(const std::string& name);
bool SetEventObject(const THandle& event);
bool ResetEventObject(const THandle& event);

// Semaphores with a count between 0 and maximum.
THandle CreateSemaphoreObject(int32_t initialCount, int32_t maximumCount,
                              const std::string& name = {});
THandle OpenSemaphoreObject(const std::string& name);
// Adds releaseCount to the count; fails (ERROR_TOO_MANY_POSTS, count unchanged)
// when that would pass the maximum. previousCount is written only on success.
bool ReleaseSemaphoreObject(const THandle& semaphore, int32_t releaseCount,
                            int32_t* previousCount = nullptr);

// Mutexes: owned by one thread, re-entrant for the owner. A mutex whose owner
// thread ends while holding it is abandoned: the next wait that takes it reports
// WAIT_ABANDONED_0 + index.
THandle CreateMutexObject(bool initialOwner, const std::string& name = {});
THandle OpenMutexObject(const std::string& name);
bool ReleaseMutexObject(const THandle& mutex);

// Waits; timeOut in milliseconds, INFINITE for none. Results: WAIT_OBJECT_0 + index
// of the first signalled object (waitAll: WAIT_OBJECT_0), WAIT_ABANDONED_0 + index,
// WAIT_TIMEOUT, or WAIT_FAILED with the last error set (invalid handle, bad count,
// the same object twice in a wait for all).
uint32_t WaitForSingleObject(const THandle& object, uint32_t timeOut);
uint32_t WaitForMultipleObjects(uint32_t count, const THandle* objects, bool waitAll,
                                uint32_t timeOut);

// Threads blocked in a wait on the object at this moment (0 for the invalid
// handle). A thread counts from the moment it must sleep until its wait ends, so
// a caller can see that another thread is really waiting, not about to.
uint32_t WaitingThreadCount(const THandle& object);

// Identifier of the calling thread as the system reports it (the kernel thread id).
uint32_t GetCurrentThreadId();
uint32_t GetCurrentProcessId();

}  // namespace kx
