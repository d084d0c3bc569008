#include "server/HL7ParamObj.h"

#include "core/errors/Exceptions.h"
#include "core/threading/SignalServer.h"
#include "db/DataManagerRegistry.h"
#include "db/DbLog.h"
#include "framework/LogIntf.h"
#include "platform/SysUtils.h"

namespace kx {

THL7ParamObj::~THL7ParamObj() = default;

void THL7ParamObj::SetPooledConnection(const IHL7DBTransactionPtr& connection) {
  if (FConnection || !FDataManagers.empty()) ReleasePooledConnection();
  FConnection = connection;
  if (FConnection) FConnection->AddDataManagers(this);
}

void THL7ParamObj::ReleasePooledConnection() {
  try {
    for (const auto& [name, manager] : FDataManagers)
      if (const auto dataManager = Supports<IHL7DataManager>(manager))
        dataManager->ClearParamObject();
    // The connection's managers forget this context too, lent or not.
    if (FConnection) FConnection->AddDataManagers(nullptr);
  } catch (const std::exception& e) {
    FDataManagers.clear();
    FConnection.reset();
    if (const IkxLogPtr log = DatabaseLog())
      log->SendException(&e, "Error releasing Datamanagers", false);
    throw;
  }
  FDataManagers.clear();
  FConnection.reset();
  if (OnRelease) OnRelease();
}

void THL7ParamObj::AddDataManager(const std::string& name, const IInterfacePtr& manager) {
  FDataManagers.emplace(UpperCase(name), manager);
}

IInterfacePtr THL7ParamObj::GetDataManager(const std::string& name) const {
  if (IInterfacePtr found = FindDataManager(name)) return found;
  throw EDatamanagerNotFound("No Datamanager for table " + name);
}

IInterfacePtr THL7ParamObj::FindDataManager(const std::string& name) const {
  const auto found = FDataManagers.find(UpperCase(name));
  return found == FDataManagers.end() ? nullptr : found->second;
}

IInterfacePtr THL7ParamObj::DataManager(const std::string& name) {
  if (IInterfacePtr found = FindDataManager(name)) return found;
  if (!FConnection) throw EDatamanagerNotFound("Unknown Datamanager \"" + name + "\"");
  IInterfacePtr manager = FConnection->GetDataManager(name);
  AddDataManager(name, manager);
  return manager;
}

ISignalServerPtr THL7ParamObj::SignalServer() const {
  return FSignalServer ? FSignalServer->SignalServer() : nullptr;
}

IdbErrorHandlerPtr THL7ParamObj::ErrorHandler() const {
  if (FErrorHandler) return FErrorHandler->ErrorHandler();
  return GetNullErrorHandler();
}

}  // namespace kx
