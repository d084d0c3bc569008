// Throughput of the concurrency hot paths: jobs through the thread pool, lock
// hand-overs of the condition monitor, records through the file log.
#include <benchmark/benchmark.h>

#include <atomic>
#include <optional>
#include <thread>

#include "core/threading/ConditionMonitor.h"
#include "core/threading/GrowableThreadPool.h"
#include "framework/CSDirectLog.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

class TCountJob : public TMclThreadHandler {
 public:
  TCountJob(std::atomic<int64_t>& done, TMclEvent& finished, int64_t total)
      : FDone(done), FFinished(finished), FTotal(total) {}
  void Execute(TMclThread&) override {
    if (++FDone == FTotal) FFinished.SetEvent();
  }

 private:
  std::atomic<int64_t>& FDone;
  TMclEvent& FFinished;
  int64_t FTotal;
};

// Jobs queued by one producer and run by the pool's threads, until all have run.
void BM_ThreadPoolJobThroughput(benchmark::State& state) {
  const int64_t jobs = 20000;
  auto pool = TkxInterfacedObject::Create<_TMclGrowableThreadPoolWithQueue>(
      static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(0)), 100000u, 1000,
      nullptr);
  for (auto _ : state) {
    std::atomic<int64_t> done{0};
    TMclEvent finished(true, false);
    for (int64_t i = 0; i < jobs; ++i) {
      auto job = TkxInterfacedObject::Create<TCountJob>(done, finished, jobs);
      while (!pool->AddJob(job)) std::this_thread::yield();  // the queue is full: let it drain
    }
    finished.WaitFor(INFINITE);
  }
  pool->Shutdown();
  state.SetItemsProcessed(state.iterations() * jobs);
}
BENCHMARK(BM_ThreadPoolJobThroughput)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Two threads take turns: each waits for its turn and hands the lock straight
// to the other with the leave.
class TTurnMonitor : public TMclConditionMonitor {
 public:
  int Turn = 0;
};

class TMyTurn : public TMclCondition {
 public:
  TMyTurn(TTurnMonitor& monitor, int me) : FMonitor(monitor), FMe(me) {}
  bool Condition() override { return FMonitor.Turn == FMe; }

 private:
  TTurnMonitor& FMonitor;
  int FMe;
};

void BM_ConditionMonitorHandOver(benchmark::State& state) {
  const int rounds = 5000;
  auto monitor = std::make_shared<TTurnMonitor>();
  for (auto _ : state) {
    auto player = [&](int me) {
      for (int i = 0; i < rounds; ++i) {
        TMclMonitorGuard guard(*monitor);
        monitor->WaitFor(TkxInterfacedObject::Create<TMyTurn>(*monitor, me));
        monitor->Turn = 1 - me;
      }
    };
    std::thread other(player, 1);
    player(0);
    other.join();
  }
  state.SetItemsProcessed(state.iterations() * rounds * 2);
}
BENCHMARK(BM_ConditionMonitorHandOver)->Unit(benchmark::kMillisecond)->UseRealTime();

class TBenchLog : public TkxCSLog {
 public:
  explicit TBenchLog(std::string fileName) : FName(std::move(fileName)) {}

 protected:
  void LoadSettings() override {
    FFileName = FName;
    FLogLevel = 3;
    FMaxParts = 3;
    FMaxSize = 4000;
  }

 private:
  std::string FName;
};

// Records logged by several threads and written by the writer thread, until
// the file holds them all.
void BM_FileLogRecordsPerSecond(benchmark::State& state) {
  std::optional<test::TTempFolder> temp;
  try {
    temp.emplace();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const std::string folder = temp->Path();
  const int threads = static_cast<int>(state.range(0));
  const int perThread = 20000 / threads;
  for (auto _ : state) {
    auto log = TkxInterfacedObject::Create<TBenchLog>(folder + "bench.csl");
    std::vector<std::thread> loggers;
    for (int t = 0; t < threads; ++t)
      loggers.emplace_back([&] {
        for (int i = 0; i < perThread; ++i) log->Log(3, "HL7 message received", "MSH|^~\\&|LAB|");
      });
    for (auto& l : loggers) l.join();
    while (log->QueuedCount() > 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
    log.reset();  // the writer finishes the record in hand
  }
  state.SetItemsProcessed(state.iterations() * threads * perThread);
}
BENCHMARK(BM_FileLogRecordsPerSecond)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kx
