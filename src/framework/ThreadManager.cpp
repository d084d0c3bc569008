#include "framework/ThreadManager.h"

#include <algorithm>
#include <thread>

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/FrameworkRegistry.h"
#include "framework/LogIntf.h"
#include "framework/NeighbourServicesIntf.h"
#include "framework/StatusManagerIntf.h"
#include "platform/StringList.h"

namespace kx {

namespace {

constexpr const char* kThreadManagerUnit = "lib\\kxobj\\kxThread";
constexpr size_t kThreadHistorySize = 20;

IkxLogPtr ThreadManagerLog() {
  try {
    return GetFramework()->Log();
  } catch (const Exception&) {
    return nullptr;
  }
}

// HL7 TS to the second, without a time zone.
std::string ThreadReportTS(TDateTime value) {
  return FormatDateTime("yyyymmddhhnnss", value);
}

}  // namespace

std::string CommaJoinedLines(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  return lines.CommaText();
}

// ---------------------------------------------------------------------------
// TkxThread

void TkxThread::Execute() {
  FSucceeded = false;
  if (FTaskName.empty()) FTaskName = "Unspecified Background Process";
  IThreadManagerPtr manager = GetFramework()->ThreadManager();
  try {
    manager->AddThread(this, FTaskName);
  } catch (const EAbort&) {
    // The manager shuts down: the work does not run and nothing is reported.
    return;
  }
  struct TReport {
    TkxThread& Thread;
    IThreadManager& Manager;
    ~TReport() {
      try {
        if (Thread.FSucceeded) {
          Manager.ThreadDone(&Thread, true,
                             Thread.FResultText.empty() ? "Task successful" : Thread.FResultText);
        } else {
          Manager.ThreadDone(
              &Thread, false,
              Thread.FErrorText.empty() ? "Unspecified Thread Error" : Thread.FErrorText);
        }
      } catch (...) {
      }
    }
  } report{*this, *manager};
  IkxLogPtr log = ThreadManagerLog();
  if (log) log->Log(llDebug, "Starting Thread", ClassName());
  try {
    DoExecute();
    if (log) log->Log(llDebug, "TkxThread Execution Completed", ClassName());
    FSucceeded = true;
  } catch (const std::exception& e) {
    FErrorText = CommaJoinedLines(ExceptionMessage(e));
    if (log) {
      log->Log(llError, "Error in Thread", ClassName());
      log->SendException(&e, "TkxThread.Execute", true);
    }
  }
}

// ---------------------------------------------------------------------------
// TThreadInfo

TThreadInfo::TThreadInfo(TThread* thread, std::string taskName)
    : Thread(thread), TaskName(std::move(taskName)), StartTime(Now()) {
  Assert(thread != nullptr, "", kThreadManagerUnit, 524);
  Handle = thread->Handle();
  ThreadIdText = std::to_string(thread->ThreadID());
}

int64_t TThreadInfo::ExecutionTime() const {
  return SecondsBetween(Status == 0 ? Now() : EndTime, StartTime);
}

// ---------------------------------------------------------------------------
// TThreadmanager

TThreadmanager::TThreadmanager(uint32_t firstWait, uint32_t secondWait)
    : FShutdownEvent(false, true, "APPLICATION_SHUTDOWN"),
      FFirstWait(firstWait),
      FSecondWait(secondWait) {}

int32_t TThreadmanager::Count() {
  std::lock_guard guard(FLock.Section());
  return static_cast<int32_t>(FActive.size());
}

void TThreadmanager::TerminateAll() {
  // Under the lock: a listed task has not reported yet, so its thread object exists.
  std::lock_guard guard(FLock.Section());
  for (auto& info : FActive) info->Thread->Terminate();
}

std::shared_ptr<TThreadInfo> TThreadmanager::Find(TThread* thread) {
  for (auto& info : FActive)
    if (info->Thread == thread) return info;
  return nullptr;
}

void TThreadmanager::AddThread(TThread* thread, const std::string& taskName) {
  int32_t count = 0;
  {
    std::lock_guard guard(FLock.Section());
    if (FShuttingDown) throw EAbort("Operation aborted");
    auto info = TkxInterfacedObject::Create<TThreadInfo>(thread, taskName);
    FActive.push_back(std::move(info));
    count = static_cast<int32_t>(FActive.size());
  }
  PublishCount(count);
}

void TThreadmanager::ThreadDone(TThread* thread, bool succeeded, const std::string& text) {
  int32_t count = 0;
  bool wake = false;
  {
    std::lock_guard guard(FLock.Section());
    if (auto info = Find(thread)) {
      info->Status = succeeded ? 2 : 3;
      info->Info = text;
      info->EndTime = Now();
      FActive.erase(std::find(FActive.begin(), FActive.end(), info));
      FHistory.push_back(info);
      while (FHistory.size() > kThreadHistorySize) FHistory.pop_front();
    }
    count = static_cast<int32_t>(FActive.size());
    wake = count == 0 && FShuttingDown;
  }
  if (wake) FShutdownEvent.SetEvent();
  PublishCount(count);
}

void TThreadmanager::SetThreadStatus(TThread* thread, const std::string& info, uint8_t status) {
  std::lock_guard guard(FLock.Section());
  if (auto task = Find(thread)) {
    task->Info = info;
    task->Status = status;
    if (status == 2 || status == 3) task->EndTime = Now();
  }
}

void TThreadmanager::PublishCount(int32_t count) {
  const std::string text = count == 0   ? std::string("No Tasks Active")
                           : count == 1 ? std::string("1 Task Active")
                                        : std::to_string(count) + " Tasks Active";
  try {
    if (IStatusManagerPtr status = GetFramework()->StatusManager())
      status->StatusGlyph(text, 2, count);
  } catch (const Exception&) {
    // No framework or no status manager: nobody to tell.
  }
}

bool TThreadmanager::WaitForThreads() {
  {
    std::lock_guard guard(FLock.Section());
    FShuttingDown = true;
    if (FActive.empty()) return true;
    FShutdownEvent.ResetEvent();
  }
  // The server runs without a window: the progress of the wait is the log's.
  if (IkxLogPtr log = ThreadManagerLog())
    log->Log(llInfo, "Closing Background Processes", std::to_string(Count()));
  if (Count() == 0) return true;
  if (FShutdownEvent.WaitFor(FFirstWait) == WAIT_OBJECT_0) return true;
  FShutdownEvent.ResetEvent();
  try {
    if (auto connections = RegistrarGet<IConnectionManager>("ANY", true))
      connections->CloseConnections();
  } catch (const Exception& e) {
    if (IkxLogPtr log = ThreadManagerLog())
      log->SendException(&e, "TThreadmanager.WaitForThreads", false);
  }
  TerminateAll();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  if (Count() == 0) return true;
  return FShutdownEvent.WaitFor(FSecondWait) == WAIT_OBJECT_0 || Count() == 0;
}

bool TThreadmanager::Shutdown() {
  const bool result = WaitForThreads();
  ResetShutdown();
  return result;
}

void TThreadmanager::ResetShutdown() {
  std::lock_guard guard(FLock.Section());
  FShuttingDown = false;
}

std::vector<std::shared_ptr<TThreadInfo>> TThreadmanager::History() {
  std::lock_guard guard(FLock.Section());
  return {FHistory.begin(), FHistory.end()};
}

void TThreadmanager::AddRows(ITabularResponse& response) {
  response.SetColumns({{"ThreadID", "ST", 10},
                       {"Status", "NM", 12},
                       {"Task", "ST", 40},
                       {"Info", "", 40},
                       {"Start Execution", "TS", 20},
                       {"End Execution", "TS", 20},
                       {"Execution Time", "NM", 6}});
  std::vector<std::shared_ptr<TThreadInfo>> rows;
  {
    std::lock_guard guard(FLock.Section());
    rows.assign(FActive.rbegin(), FActive.rend());
    rows.insert(rows.end(), FHistory.rbegin(), FHistory.rend());
    // The values are read under the lock: running tasks change their own.
    std::vector<std::vector<std::string>> values;
    for (auto& info : rows) {
      values.push_back({info->ThreadIdText, std::to_string(info->Status), info->TaskName,
                        info->Info, ThreadReportTS(info->StartTime), ThreadReportTS(info->EndTime),
                        std::to_string(info->ExecutionTime())});
    }
    for (auto& row : values) response.AddRdtRow(row);
  }
}

std::string TThreadmanager::StatusReport() {
  auto response = RegistrarGet<ITabularResponse>("ANY", false);
  if (!response) throw Exception("Nothing to implement ITabularResponse with");
  response->BeginResponse("AA", false);
  response->SetQueryAcknowledgement("Thread Status", "OK");
  AddRows(*response);
  return response->ResponseText();
}

void TThreadmanager::StatusToMessage(const IInterfacePtr& message) {
  auto response = Supports<ITabularResponse>(message);
  Assert(response != nullptr, "", kThreadManagerUnit, 427);
  AddRows(*response);
}

void RegisterThreadManager() {
  RegistrarRegister<IThreadManager, TThreadmanager>("ANY");
}

}  // namespace kx
