#include "program/PostCode.h"

#include <utility>
#include <vector>

#include "framework/Frame.h"
#include "framework/FrameworkRegistry.h"
#include "framework/LogIntf.h"
#include "hl7/HL7RequestExecutor.h"
#include "platform/StringList.h"
#include "server/HL7SPRProcess.h"
#include "ui/UIUtils.h"

namespace kx {

namespace {

using TParameters = std::vector<std::pair<std::string, std::string>>;

// Runs the exchange; the answer's first RDT row. Raises on any failure.
TRDTRow Call(const IHL7RequestExecutorPtr& injected, const std::string& method,
             const TParameters& parameters) {
  auto request = THL7SPRProcess::CreateDefault();
  request->StartRequest("Z01", "IPOSTCODE", method);
  for (const auto& [name, value] : parameters) request->AddParameter(name, value);
  IHL7RequestExecutorPtr executor = injected ? injected : GetHL7RequestExecutor();
  request->SetReplyText(executor->ExecuteRequest("DEFAULT", request->RequestText(), 0));
  return request->GetRDT(0);
}

void LogFailure(const std::exception& e, const std::string& operation) {
  try {
    GetFramework()->Log()->SendException(&e, "TkxPostCode." + operation, true);
  } catch (const std::exception&) {
  }
}

}  // namespace

std::string TkxPostCode::GetPostCode(const std::string& country, const std::string& state,
                                     const std::string& city) {
  std::string result;
  IInterfacePtr cursor = HourGlassCursor();
  try {
    result =
        Call(FExecutor, "GetPostCode", {{"Country", country}, {"TheState", state}, {"City", city}})
            .Column(0);
  } catch (const std::exception& e) {
    LogFailure(e, "GetPostCode");
  }
  return result;
}

bool TkxPostCode::GetLocation(const std::string& country, const std::string& postalCode,
                              std::string& state, TStrings& cities) {
  state.clear();
  cities.Clear();
  IInterfacePtr cursor = HourGlassCursor();
  try {
    // The state is sent as it stands after the clearing: always empty.
    const TRDTRow row =
        Call(FExecutor, "GetLocation",
             {{"Country", country}, {"Postal_Code", postalCode}, {"TheState", state}});
    state = row.Column(0);
    cities.SetText(row.Column(1));
  } catch (const std::exception& e) {
    LogFailure(e, "GetLocation");
    return false;
  }
  return !state.empty();
}

bool TkxPostCode::GetPostcodesforCity(const std::string& country, const std::string& city,
                                      TStrings& postcodes, TStrings& states) {
  postcodes.Clear();
  states.Clear();
  IInterfacePtr cursor = HourGlassCursor();
  try {
    const TRDTRow row =
        Call(FExecutor, "GetPostcodesforCity", {{"Country", country}, {"City", city}});
    postcodes.SetText(row.Column(0));
    states.SetText(row.Column(1));
  } catch (const std::exception& e) {
    LogFailure(e, "GetPostcodesforCity");
    return false;
  }
  return states.Count() > 0;
}

bool TkxPostCode::GetCityStateForPostcode(const std::string& country, const std::string& postalCode,
                                          std::string& city, std::string& state) {
  city.clear();
  state.clear();
  IInterfacePtr cursor = HourGlassCursor();
  try {
    const TRDTRow row = Call(FExecutor, "GetCityStateForPostcode",
                             {{"PostalCode", postalCode}, {"Country", country}});
    city = row.Column(0);
    state = row.Column(1);
  } catch (const std::exception& e) {
    LogFailure(e, "GetCityStateForPostcode");
    return false;
  }
  return !city.empty() && !state.empty();
}

void TkxPostCode::GetMatchingCities(const std::string& country, const std::string& state,
                                    const std::string& cityFilter, TStrings& cities) {
  cities.Clear();
  IInterfacePtr cursor = HourGlassCursor();
  try {
    cities.SetText(Call(FExecutor, "GetMatchingCities",
                        {{"Country", country}, {"State", state}, {"CityFilter", cityFilter}})
                       .Column(0));
  } catch (const std::exception& e) {
    LogFailure(e, "GetMatchingCities");
  }
}

void RegisterPostCode() {
  RegistrarRegister<IPostCode, TkxPostCode>("ANY");
}

}  // namespace kx
