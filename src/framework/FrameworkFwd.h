// Names of the framework's services and interfaces, for headers that only pass
// them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IFramework;
class TServerFramework;
class IkxLog;
class IOVLogger;
class IkxPrompt;
class IThreadManager;
class ICallStackSnapshot;
class IkxStore;
class IkxStorage;
class IkxGlobalStorage;
class ikxUserStorage;
class IkxCounterStorage;
class IkxFormSettings;
class IkxStorageProtection;
class ISync;
class IkxIniDatabaseProvider;
class ISQLPerformanceLog;
class IStatusClient;
class IStatusManager;

using IFrameworkPtr = std::shared_ptr<IFramework>;
using IkxLogPtr = std::shared_ptr<IkxLog>;
using IOVLoggerPtr = std::shared_ptr<IOVLogger>;
using IkxPromptPtr = std::shared_ptr<IkxPrompt>;
using IThreadManagerPtr = std::shared_ptr<IThreadManager>;
using ICallStackSnapshotPtr = std::shared_ptr<ICallStackSnapshot>;
using IkxStorePtr = std::shared_ptr<IkxStore>;
using IkxStoragePtr = std::shared_ptr<IkxStorage>;
using IkxGlobalStoragePtr = std::shared_ptr<IkxGlobalStorage>;
using ikxUserStoragePtr = std::shared_ptr<ikxUserStorage>;
using IkxCounterStoragePtr = std::shared_ptr<IkxCounterStorage>;
using IkxFormSettingsPtr = std::shared_ptr<IkxFormSettings>;
using IkxStorageProtectionPtr = std::shared_ptr<IkxStorageProtection>;
using ISyncPtr = std::shared_ptr<ISync>;
using IkxIniDatabaseProviderPtr = std::shared_ptr<IkxIniDatabaseProvider>;
using ISQLPerformanceLogPtr = std::shared_ptr<ISQLPerformanceLog>;
using IStatusClientPtr = std::shared_ptr<IStatusClient>;
using IStatusManagerPtr = std::shared_ptr<IStatusManager>;

}  // namespace kx
