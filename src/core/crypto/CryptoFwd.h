// Names of the encryption engines and their registry, for headers that only pass
// them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IEncryptionEngine;
class IEncryptionManager;

using IEncryptionEnginePtr = std::shared_ptr<IEncryptionEngine>;
using IEncryptionManagerPtr = std::shared_ptr<IEncryptionManager>;

}  // namespace kx
