// Names of the threading library's interfaces, for headers that only pass them
// on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IMclThreadHandler;
class IMclCondition;
class IPoolController;
class ISignalServer;
class ISubScribe;
class IResourceLock;
class IThreadSafeQueue;
class IInterfacedQueue;
class IInterfacedDeQueue;
class IStructureFactory;

using IMclThreadHandlerPtr = std::shared_ptr<IMclThreadHandler>;
using IMclConditionPtr = std::shared_ptr<IMclCondition>;
using IPoolControllerPtr = std::shared_ptr<IPoolController>;
using ISignalServerPtr = std::shared_ptr<ISignalServer>;
using ISubScribePtr = std::shared_ptr<ISubScribe>;
using IResourceLockPtr = std::shared_ptr<IResourceLock>;
using IThreadSafeQueuePtr = std::shared_ptr<IThreadSafeQueue>;
using IInterfacedQueuePtr = std::shared_ptr<IInterfacedQueue>;
using IInterfacedDeQueuePtr = std::shared_ptr<IInterfacedDeQueue>;
using IStructureFactoryPtr = std::shared_ptr<IStructureFactory>;

}  // namespace kx
