// The online framework's initialisation, run as a job on the global thread
// pool once the program's main form exists. Each part of the online framework
// registers its initialisation with the registrar as "IOnlineInitialisation";
// the job runs every one registered, in registration order, logging a failing
// one and going on with the next.
#pragma once

#include <memory>

#include "core/threading/JobThread.h"

namespace kx {

class IOnlineInitialisation : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B3D5A1F8-0C27-4E69-9A4B-6E2F8D1C7A05}");
  static constexpr std::string_view RegistryName = "IOnlineInitialisation";
  virtual void InitialiseOnline() = 0;
};

class TOnlineInitialisationDatabaseThread : public TMclThreadHandler {
 public:
  void Execute(TMclThread& thread) override;
};

// Creates the job and queues it on the global thread pool; false when the
// pool is shut down or full.
bool QueueOnlineInitialisation();

}  // namespace kx
