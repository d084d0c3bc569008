// The built-in start-up steps: the GELLO standard models registered at
// priority 700 ("kxGelloR2RegistrationInit") and the one-time task that sets
// the server's country ("CALCULATE_SERVER_COUNTRY").
#pragma once

#include <string>

namespace kx {

// The name of the country of the user's configured location (the
// address-format locale, LC_ADDRESS, else LC_ALL or LANG); empty when no
// locale with a country is set.
void GetOSCountryName(std::string& text);
// The task: writes GetOSCountryName to SERVER/COUNTRY.
void CalculateServerCountry();

void RegisterStartupSteps();

}  // namespace kx
