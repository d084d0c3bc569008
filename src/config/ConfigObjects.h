// The configuration objects' start-up work on the store: the password keys
// are marked as protected, so that remote configuration access refuses them,
// exports leave them out and the store keeps them encrypted at rest. At
// shutdown the cached configuration root is dropped.
#pragma once

#include <string>

namespace kx {

// Marks as protected in the global storage the protected rows of
// config/ConfigSettings.def (COMPLIANCE/ZUVA_Password, PKI/PASSWORD,
// VMRCACHE/CouchDbPassword, DEMOGRAPHICS_CONNECTOR/SQL_PASSWORD,
// APPOINTMENTS/SMSPASSWORD) and of db/DbSettings.def (DATABASE/password and the
// database account passwords), adds the rules IsTLSACMEStateKey, the GnuPG
// passphrases and the LLP listener passwords, then seals the stored values
// still in clear.
void RegisterProtectedConfigurationKeys();

// True for "ACME_State" (any case) of a section that, without surrounding
// blanks and control characters, begins with "SERVER_TRANSPORT_TLS_" (any
// case): the certificate-renewal state of every TLS listener kind.
bool IsTLSACMEStateKey(const std::string& section, const std::string& key);

// Registers RegisterProtectedConfigurationKeys as the start-up procedure
// "ConfigObjects" at priority 1200, and ReleaseDefaultFrameworkConfig as the
// shutdown procedure "ConfigObjects" at priority 100.
void RegisterConfig();

}  // namespace kx
