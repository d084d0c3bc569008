#include "hl7/HL7RequestExecutor.h"

#include "core/object/Registrar.h"

namespace kx {

IHL7RequestExecutorPtr GetHL7RequestExecutor() {
  auto executor = RegistrarGet<IHL7RequestExecutor>("ANY", false);
  if (!executor) throw Exception("Nothing to implement IHL7RequestExecutor with");
  return executor;
}

}  // namespace kx
