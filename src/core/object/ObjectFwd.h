// Names of the object base, the registrar and the core services, for headers
// that only pass them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IkxObject;
class TkxInterfacedObject;
class TkxRegistrar;
class ICoreServices;
class IkxObservers;

using IkxObjectPtr = std::shared_ptr<IkxObject>;
using TkxInterfacedObjectPtr = std::shared_ptr<TkxInterfacedObject>;
using ICoreServicesPtr = std::shared_ptr<ICoreServices>;
using IkxObserversPtr = std::shared_ptr<IkxObservers>;

}  // namespace kx
