// The data repository's link to its master: the SPQ^Z22 request built with
// the stored-procedure builder and sent with the request executor. A reply is
// accepted only as the master's answer to this request: an acknowledgement
// that accepts it (MSA-1 "AA" or "CA") and, when it carries a query
// acknowledgement, one for "DATA_REPOSITORY" with status "OK". The master is
// identified by the executor's channel to the configured server.
#pragma once

#include "core/object/InterfacedObject.h"
#include "hl7/HL7Fwd.h"
#include "sqlite/DataRepositorySync.h"

namespace kx {

class TDataRepositoryMasterLink : public TkxInterfacedObject,
                                  public virtual IDataRepositoryMasterLink {
 public:
  // executor: none takes the registered one at each exchange.
  explicit TDataRepositoryMasterLink(IHL7RequestExecutorPtr executor = nullptr)
      : FExecutor(std::move(executor)) {}
  std::string Exchange(const std::string& master, const TDataRepositoryRequest& request) override;

 private:
  IHL7RequestExecutorPtr FExecutor;
};

void RegisterDataRepositoryMasterLink();

}  // namespace kx
