#include "core/object/HostNameResolver.h"

#include <memory>
#include <mutex>

#include "platform/Exception.h"

namespace kx {
namespace {

std::mutex& HostResolverLock() {
  static std::mutex lock;
  return lock;
}

std::shared_ptr<const THostNameResolver>& InstalledHostResolver() {
  static std::shared_ptr<const THostNameResolver> resolver;
  return resolver;
}

}  // namespace

void InstallHostNameResolver(THostNameResolver resolver) {
  std::lock_guard guard(HostResolverLock());
  InstalledHostResolver() =
      resolver ? std::make_shared<const THostNameResolver>(std::move(resolver)) : nullptr;
}

std::string HostNameToIPText(const std::string& host) {
  std::shared_ptr<const THostNameResolver> resolver;
  {
    std::lock_guard guard(HostResolverLock());
    resolver = InstalledHostResolver();
  }
  if (!resolver) throw Exception("No host name resolver is installed");
  return (*resolver)(host);
}

}  // namespace kx
