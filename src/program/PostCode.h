// The postcode client: every question is a remote procedure call carried in
// an SPQ^Z01 stored-procedure query to the interface "IPOSTCODE", executed
// against the server "DEFAULT" through the registered request executor
// (hl7/HL7RequestExecutor.h). Errors are logged and end in empty answers;
// nothing is raised to the caller.
//
// Thread safety: no state between calls; each call builds its own request.
#pragma once

#include "core/object/InterfacedObject.h"
#include "framework/ServiceIntf.h"
#include "hl7/HL7Fwd.h"

namespace kx {

class TkxPostCode : public TkxInterfacedObject, public virtual IPostCode {
 public:
  // executor: used instead of the registered one when given.
  explicit TkxPostCode(IHL7RequestExecutorPtr executor = nullptr)
      : FExecutor(std::move(executor)) {}

  std::string GetPostCode(const std::string& country, const std::string& state,
                          const std::string& city) override;
  bool GetLocation(const std::string& country, const std::string& postalCode, std::string& state,
                   TStrings& cities) override;
  bool GetPostcodesforCity(const std::string& country, const std::string& city, TStrings& postcodes,
                           TStrings& states) override;
  bool GetCityStateForPostcode(const std::string& country, const std::string& postalCode,
                               std::string& city, std::string& state) override;
  void Lock() override {}
  void Unlock() override {}
  void GetMatchingCities(const std::string& country, const std::string& state,
                         const std::string& cityFilter, TStrings& cities) override;

 private:
  IHL7RequestExecutorPtr FExecutor;
};

// Registers TkxPostCode as "IPostCode" under "ANY".
void RegisterPostCode();

}  // namespace kx
