// THL7ParamObj: the processing context of one message or request: the pooled
// connection lent to it with its data managers, the signal server, the error
// handler and the security of the user or sender.
//
// Used by one thread at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/errors/ErrorBase.h"
#include "core/threading/ThreadingFwd.h"
#include "db/DBTransactionIntf.h"
#include "platform/Interface.h"

namespace kx {

class TSigServer;
class TkxServerError;
class THL7Security;

class THL7ParamObj : public TObject {
 public:
  THL7ParamObj() = default;
  ~THL7ParamObj() override;

  TSigServer* HL7SignalServerComp() const { return FSignalServer; }
  void SetHL7SignalServerComp(TSigServer* value) { FSignalServer = value; }
  TkxServerError* HL7ErrorHandler() const { return FErrorHandler; }
  void SetHL7ErrorHandler(TkxServerError* value) { FErrorHandler = value; }
  const std::shared_ptr<THL7Security>& Security() const { return FSecurity; }
  void SetSecurity(std::shared_ptr<THL7Security> value) { FSecurity = std::move(value); }

  // Binds the connection (after releasing the one held); it hands over its
  // data managers. nullptr only releases.
  void SetPooledConnection(const IHL7DBTransactionPtr& connection);
  const IHL7DBTransactionPtr& PooledConnection() const { return FConnection; }
  // Detaches every manager, forgets them and the connection, then fires
  // OnRelease. A failure is logged ("Error releasing Datamanagers") and raised.
  void ReleasePooledConnection();
  std::function<void()> OnRelease;

  // A manager lent under the data-type name (matched in any case); a name
  // already held keeps its first manager.
  void AddDataManager(const std::string& name, const IInterfacePtr& manager);
  // nullptr for a name no manager was lent under.
  IInterfacePtr FindDataManager(const std::string& name) const;
  // The lent manager; raises EDatamanagerNotFound "No Datamanager for table "
  // + name when none was lent under the name.
  IInterfacePtr GetDataManager(const std::string& name) const;
  // The manager of the name, asked of the connection when not lent yet;
  // raises EDatamanagerNotFound "Unknown Datamanager "<name>"" when none.
  IInterfacePtr DataManager(const std::string& name);

  // The per-message signal counters, 0 until set.
  int32_t GetSignalKey(uint8_t key) const { return FSignalKeys[key]; }
  void SetSignalKey(uint8_t key, int32_t value) { FSignalKeys[key] = value; }

  // The context's row numbers for the datasets bound to it: 1000, 1001, ...
  int32_t NextSequenceNumber() { return FSequence++; }
  // The signal server of the signal-server component; none without one.
  ISignalServerPtr SignalServer() const;
  // The error handler of the context; the null error handler without one.
  IdbErrorHandlerPtr ErrorHandler() const;

 private:
  TSigServer* FSignalServer = nullptr;
  TkxServerError* FErrorHandler = nullptr;
  std::shared_ptr<THL7Security> FSecurity;
  IHL7DBTransactionPtr FConnection;
  std::map<std::string, IInterfacePtr> FDataManagers;
  std::array<int32_t, 256> FSignalKeys{};
  int32_t FSequence = 1000;
};

}  // namespace kx
