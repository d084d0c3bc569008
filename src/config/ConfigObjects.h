// The configuration objects' start-up work on the store: the password keys
// are marked as protected, so that remote configuration access refuses them,
// exports leave them out and the store keeps them encrypted at rest. At
// shutdown the cached configuration root is dropped.
#pragma once

namespace kx {

// Marks the protected rows of config/ConfigSettings.def (COMPLIANCE/ZUVA_Password,
// PKI/PASSWORD, VMRCACHE/CouchDbPassword), of db/DbSettings.def (DATABASE/password
// and the database account passwords) and ACME_State of
// every SERVER_TRANSPORT_TLS_* section as protected in the global storage, then
// seals their stored values.
void ProtectConfigurationKeys();

// Registers ProtectConfigurationKeys as the start-up procedure "ConfigObjects"
// at priority 1200, and ReleaseDefaultFrameworkConfig as the shutdown
// procedure "ConfigObjects" at priority 100.
void RegisterConfig();

}  // namespace kx
