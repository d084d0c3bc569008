// Throughput of the configuration areas over the store's thread-safe SQLite
// engine: setting reads through an area getter from one and eight threads,
// and setting writes, each under the store file's inter-process write lock.
#include <benchmark/benchmark.h>

#include <mutex>
#include <string>

#include "config/FrameworkConfig.h"
#include "framework/Frame.h"
#include "framework/Framework.h"
#include "platform/Files.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"

namespace kx {
namespace {

// One framework over a store in a temporary main folder, for the whole run.
IServerParametersPtr ServerParameters() {
  static std::once_flag once;
  static test::TTempFolder folder;
  static std::string target;
  std::call_once(once, [] {
    target = "target=" + folder.Path() + "kestrin.ini";
    const std::string program = ProgramFileName();
    const char* argv[] = {program.c_str(), target.c_str()};
    SetCommandLine(2, argv);
    RegisterFramework();
    RegisterSQLiteStores();
    RegisterServerShell();
    StartDefaultFramework();
    GetFrameworkConfig()->GetServerParameters()->SetPort(8000);
  });
  return GetFrameworkConfig()->GetServerParameters();
}

void BM_ConfigRead(benchmark::State& state) {
  IServerParametersPtr server = ServerParameters();
  int64_t sum = 0;
  for (auto _ : state) sum += server->Port();
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConfigRead)->Threads(1)->Threads(8)->UseRealTime();

void BM_ConfigWrite(benchmark::State& state) {
  IServerParametersPtr server = ServerParameters();
  int32_t port = 1;
  for (auto _ : state) server->SetRoutingPingTimeout(port++);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConfigWrite)->UseRealTime();

}  // namespace
}  // namespace kx
