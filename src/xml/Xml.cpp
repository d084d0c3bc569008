#include "xml/Xml.h"

#include <memory>
#include <mutex>

#include "xml/LibXMLSupport.h"
#include "xml/XMLIOFactory.h"
#include "xml/XMLTextIO.h"

namespace kx {

// Generated from resources/parsers/XmlLite.grammar at build time.
void RegisterXmlLiteTables();

namespace xml_registration_detail {

struct TRegistration {
  std::mutex Lock;
  std::shared_ptr<TXMLIOFactory> Factory;  // the factory this library installed
};

TRegistration& Registration() {
  static TRegistration registration;
  return registration;
}

}  // namespace xml_registration_detail

void RegisterXml() {
  auto& registration = xml_registration_detail::Registration();
  std::lock_guard<std::mutex> guard(registration.Lock);
  RegisterXmlLiteTables();
  libxml_detail::InitLibraries();
  if (!registration.Factory) {
    auto factory = std::make_shared<TXMLIOFactoryDIXml>();
    InstallXMLIOFactory(factory);
    registration.Factory = std::move(factory);
  }
}

void FinaliseXml() {
  auto& registration = xml_registration_detail::Registration();
  std::lock_guard<std::mutex> guard(registration.Lock);
  if (registration.Factory && GetXMLIOFactory() == registration.Factory)
    InstallXMLIOFactory(nullptr);
  registration.Factory.reset();
  libxml_detail::CleanupLibraries();
}

}  // namespace kx
