// The base of the system's long-running background threads (TkxThread) and the
// framework's thread manager: the list of running tasks, a history of the last
// 20 finished ones, the number of active tasks as status text, the thread
// status report as an HL7 tabular response, and the wait for all tasks at
// program end.
//
// Thread safety: the active list, the history and the shutting-down flag are
// guarded by the manager's lock; the count is published after the lock is
// released. Tasks register and report from their own threads; the wait at
// program end runs on the main thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "core/threading/SyncObjs.h"
#include "framework/ThreadManagerIntf.h"
#include "platform/DateTime.h"
#include "platform/Thread.h"

namespace kx {

class ITabularResponse;

// A background task: registers with the thread manager, runs DoExecute, logs
// start, end and failure, and reports the outcome. A failing DoExecute never
// escapes the thread.
class TkxThread : public TThread {
 public:
  bool Succeeded() const { return FSucceeded; }
  const std::string& ErrorText() const { return FErrorText; }
  const std::string& TaskName() const { return FTaskName; }
  void SetTaskName(const std::string& value) { FTaskName = value; }
  const std::string& ResultText() const { return FResultText; }
  void SetResultText(const std::string& value) { FResultText = value; }

 protected:
  void Execute() override;
  // The task's work.
  virtual void DoExecute() = 0;

 private:
  bool FSucceeded = false;
  std::string FErrorText;
  std::string FTaskName;
  std::string FResultText;
};

// The message lines of an exception as one comma-separated line.
std::string CommaJoinedLines(const std::string& text);

class IThreadInfo : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{FC9859D3-3016-4D32-9572-CAE7407E2AC0}");
};

// Status values set here: 0 running, 2 succeeded, 3 failed.
class TThreadInfo : public TkxInterfacedObject, public IThreadInfo {
 public:
  // Assertion failure without a thread.
  TThreadInfo(TThread* thread, std::string taskName);
  std::string Info;
  uint8_t Status = 0;
  TThread* Thread;
  THandle Handle;
  std::string TaskName;
  std::string ThreadIdText;
  TDateTime StartTime = 0;
  TDateTime EndTime = 0;
  // Whole seconds from start to end, or to now while running.
  int64_t ExecutionTime() const;
};

class TThreadmanager : public TkxInterfacedObject, public IThreadManager {
 public:
  // The waits at program end (milliseconds).
  explicit TThreadmanager(uint32_t firstWait = 120000, uint32_t secondWait = 120000);

  int32_t Count() override;
  void TerminateAll() override;
  // True at once when no task is active; otherwise waits for the shutdown
  // event; when it does not come, closes the client connections, terminates
  // every task and waits once more. False when tasks still run then.
  bool WaitForThreads() override;
  // Raises EAbort (the silent exception) while the manager shuts down.
  void AddThread(TThread* thread, const std::string& taskName) override;
  void ThreadDone(TThread* thread, bool succeeded, const std::string& text) override;
  void SetThreadStatus(TThread* thread, const std::string& info, uint8_t status) override;
  std::string StatusReport() override;
  // message: an ITabularResponse begun by the caller.
  void StatusToMessage(const IInterfacePtr& message) override;
  bool Shutdown() override;
  void ResetShutdown() override;

  // Finished tasks, the newest last (at most 20).
  std::vector<std::shared_ptr<TThreadInfo>> History();

 private:
  void PublishCount(int32_t count);
  void AddRows(ITabularResponse& response);
  std::shared_ptr<TThreadInfo> Find(TThread* thread);

  TMclCriticalSection FLock;
  std::vector<std::shared_ptr<TThreadInfo>> FActive;
  TMclEvent FShutdownEvent;
  std::deque<std::shared_ptr<TThreadInfo>> FHistory;
  bool FShuttingDown = false;
  uint32_t FFirstWait;
  uint32_t FSecondWait;
};

// Registers TThreadmanager as "IThreadManager" under "ANY", by its own class name (class
// names compare without regard to case, so "TThreadManager" names the same entry).
void RegisterThreadManager();

}  // namespace kx
