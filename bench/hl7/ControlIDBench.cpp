// Message control IDs drawn per second from the registrar on a real store in
// a temporary folder, on 1 and 8 threads. Each ID takes the counter lock; one
// in a hundred also writes the counter storage.
#include <benchmark/benchmark.h>

#include <mutex>
#include <optional>
#include <string>

#include "config/HL7ConfiguredIdentity.h"
#include "framework/Frame.h"
#include "framework/Framework.h"
#include "hl7/HL7Library.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/Files.h"
#include "servershell/StorageProtection.h"
#include "sqlite/SQLiteStores.h"
#include "support/TempFolder.h"

namespace {

// One framework for the whole run, in a folder of its own.
kx::IHL7RegistrarPtr Registrar() {
  static std::optional<kx::test::TTempFolder> folder;
  static std::string target;
  static std::once_flag once;
  std::call_once(once, [] {
    folder.emplace();
    target = "target=" + folder->Path() + "kestrin.ini";
    const char* argv[] = {"kx_hl7_bench", target.c_str()};
    kx::SetCommandLine(2, argv);
    kx::RegisterFramework();
    kx::RegisterSQLiteStores();
    kx::RegisterServerShell();
    kx::RegisterHL7();
    kx::RegisterHL7ConfiguredIdentity();
    kx::StartDefaultFramework();
  });
  return kx::GetHL7Registrar();
}

void BM_NewMessageControlID(benchmark::State& state) {
  kx::IHL7RegistrarPtr registrar = Registrar();
  for (auto _ : state) benchmark::DoNotOptimize(registrar->NewMessageControlID());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewMessageControlID)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
