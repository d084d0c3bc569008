// The passwords of the database accounts: the engine's administrator, the
// schema owner and the application account. None is built in: each
// installation generates its own on first use and keeps it as a protected key
// of DATABASE (sealed at rest, refused to remote readers, never logged).
#pragma once

#include <string>

namespace kx {

enum class TDatabaseAccount { Engine, Administrator, Application };

// The account's user name: "SYSDBA", "ORVANEDBA" or "ORVANEAPP".
const char* DatabaseAccountName(TDatabaseAccount account);

// The account's password from the running framework's store; a new random
// one is made and stored when there is none.
std::string DatabaseAccountPassword(TDatabaseAccount account);

// Makes the passwords that are still missing.
void EnsureDatabaseAccountPasswords();

// length letters and digits from the system's random source.
std::string GeneratePassword(size_t length);

}  // namespace kx
