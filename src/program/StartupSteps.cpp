#include "program/StartupSteps.h"

#include <langinfo.h>
#include <locale.h>

#include <memory>
#include <type_traits>

#include "config/FrameworkConfig.h"
#include "decisionsupport/StandardModels.h"
#include "framework/Frame.h"
#include "servershell/OneTimeStartupTasks.h"

namespace kx {

void GetOSCountryName(std::string& text) {
  text.clear();
  std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> locale(
      ::newlocale(LC_ADDRESS_MASK, "", static_cast<locale_t>(nullptr)), &::freelocale);
  if (!locale) return;
  const char* name = ::nl_langinfo_l(_NL_ADDRESS_COUNTRY_NAME, locale.get());
  if (name) text = name;
}

void CalculateServerCountry() {
  std::string country;
  GetOSCountryName(country);
  GetFrameworkConfig()->ServerParameters()->SetCountry(country);
}

void RegisterStartupSteps() {
  GetFrameworkReg().RegisterProcedures(700, "kxGelloR2RegistrationInit", RegisterStandardModels,
                                       UnregisterStandardModels);
  GetOneTimeStartupTasks()->RegisterTask(
      "CALCULATE_SERVER_COUNTRY", "Calculate and Set Server Country", CalculateServerCountry);
}

}  // namespace kx
