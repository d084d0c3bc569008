// Leaves the process's registrar to the next test as this test found it. For
// test binaries that link the core library (header only: the support library
// itself stands on the platform layer alone).
#pragma once

#include <memory>

#include "core/object/Registrar.h"

namespace kx::test {

// Saves the registrations, mode, country and security level when made and
// restores them, with an empty cache, when it goes: what a test registers and
// the instances it caches do not reach the tests after it. Make it before the
// test registers anything (a fixture's first member).
class TScopedRegistrarState {
 public:
  TScopedRegistrarState() : FSaved(Registrar().SaveState()) {}
  ~TScopedRegistrarState() { Registrar().RestoreState(*FSaved); }
  TScopedRegistrarState(const TScopedRegistrarState&) = delete;
  TScopedRegistrarState& operator=(const TScopedRegistrarState&) = delete;

 private:
  std::shared_ptr<const TkxRegistrar::TState> FSaved;
};

}  // namespace kx::test
