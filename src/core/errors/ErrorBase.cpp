#include "core/errors/ErrorBase.h"

#include <mutex>

#include "core/object/CoreServices.h"

namespace kx {

namespace {
constexpr const char* kErrorBaseUnit = "lib\\core\\kxErrorBase";
constexpr const char* kBeginTransaction = "BEGINTRANSACTION";
}  // namespace

std::string ErrorKindName(uint8_t kind) {
  switch (kind & 0x7F) {
    case ekNormal:
      return "Normal";
    case ekWarning:
      return "Warning";
    case ekValidation:
      return "Validation";
    case ekCritical:
      return "Critical";
    case ekSystem:
      return "System";
    default:
      return "Other";
  }
}

// ---------------------------------------------------------------------------
// TServerError

TServerError::TServerError() : FSigClient(std::make_unique<TSigClient>()) {
  FSigClient->KeysofInterest().Add(kBeginTransaction);
  FSigClient->OnSignalFired = [this](TObject*, const std::string& key, const ISignalServerPtr&) {
    if (key == kBeginTransaction) FMessages.Clear();
  };
}

TServerError::~TServerError() {
  FSigClient->OnSignalFired = nullptr;
  FSigClient.reset();
}

void TServerError::SetSignalServer(const ISignalServerPtr& server) {
  FSigClient->SetServer(server);
}

void TServerError::AddError(const std::string& msg, uint8_t kind) {
  const std::string detail = msg + " (" + ErrorKindName(kind) + ")";
  FMessages.AddObject(FHL7Section + ": " + detail, kind);
  CoreServices()->Log(kLogError, "ErrorMsg: " + FHL7Section, detail);
}

int32_t TServerError::ErrorState() {
  int warnings = 0;
  int errors = 0;
  for (int i = 0; i < FMessages.Count(); ++i) {
    const int kind = FMessages.Objects(i).As<uint8_t>() & 0x7F;
    if (kind == ekWarning) ++warnings;
    if (kind >= 2 && kind <= 5) ++errors;
  }
  if (errors == 0) return 1;
  return warnings == 0 ? 0 : 2;
}

// ---------------------------------------------------------------------------
// Error bases

IdbErrorHandlerPtr TkxErrorBase::ErrorHandler() const {
  Assert(FErrorHandler != nullptr, "No errorhandler created in TkxErrorBase", kErrorBaseUnit,
         __LINE__);
  return FErrorHandler;
}

TkxServerError::TkxServerError() : FServerError(TInterfacedComponent::Create<TServerError>()) {
  FErrorHandler = FServerError;
}

// ---------------------------------------------------------------------------
// Null error handler

void TNullErrorhandler::AddError(const std::string& msg, uint8_t) {
  CoreServices()->Log(kLogError, "Null Error handler Message is:", msg);
}

namespace {

struct TNullHandlerSlot {
  std::mutex Lock;
  IdbErrorHandlerPtr Handler;
};

TNullHandlerSlot& NullHandlerSlot() {
  static TNullHandlerSlot slot;
  return slot;
}

}  // namespace

IdbErrorHandlerPtr GetNullErrorHandler() {
  auto& slot = NullHandlerSlot();
  std::lock_guard guard(slot.Lock);
  if (!slot.Handler) slot.Handler = TkxInterfacedObject::Create<TNullErrorhandler>();
  return slot.Handler;
}

void DropNullErrorHandler() {
  auto& slot = NullHandlerSlot();
  IdbErrorHandlerPtr dropped;
  std::lock_guard guard(slot.Lock);
  dropped = std::move(slot.Handler);
}

}  // namespace kx
