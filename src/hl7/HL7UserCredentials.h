// The secrets that user registration and user records carry, kept safe:
// passwords as salted, slow hashes that never leave the server; registration
// tokens as single-use, short-lived values of which only a hash is stored;
// configuration file names from registrations as plain base names.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/DateTime.h"

namespace kx {

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>": PBKDF2-HMAC-SHA256
// over the password with a fresh 16-byte random salt.
std::string HashUserPassword(const std::string& Password);
// True when Password gives Stored's hash (compared in constant time); false
// for a stored text that is no such hash.
bool VerifyUserPassword(const std::string& Password, const std::string& Stored);

// The base name a registration may give a configuration file: refused (raises
// EHL7ParameterError, without the name) unless it is already a safe base name:
// no folder part, no leading dots, no characters a file name cannot hold.
std::string CheckedConfigFileName(const std::string& Name);

// Registration tokens: Issue answers a new random token and keeps only its
// SHA-256 with the end of its validity; Redeem accepts a token once, before
// that end, and forgets it. Thread safe.
class TRegistrationTokens {
 public:
  explicit TRegistrationTokens(double ValidityDays) : FValidityDays(ValidityDays) {}
  std::string Issue(TDateTime Now);
  bool Redeem(const std::string& Token, TDateTime Now);
  // Hashes held (expired ones are dropped by Issue and Redeem).
  size_t Pending();

 private:
  void DropExpired(TDateTime Now);

  double FValidityDays;
  std::mutex FLock;
  std::map<std::string, TDateTime> FHashes;  // SHA-256 hex -> end of validity
};

}  // namespace kx
