#include "program/HttpListenerStart.h"

#include "config/ConfigAreas.h"
#include "config/FrameworkConfig.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"

namespace kx {

THttpListenerSettings ReadHttpListenerSettings(IServerParameters& parameters,
                                               const std::string& localNetworks) {
  THttpListenerSettings settings;
  settings.Port = parameters.Port();
  settings.MaxHL7Handlers = parameters.MaxHL7Handlers();
  settings.Handler.CompressResponses = parameters.HTTPCompressionGzip();
  settings.Handler.NoKeepAlive = parameters.NoKeepAlive();
  settings.Handler.LocalNetworks = TPeerNetworks(localNetworks);
  return settings;
}

THttpListenerSettings ReadHttpListenerSettings() {
  const IFrameworkPtr framework = GetFramework();
  const IkxStoragePtr storage = framework->Storage();
  const TStoreReadLock bracket(framework->Sync().get());
  const IServerParametersPtr parameters = GetFrameworkConfig()->ServerParameters();
  THttpListenerSettings settings =
      ReadHttpListenerSettings(*parameters, storage->ReadString("NETWORK", "LocalIP", ""));
  settings.Address = storage->ReadString("SERVER", "IPADDRESS", "");
  settings.TCPKeepAlive = storage->ReadBool("SERVER", "TCPKEEPALIVE", false);
  settings.Handler.VantorDestination = [storage,
                                        sync = framework->Sync()](const std::string& name) {
    const TStoreReadLock lock(sync.get());
    return storage->ReadString("VANTORMAP", name, "");
  };
  return settings;
}

std::unique_ptr<TdmROIndy> StartHttpListener(IUserSubsystemControllerInternalPtr users) {
  THttpListenerSettings settings = ReadHttpListenerSettings();
  const int port = settings.Port;
  auto listener = std::make_unique<TdmROIndy>(std::move(settings), std::move(users));
  listener->SetStatusManager(GetFramework()->StatusManager());
  listener->SetActive(true);
  if (!listener->Active())
    throw Exception("HTTP listener could not listen on port " + std::to_string(port));
  RecordListenerPort(*GetFramework()->Storage(), port);
  return listener;
}

}  // namespace kx
