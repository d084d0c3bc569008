#include "xml/XMLIOFactory.h"

#include <mutex>

namespace kx {

namespace xml_io_factory_detail {

struct TInstalledFactory {
  std::mutex Lock;
  TXMLIOFactoryPtr Factory;
};

TInstalledFactory& Installed() {
  static TInstalledFactory installed;
  return installed;
}

}  // namespace xml_io_factory_detail

void InstallXMLIOFactory(TXMLIOFactoryPtr Factory) {
  auto& installed = xml_io_factory_detail::Installed();
  std::lock_guard<std::mutex> guard(installed.Lock);
  if (installed.Factory && Factory) throw Exception("XML I/O factory is already installed.");
  installed.Factory = std::move(Factory);
}

TXMLIOFactoryPtr GetXMLIOFactory() {
  auto& installed = xml_io_factory_detail::Installed();
  std::lock_guard<std::mutex> guard(installed.Lock);
  return installed.Factory;
}

}  // namespace kx
