// The exception factory: raises exceptions filled with the raiser's class,
// the error location and the program version; turns exceptions into the error
// text record of NAME=VALUE lines and back, so that an error raised on one
// server is raised again with the same class where the call came from; and
// turns the ERR segment of an HL7 reply into an exception.
//
// Thread safety: the class map is read and changed under the factory's own
// lock; every operation may run on any thread.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors/Exceptions.h"
#include "core/object/ClassMap.h"
#include "platform/SysUtils.h"

namespace kx {

class TStrings;
class TStringList;

// Content types of encrypted payloads, indexed by the encryption kind
// (etNone, etPGP, etLockBox, etPKI, etGNUPG, etUnknown, etPKICA).
inline constexpr std::array<std::string_view, 7> EncryptionContentTypes = {
    "application/hl7",           "application/pgp-encrypted",   "",
    "application/pki-encrypted", "application/gnupg-encrypted", "",
    "application/pki-encrypted"};

class TE_Factory {
 public:
  TE_Factory();
  TE_Factory(const TE_Factory&) = delete;
  TE_Factory& operator=(const TE_Factory&) = delete;

  // Raises CreateError(sender, exceptionClass, message).
  [[noreturn]] void RaiseError(const TObject* sender, const TExceptionClass* exceptionClass,
                               const std::string& message);
  template <class E>
  [[noreturn]] void RaiseError(const TObject* sender, const std::string& message) {
    RaiseError(sender, ExceptionClassOf<E>(), message);
  }
  [[noreturn]] void RaiseErrorFmt(const TObject* sender, const TExceptionClass* exceptionClass,
                                  std::string_view format, std::initializer_list<TVarRec> args);

  // An exception of the class with the message, its location (database layer
  // for database errors, else application server) and the sender's class name
  // ("Unknown" without a sender). A class that is not an HL7 exception is
  // carried as EDelphiError with NativeClassName set; an empty message then
  // becomes "Unknown Error (Type: <class>)".
  std::unique_ptr<EHL7Exception> CreateError(const TObject* sender,
                                             const TExceptionClass* exceptionClass,
                                             const std::string& message);
  // An exception of the class mapped from the name (EHL7Exception for names not
  // in the map) with the message, location application server and the
  // factory's version.
  std::unique_ptr<EHL7Exception> CreateException(const std::string& className,
                                                 const std::string& message);
  // Raises CreateException(class name of e, message of e).
  [[noreturn]] void RaiseAsMapped(const std::exception& e);
  // Raises a new exception of e's class (EDelphiError for exceptions that are
  // not HL7 exceptions) with e's message; RaisedBy carries the chain of
  // raisers: e's own, ", " and the sender's class name.
  [[noreturn]] void ReRaiseFrom(const TObject* sender, const std::exception& e);

  // The error text record of e: NAME=VALUE lines, each followed by CR LF, in
  // the order MESSAGE, LOCATION, VERSION, RAISEDBY, ERRORCODE, DELPHICLASSNAME,
  // CLASSNAME, INSTANCEID; empty values are left out. MESSAGE holds the first
  // line of the message; a message of several lines also travels whole, in
  // Base64, as MESSAGEBASE64 right after it, so that no line of it can be
  // read as a field of its own.
  std::string ExceptionToText(const std::exception& e);
  // Raises the exception that the record describes.
  [[noreturn]] void RaiseFromText(const std::string& text);
  // A record from parts: location is the EHL7Exception location byte; raisedBy
  // and errorCode are written as given.
  std::string ErrorToText(const std::string& className, const std::string& message,
                          uint8_t location, const std::string& raisedBy,
                          const std::string& errorCode);
  std::string ErrorClassToText(const TExceptionClass* exceptionClass, const std::string& message,
                               uint8_t location, const std::string& raisedBy,
                               const std::string& errorCode);

  // The exception mapped from the first error code of the ERR segment, or none
  // when its identifier names no class of the map.
  std::unique_ptr<EHL7Exception> CreateFromERR(const IHL7ErrorCodesPtr& err);
  // Raises EHL7ResponseException built from the ERR segment.
  [[noreturn]] void RaiseHL7Response(const TObject* sender, const IHL7ErrorCodesPtr& err);

  void RegisterExceptionClasses(std::initializer_list<const TExceptionClass*> classes);
  void UnregisterExceptionClasses(std::initializer_list<const TExceptionClass*> classes);

  // "<application title> : <version text of the running program>".
  const std::string& Version() const { return FVersion; }

 private:
  TClassMap<const TExceptionClass*> FClassMap;
  std::string FVersion;
  std::mutex FLock;
};

// The process-wide factory, created on first use.
TE_Factory& ExceptionFactory();

// "Client Application", "Application Server", "Database Layer", else "Unknown".
std::string LocationName(uint8_t location);
// By the low seven bits: "Normal", "Warning", "Validation", "Critical", "System", else "Other".
std::string SeverityText(int value);
// By the low seven bits: "Setup", "Client", "Server", "Remote", "Simple"; else
// raises Exception "Unknown Framework Type".
std::string FrameworkTypeText(int value);

// What the INI export reads of a configuration storage. The configuration
// storage (IkxStorage) has these operations with these signatures and can
// derive from this interface.
class IkxIniSource : public virtual IInterface {
 public:
  virtual bool IsKeyProtected(const std::string& section, const std::string& key) = 0;
  virtual bool IsSectionProtected(const std::string& section) = 0;
  virtual void ReadSections(TStringList& names) = 0;
  virtual void ReadSectionValues(const std::string& section, TStringList& lines) = 0;
};

// Appends the storage as INI text: "[section]", its key lines, an empty line,
// for every section; protected sections and keys only when asked.
void WriteStorageAsIni(TStrings& lines, IkxIniSource& storage, bool includeProtected);

}  // namespace kx
