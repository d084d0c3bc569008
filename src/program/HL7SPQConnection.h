// The named configuration sections of the server "DEFAULT" over SPQ
// requests: "Get_Config_Section" and "Save_Config_Section" with the query
// tag "CODES", sent through the request executor.
#pragma once

#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7Fwd.h"
#include "framework/RemoteableStringList.h"

namespace kx {

class THL7SPQConnection : public TkxInterfacedObject, public virtual IConfigSectionConnection {
 public:
  // Without an executor the registered one is used.
  explicit THL7SPQConnection(IHL7RequestExecutorPtr executor = nullptr)
      : FExecutor(std::move(executor)) {}

  // The first field of the reply's RDT segment, empty unless there is exactly
  // one. A QAK status other than "OK" raises "The server has rejected your
  // call"; an ERR segment raises its text.
  std::string GetConfigSection(const std::string& name) override;
  void SaveConfigSection(const std::string& name, const std::string& text) override;

 private:
  std::string Exchange(const std::string& procedure,
                       const std::vector<std::pair<std::string, std::string>>& parameters);

  IHL7RequestExecutorPtr FExecutor;
};

void RegisterHL7SPQConnection();

}  // namespace kx
