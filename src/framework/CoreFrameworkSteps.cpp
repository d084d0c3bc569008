#include "framework/CoreFrameworkSteps.h"

#include "core/crypto/Encrypt.h"
#include "core/errors/ErrorBase.h"
#include "core/threading/GlobalThreadPool.h"
#include "framework/Frame.h"

namespace kx {

void RegisterCoreFrameworkSteps() {
  TFrameworkReg& reg = GetFrameworkReg();
  reg.RegisterProcedures(2, "kxMclPool", nullptr, ShutdownThreadPool);
  reg.RegisterProcedures(2, "kxEncrypt", EncryptionManagerStartup, EncryptionManagerShutdown);
  reg.RegisterProcedures(1, "kxNullObj", nullptr, DropNullErrorHandler);
}

}  // namespace kx
