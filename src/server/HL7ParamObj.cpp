#include "server/HL7ParamObj.h"

#include "platform/SysUtils.h"

namespace kx {

THL7ParamObj::~THL7ParamObj() = default;

void THL7ParamObj::SetPooledConnection(const IHL7DBTransactionPtr& connection) {
  ReleasePooledConnection();
  FConnection = connection;
  if (FConnection) FConnection->AddDataManagers(this);
}

void THL7ParamObj::ReleasePooledConnection() {
  FDataManagers.clear();
  FConnection.reset();
}

void THL7ParamObj::RegisterDataManager(const std::string& name, const IInterfacePtr& manager) {
  FDataManagers[UpperCase(name)] = manager;
}

IInterfacePtr THL7ParamObj::FindDataManager(const std::string& name) const {
  const auto found = FDataManagers.find(UpperCase(name));
  return found == FDataManagers.end() ? nullptr : found->second;
}

}  // namespace kx
