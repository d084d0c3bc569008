#include "server/SmartConnection.h"

#include "core/errors/ErrorBase.h"
#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "core/threading/SignalServer.h"
#include "db/DbLog.h"
#include "framework/LogIntf.h"
#include "server/HL7ParamObj.h"
#include "server/ServerMonitor.h"
#include "users/HL7Security.h"

namespace kx {

namespace {

constexpr const char* SavepointName = "TSmartConnection";

void RequireDatabase(const TObject* raiser) {
  bool shuttingDown = false;
  if (!GetServerMonitor()->CanUseDatabase(shuttingDown))
    ExceptionFactory().RaiseError<EHL7FailedMethod>(raiser, "Database being updated");
}

}  // namespace

bool SmartConnectionAvailable() {
  return IsDBInterfaceRegistered();
}

TSmartConnection::TSmartConnection() = default;

std::shared_ptr<TSmartConnection> TSmartConnection::Create() {
  return CreateAs(THL7Security::AllRights, "ROOT");
}

std::shared_ptr<TSmartConnection> TSmartConnection::CreateWithoutRights() {
  return CreateAs(0, "ROOT");
}

std::shared_ptr<TSmartConnection> TSmartConnection::CreateForUser(
    const std::string& userName, std::initializer_list<int> permissions) {
  return CreateAs(THL7Security::MaskOf(permissions), userName);
}

std::shared_ptr<TSmartConnection> TSmartConnection::CreateAs(int32_t rights,
                                                             const std::string& userName) {
  auto connection = TkxInterfacedObject::Create<TSmartConnection>();
  RequireDatabase(connection.get());
  connection->Connect(rights, userName);
  return connection;
}

std::shared_ptr<TSmartConnection> TSmartConnection::CreateForContext(TObject* paramObj) {
  if (!paramObj) return Create();
  auto* context = dynamic_cast<THL7ParamObj*>(paramObj);
  if (!context) throw EAssertionFailed("Must Past a THL7ParamObject or nil");
  auto connection = TkxInterfacedObject::Create<TSmartConnection>();
  RequireDatabase(connection.get());
  connection->UseContext(context);
  return connection;
}

void TSmartConnection::Connect(int32_t rights, const std::string& userName) {
  const IDBInterfacePtr intf = GetDBInterface();
  FItem = intf->LockConnection("READ", FConnection);
  FOwnsConnection = true;
  try {
    FSignalServer = std::make_unique<TSigServer>();
    FErrorHandler = std::make_unique<TkxServerError>();
    FOwnParamObj = std::make_unique<THL7ParamObj>();
    FParamObj = FOwnParamObj.get();
    FParamObj->SetHL7SignalServerComp(FSignalServer.get());
    FParamObj->SetHL7ErrorHandler(FErrorHandler.get());
    FSecurity = std::make_shared<THL7Security>(userName, rights);
    FParamObj->SetSecurity(FSecurity);
    FParamObj->SetPooledConnection(FConnection);
  } catch (const std::exception& e) {
    intf->UnlockConnection(FItem, "READ");
    if (const IkxLogPtr log = DatabaseLog()) {
      log->LogValue(llError, "Release DB Connection on error", 0);
      log->Log(llError, "Error Creating SmartConnection",
               ExceptionClassName(e) + ":" + ExceptionMessage(e));
    }
    FItem = nullptr;
    FConnection.reset();
    FOwnsConnection = false;
    throw;
  }
}

void TSmartConnection::UseContext(THL7ParamObj* context) {
  FParamObj = context;
  FOwnsConnection = false;
}

TSmartConnection::~TSmartConnection() {
  if (FOwnsConnection && FItem) {
    if (FOwnParamObj) FOwnParamObj->ReleasePooledConnection();
    try {
      if (FConnection && FConnection->InTransaction()) {
        // Work left open goes with the connection's next user otherwise.
        FConnection->Rollback();
      }
    } catch (const std::exception&) {
      FItem->SetBroken(true);
    }
    try {
      GetDBInterface()->UnlockConnection(FItem, "READ");
    } catch (const std::exception& e) {
      if (const IkxLogPtr log = DatabaseLog())
        log->SendException(&e, "TSmartConnection.Destroy", true);
    }
  }
}

IHL7DBTransactionPtr TSmartConnection::Target() const {
  if (FOwnsConnection) return FConnection;
  return FParamObj ? FParamObj->PooledConnection() : nullptr;
}

IHL7NestedTransactionPtr TSmartConnection::Nested() const {
  return Supports<IHL7NestedTransaction>(Target());
}

void TSmartConnection::StartTransaction(bool wait, int32_t lockTimeout) {
  if (FOwnsConnection) return FConnection->StartTransaction(wait, lockTimeout);
  if (const auto nested = Nested()) nested->StartNestedTransaction(SavepointName);
}

void TSmartConnection::Commit() {
  if (FOwnsConnection) return FConnection->Commit();
  if (const auto nested = Nested()) nested->CommitNestedTransaction(SavepointName);
}

void TSmartConnection::Rollback() {
  if (FOwnsConnection) return FConnection->Rollback();
  if (const auto nested = Nested()) nested->RollbackNestedTransaction(SavepointName);
}

bool TSmartConnection::InTransaction() {
  return FOwnsConnection && FConnection->InTransaction();
}

void TSmartConnection::AddDataManagers(TObject*) {
  ExceptionFactory().RaiseError<EHL7AccessException>(
      this, "You can't add datamanagers in TSmartConnection");
}

IInterfacePtr TSmartConnection::GetDataManager(const std::string& name) {
  return Target()->GetDataManager(name);
}

TUIBDataBase* TSmartConnection::Database() {
  return Target()->Database();
}

void TSmartConnection::ApplyUpdateScript(const std::string& script) {
  Target()->ApplyUpdateScript(script);
}

// ---------------------------------------------------------------------------
// TAutoTransaction

TAutoTransaction::TAutoTransaction(IDBInterfacePtr dbInterface, TErrorReporter errorReporter)
    : FDBInterface(std::move(dbInterface)), FErrorReporter(std::move(errorReporter)) {}

TAutoTransaction::~TAutoTransaction() {
  try {
    if (AbandonTransaction() && FErrorReporter)
      FErrorReporter(
          "TAutoTransaction.Destroy - Transaction still active, should have been "
          "commited/rolledback",
          EAssertionFailed("Transaction still active"));
  } catch (...) {
    // Nothing may leave a destructor; the connection goes back below.
  }
  try {
    if (FItem) UnlockConnection();
  } catch (const std::exception& e) {
    if (const IkxLogPtr log = DatabaseLog())
      log->SendException(&e, "TAutoTransaction.Destroy", true);
  }
}

bool TAutoTransaction::AbandonTransaction() {
  if (!FItem || !FConnection || !FConnection->InTransaction()) return false;
  FItem->SetBroken(true);
  try {
    FConnection->Rollback();
  } catch (const std::exception& e) {
    if (FErrorReporter) FErrorReporter("TAutoTransaction.Destroy failed to RollbackTransaction", e);
  }
  return true;
}

void TAutoTransaction::Close() {
  bool wasOpen = false;
  try {
    wasOpen = AbandonTransaction();
  } catch (...) {
    if (FItem) UnlockConnection();
    throw;
  }
  if (FItem) UnlockConnection();
  if (wasOpen)
    throw EAssertionFailed(
        "TAutoTransaction.Destroy - Transaction still active, should have been "
        "commited/rolledback");
}

void TAutoTransaction::LockConnection() {
  bool shuttingDown = false;
  if (!GetServerMonitor()->CanUseDatabase(shuttingDown))
    ExceptionFactory().RaiseError<EHL7FailedMethod>(
        this, shuttingDown ? "Database is being shutdown" : "Database is currently unavailable");
  if (FItem) throw EAssertionFailed("Connection already locked by TAutoTransaction");
  FItem = FDBInterface->LockConnection("READ", FConnection);
}

void TAutoTransaction::UnlockConnection() {
  if (!FItem) throw EAssertionFailed("Connection not locked by TAutoTransaction");
  TPooledItem* item = FItem;
  FItem = nullptr;
  FConnection.reset();
  FDBInterface->UnlockConnection(item, "READ");
}

IHL7DBTransactionPtr TAutoTransaction::Connection() {
  if (!FItem) LockConnection();
  return FConnection;
}

void TAutoTransaction::Start(const char* alreadyText) {
  if (FConnection && FConnection->InTransaction()) throw EAssertionFailed(alreadyText);
  if (!FItem) LockConnection();
  FConnection->StartTransaction(false, 0);
}

void TAutoTransaction::StartForRead() {
  Start("TAutoTransaction.StartForRead - Already in transaction");
}
void TAutoTransaction::StartForWrite() {
  Start("TAutoTransaction.StartForWrite - Already in transaction");
}

void TAutoTransaction::Commit() {
  if (!FConnection || !FConnection->InTransaction())
    throw EAssertionFailed("TAutoTransaction.Commit - Not in transaction");
  FConnection->Commit();
}

void TAutoTransaction::Rollback() {
  if (!FConnection || !FConnection->InTransaction())
    throw EAssertionFailed("TAutoTransaction.Rollback - Not in transaction");
  FConnection->Rollback();
}

}  // namespace kx
