#include "core/errors/ExceptionFactory.h"

#include "core/digests/Base64.h"
#include "core/system/DigestUtils.h"
#include "core/system/ModuleVersion.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace kx {

namespace excfactory_detail {

constexpr char UnitKxCommon[] = "lib\\core\\kxCommon";

// Every class of the HL7 exception tree, so that an exception object can be
// raised as its own class whichever way it was made.
const std::vector<const TExceptionClass*>& HL7ExceptionTree() {
  static const std::vector<const TExceptionClass*> tree = {
      ExceptionClassOf<EHL7Exception>(),
      ExceptionClassOf<EHL7Overloaded>(),
      ExceptionClassOf<EHL7ServerNotAccessible>(),
      ExceptionClassOf<EHL7ValidationError>(),
      ExceptionClassOf<EHL7UnknownMessage>(),
      ExceptionClassOf<EHL7UnknownMethod>(),
      ExceptionClassOf<EHL7FailedMethod>(),
      ExceptionClassOf<EHL7ParameterError>(),
      ExceptionClassOf<EHL7SocketError>(),
      ExceptionClassOf<EHL7ConfigError>(),
      ExceptionClassOf<EHL7NotImplemented>(),
      ExceptionClassOf<EHL7AppServerVersionError>(),
      ExceptionClassOf<EDelphiError>(),
      ExceptionClassOf<EHL7BadExceptionClass>(),
      ExceptionClassOf<EHL7DatabaseUnavailable>(),
      ExceptionClassOf<EHL7ImmutableViolationAttempt>(),
      ExceptionClassOf<EZI7RodizedException>(),
      ExceptionClassOf<EADLNotAvailableError>(),
      ExceptionClassOf<EHL7MethodNotImplemented>(),
      ExceptionClassOf<EHL7AuthenticationError>(),
      ExceptionClassOf<EHL7AccessException>(),
      ExceptionClassOf<EHL7RelayAccessException>(),
      ExceptionClassOf<EHL7PoolError>(),
      ExceptionClassOf<EHL7PoolOverflow>(),
      ExceptionClassOf<EHL7PoolOverflowWaitTimeout>(),
      ExceptionClassOf<EHL7PoolOverflowWaitFailed>(),
      ExceptionClassOf<EHL7PoolUnableToLockConnectionShuttingDown>(),
      ExceptionClassOf<EHL7PoolShutdownError>(),
      ExceptionClassOf<EHL7PoolShutdownErorrConnectionInUse>(),
      ExceptionClassOf<EHL7NetworkError>(),
      ExceptionClassOf<EHL7DateTimeException>(),
      ExceptionClassOf<EHL7DateTimeConversion>(),
      ExceptionClassOf<EHL7DateTimeTimeZoneInvalid>(),
      ExceptionClassOf<EHL7DateTimeTimeZoneMissing>(),
      ExceptionClassOf<EHL7ParserException>(),
      ExceptionClassOf<EHL7ParserTooFewSegmentsException>(),
      ExceptionClassOf<EHL7ParserNoMSHFHSException>(),
      ExceptionClassOf<EHL7ParserFieldSeparatorNotFoundException>(),
      ExceptionClassOf<EHl7ParserSegmentTooShortException>(),
      ExceptionClassOf<EHl7ParserInvalidDelimitersInMSHFHSException>(),
      ExceptionClassOf<EHl7ParserInvalidSegmentTooShortException>(),
      ExceptionClassOf<EHL7EncryptionError>(),
      ExceptionClassOf<EPGP_DKError>(),
      ExceptionClassOf<EGNUPGError>(),
      ExceptionClassOf<EGNUPGEncodeerror>(),
      ExceptionClassOf<EGNUPGDecodeError>(),
      ExceptionClassOf<EHL7RoutingException>(),
      ExceptionClassOf<EHL7RoutingInsufficientConfiguration>(),
      ExceptionClassOf<EHL7RoutingServerIsInactive>(),
      ExceptionClassOf<EHL7RoutingBadHL7Exception>(),
      ExceptionClassOf<EHL7RoutingBadPITException>(),
      ExceptionClassOf<EHL7RoutingExternalError>(),
      ExceptionClassOf<EHL7RoutingInternalError>(),
      ExceptionClassOf<EHL7RoutingEncryptionError>(),
      ExceptionClassOf<EHL7RoutingHTTPForwardException>(),
      ExceptionClassOf<EHL7RoutingRecipientUnroutable>(),
      ExceptionClassOf<EHL7RoutingBadSourceDataFormat>(),
      ExceptionClassOf<EHL7RoutingCommandFailed>(),
      ExceptionClassOf<EMIMSImportException>(),
      ExceptionClassOf<EMIMSImport_FilesMissing>(),
      ExceptionClassOf<EMIMS_ImportImageFileMissing>(),
      ExceptionClassOf<EMIMS_ImportCMIPDFFileMissing>(),
      ExceptionClassOf<EMIMS_ImportCMIPDFInvalidCMICode>(),
      ExceptionClassOf<EHL7ResponseException>(),
  };
  return tree;
}

// The classes that a received error record or ERR segment may name.
const std::vector<const TExceptionClass*>& MappedClasses() {
  static const std::vector<const TExceptionClass*> mapped = {
      ExceptionClassOf<EHL7Exception>(),
      ExceptionClassOf<EHL7Overloaded>(),
      ExceptionClassOf<EHL7ServerNotAccessible>(),
      ExceptionClassOf<EHL7AccessException>(),
      ExceptionClassOf<EHL7RelayAccessException>(),
      ExceptionClassOf<EHL7AuthenticationError>(),
      ExceptionClassOf<EHL7UnknownMessage>(),
      ExceptionClassOf<EHL7UnknownMethod>(),
      ExceptionClassOf<EDelphiError>(),
      ExceptionClassOf<EHL7BadExceptionClass>(),
      ExceptionClassOf<EHL7EncryptionError>(),
      ExceptionClassOf<EHL7ParserException>(),
      ExceptionClassOf<EHL7ResponseException>(),
      ExceptionClassOf<EHL7ValidationError>(),
      ExceptionClassOf<EHL7FailedMethod>(),
      ExceptionClassOf<EHL7ParameterError>(),
      ExceptionClassOf<EHL7SocketError>(),
      ExceptionClassOf<EHL7ConfigError>(),
      ExceptionClassOf<EHL7RoutingException>(),
      ExceptionClassOf<EHL7RoutingInsufficientConfiguration>(),
      ExceptionClassOf<EHL7RoutingRecipientUnroutable>(),
      ExceptionClassOf<EHL7RoutingServerIsInactive>(),
      ExceptionClassOf<EHL7RoutingBadHL7Exception>(),
      ExceptionClassOf<EHL7RoutingExternalError>(),
      ExceptionClassOf<EHL7RoutingInternalError>(),
      ExceptionClassOf<EHL7RoutingEncryptionError>(),
      ExceptionClassOf<EHL7RoutingBadSourceDataFormat>(),
      ExceptionClassOf<EHL7RoutingCommandFailed>(),
      ExceptionClassOf<EPGP_DKError>(),
      ExceptionClassOf<EGNUPGError>(),
      ExceptionClassOf<EHL7RoutingHTTPForwardException>(),
      ExceptionClassOf<EHL7PoolError>(),
      ExceptionClassOf<EHL7PoolUnableToLockConnectionShuttingDown>(),
      ExceptionClassOf<EHL7PoolOverflow>(),
      ExceptionClassOf<EHL7PoolShutdownError>(),
      ExceptionClassOf<EHL7PoolShutdownErorrConnectionInUse>(),
      ExceptionClassOf<EZI7RodizedException>(),
      ExceptionClassOf<EHL7NetworkError>(),
      ExceptionClassOf<EADLNotAvailableError>(),
      ExceptionClassOf<EHL7AppServerVersionError>(),
  };
  return mapped;
}

bool IsDatabaseError(const std::exception& e) {
  return dynamic_cast<const EDatabaseError*>(&e) != nullptr;
}

// The location byte as the record writes it: the record numbers the places
// the other way round (0 database layer ... 2 client application).
std::string RecordLocation(uint8_t location) {
  switch (location) {
    case elClientApplication:
      return "2";
    case elApplicationServer:
      return "1";
    case elDatabaseLayer:
      return "0";
    default:
      return "3";
  }
}

uint8_t LocationFromRecord(int value) {
  switch (value) {
    case 0:
      return elDatabaseLayer;
    case 1:
      return elApplicationServer;
    case 2:
      return elClientApplication;
    default:
      return elUnknown;
  }
}

// A record value must stay on its line: a line break inside it would start a
// line of its own that a reader takes for another NAME=VALUE pair.
std::string SingleLine(const std::string& value) {
  std::string text = value;
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  return text;
}

// The message goes in as its first line under MESSAGE, which every reader
// understands; a message of several lines also goes in whole, Base64-encoded,
// under MESSAGEBASE64, so that it comes back unchanged and none of its lines
// can pose as a field of the record.
void PutMessage(TStringList& record, const std::string& message) {
  const size_t breakAt = message.find_first_of("\r\n");
  record.SetValues("MESSAGE", message.substr(0, breakAt));
  if (breakAt != std::string::npos) record.SetValues("MESSAGEBASE64", Base64Encode(message));
}

std::string ReadMessage(const TStringList& record, const std::string& text) {
  const std::string encoded = record.Values("MESSAGEBASE64");
  if (!encoded.empty()) {
    try {
      return Base64DecodeToString(encoded);
    } catch (const Exception&) {
      // A damaged copy: fall back to the first line.
    }
  }
  if (record.IndexOfName("MESSAGE") >= 0) return record.Values("MESSAGE");
  return text;
}

std::string ApplicationTitle() {
  return ChangeFileExt(ExtractFileName(ProgramFileName()), "");
}

std::unique_ptr<EHL7Exception> AsHL7(std::unique_ptr<Exception> e) {
  if (auto* hl7 = dynamic_cast<EHL7Exception*>(e.get())) {
    e.release();
    return std::unique_ptr<EHL7Exception>(hl7);
  }
  return nullptr;
}

}  // namespace excfactory_detail

// ---- Exception classes with behaviour ---------------------------------------------

EPGP_DKError::EPGP_DKError(std::string message, int32_t code, int32_t value2, int32_t value3)
    : EHL7EncryptionError(std::move(message)), FValue2(value2), FValue3(value3) {
  SetErrorCode(code);
  SetLocation(elApplicationServer);
}

EHL7ResponseException::EHL7ResponseException(const IHL7ErrorCodesPtr& err,
                                             std::shared_ptr<const EHL7Exception> inner)
    : FERR(err), FInner(std::move(inner)) {
  Assert(static_cast<bool>(err), "", excfactory_detail::UnitKxCommon, 3163);
  const int count = err->ErrorCodeCount();
  if (count <= 0) {
    SetMessage("Unknown HL7 Error");
  } else {
    SetMessage(err->ErrorCodeText(0));
    SetErrorCode(StrToIntDef(err->ErrorCodeIdentifier(0), 0));
  }
  for (int i = 0; i < count; ++i)
    FErrors.emplace_back(err->ErrorCodeText(i), StrToIntDef(err->ErrorCodeIdentifier(i), 0));
}

void RaiseObject(const EHL7Exception& e) {
  if (const TExceptionClass* own = e.MetaClass(); own && own->Type() == typeid(e)) own->Raise(e);
  for (const TExceptionClass* cls : excfactory_detail::HL7ExceptionTree())
    if (cls->Type() == typeid(e)) cls->Raise(e);
  throw e;
}

// ---- The factory --------------------------------------------------------------------

TE_Factory::TE_Factory() {
  FClassMap.SetDefaultClass(ExceptionClassOf<EHL7Exception>());
  for (const TExceptionClass* cls : excfactory_detail::MappedClasses()) FClassMap.AddClass(cls);
  try {
    FVersion = excfactory_detail::ApplicationTitle() + " : " +
               TModuleVersion::CreateForProgram().GetVersionText();
  } catch (const std::exception&) {
    FVersion = ChangeFileExt(ExtractFileName(ProgramFileName()), "");
  }
}

TE_Factory& ExceptionFactory() {
  static TE_Factory factory;
  return factory;
}

void TE_Factory::RaiseError(const TObject* sender, const TExceptionClass* exceptionClass,
                            const std::string& message) {
  RaiseObject(*CreateError(sender, exceptionClass, message));
}

void TE_Factory::RaiseErrorFmt(const TObject* sender, const TExceptionClass* exceptionClass,
                               std::string_view format, std::initializer_list<TVarRec> args) {
  RaiseError(sender, exceptionClass, Format(format, args));
}

std::unique_ptr<EHL7Exception> TE_Factory::CreateError(const TObject* sender,
                                                       const TExceptionClass* exceptionClass,
                                                       const std::string& message) {
  std::unique_ptr<Exception> raw = exceptionClass->Construct(message);
  const std::string text =
      message.empty() ? "Unknown Error (Type: " + exceptionClass->ClassName() + ")" : message;
  const uint8_t location =
      excfactory_detail::IsDatabaseError(*raw) ? elDatabaseLayer : elApplicationServer;
  std::unique_ptr<EHL7Exception> e = excfactory_detail::AsHL7(std::move(raw));
  if (!e) {
    e = excfactory_detail::AsHL7(ExceptionClassOf<EDelphiError>()->Construct(text));
    e->SetNativeClassName(exceptionClass->ClassName());
  }
  e->SetLocation(location);
  e->SetRaisedBy(SenderClassName(sender));
  e->SetVersion(FVersion);
  return e;
}

std::unique_ptr<EHL7Exception> TE_Factory::CreateException(const std::string& className,
                                                           const std::string& message) {
  const TExceptionClass* cls;
  {
    std::lock_guard<std::mutex> lock(FLock);
    cls = FClassMap.GetClass(className);
  }
  Assert(cls != nullptr, "", excfactory_detail::UnitKxCommon, 2842);
  std::unique_ptr<EHL7Exception> e = excfactory_detail::AsHL7(cls->Construct(message));
  // Only HL7 exception classes belong in the map; anything else is carried as one.
  if (!e) {
    e = excfactory_detail::AsHL7(ExceptionClassOf<EDelphiError>()->Construct(message));
    e->SetNativeClassName(cls->ClassName());
  }
  e->SetLocation(elApplicationServer);
  e->SetVersion(FVersion);
  return e;
}

void TE_Factory::RaiseAsMapped(const std::exception& e) {
  RaiseObject(*CreateException(ExceptionClassName(e), ExceptionMessage(e)));
}

void TE_Factory::ReRaiseFrom(const TObject* sender, const std::exception& e) {
  const auto* hl7 = dynamic_cast<const EHL7Exception*>(&e);
  std::unique_ptr<EHL7Exception> raised =
      CreateException(hl7 ? hl7->ClassName() : std::string("EDelphiError"), ExceptionMessage(e));
  const std::string previous = hl7 ? hl7->RaisedBy() : std::string();
  raised->SetRaisedBy(previous.empty() ? SenderClassName(sender)
                                       : previous + ", " + SenderClassName(sender));
  RaiseObject(*raised);
}

std::string TE_Factory::ExceptionToText(const std::exception& e) {
  using excfactory_detail::SingleLine;
  TStringList record;
  excfactory_detail::PutMessage(record, ExceptionMessage(e));
  record.SetValues("LOCATION", excfactory_detail::IsDatabaseError(e) ? "0" : "1");
  record.SetValues("VERSION", SingleLine(FVersion));
  if (const auto* hl7 = dynamic_cast<const EHL7Exception*>(&e)) {
    record.SetValues("RAISEDBY", SingleLine(hl7->RaisedBy()));
    record.SetValues("ERRORCODE", IntToStr(hl7->ErrorCode()));
    record.SetValues("DELPHICLASSNAME", SingleLine(hl7->NativeClassName()));
    record.SetValues("CLASSNAME", hl7->ClassName());
  } else {
    record.SetValues("RAISEDBY", "UNKNOWN");
    record.SetValues("ERRORCODE", "-1");
    record.SetValues("DELPHICLASSNAME", ExceptionClassName(e));
    record.SetValues("CLASSNAME", "EDelphiError");
  }
  record.SetValues("INSTANCEID", CreateGUIDString());
  return record.Text();
}

void TE_Factory::RaiseFromText(const std::string& text) {
  TStringList record;
  record.SetText(text);
  const uint8_t location =
      excfactory_detail::LocationFromRecord(StrToIntDef(record.Values("LOCATION"), 1));
  const std::string message =
      "Error in " + LocationName(location) + "\r\n" + excfactory_detail::ReadMessage(record, text);
  std::unique_ptr<EHL7Exception> e = CreateException(record.Values("CLASSNAME"), message);
  e->SetErrorCode(StrToIntDef(record.Values("ERRORCODE"), -1));
  e->SetLocation(location);
  e->SetNativeClassName(record.Values("DELPHICLASSNAME"));
  e->SetRaisedBy(record.Values("RAISEDBY"));
  e->SetVersion(record.Values("VERSION"));
  e->SetInstanceID(record.Values("INSTANCEID"));
  RaiseObject(*e);
}

std::string TE_Factory::ErrorToText(const std::string& className, const std::string& message,
                                    uint8_t location, const std::string& raisedBy,
                                    const std::string& errorCode) {
  using excfactory_detail::SingleLine;
  TStringList record;
  excfactory_detail::PutMessage(record, message);
  record.SetValues("LOCATION", excfactory_detail::RecordLocation(location));
  record.SetValues("RAISEDBY", SingleLine(raisedBy));
  record.SetValues("ERRORCODE", SingleLine(errorCode));
  record.SetValues("CLASSNAME", SingleLine(className));
  record.SetValues("VERSION", SingleLine(FVersion));
  record.SetValues("INSTANCEID", CreateGUIDString());
  return record.Text();
}

std::string TE_Factory::ErrorClassToText(const TExceptionClass* exceptionClass,
                                         const std::string& message, uint8_t location,
                                         const std::string& raisedBy,
                                         const std::string& errorCode) {
  return ErrorToText(exceptionClass->ClassName(), message, location, raisedBy, errorCode);
}

std::unique_ptr<EHL7Exception> TE_Factory::CreateFromERR(const IHL7ErrorCodesPtr& err) {
  Assert(static_cast<bool>(err), "", excfactory_detail::UnitKxCommon, 3163);
  if (err->ErrorCodeCount() <= 0) return nullptr;
  const std::string identifier = err->ErrorCodeIdentifier(0);
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FClassMap.HasClass(identifier)) return nullptr;
  }
  return CreateException(identifier, err->ErrorCodeText(0));
}

void TE_Factory::RaiseHL7Response(const TObject* sender, const IHL7ErrorCodesPtr& err) {
  std::shared_ptr<const EHL7Exception> inner = err ? CreateFromERR(err) : nullptr;
  EHL7ResponseException e(err, std::move(inner));
  e.SetLocation(elApplicationServer);
  e.SetRaisedBy(SenderClassName(sender));
  e.SetVersion(FVersion);
  throw e;
}

void TE_Factory::RegisterExceptionClasses(std::initializer_list<const TExceptionClass*> classes) {
  std::lock_guard<std::mutex> lock(FLock);
  for (const TExceptionClass* cls : classes) FClassMap.AddClass(cls);
}

void TE_Factory::UnregisterExceptionClasses(std::initializer_list<const TExceptionClass*> classes) {
  std::lock_guard<std::mutex> lock(FLock);
  for (const TExceptionClass* cls : classes) FClassMap.RemoveClass(cls);
}

// ---- Small tables -----------------------------------------------------------------------

std::string LocationName(uint8_t location) {
  switch (location) {
    case elClientApplication:
      return "Client Application";
    case elApplicationServer:
      return "Application Server";
    case elDatabaseLayer:
      return "Database Layer";
    default:
      return "Unknown";
  }
}

std::string SeverityText(int value) {
  switch (value & 0x7F) {
    case 0:
      return "Normal";
    case 1:
      return "Warning";
    case 2:
      return "Validation";
    case 3:
      return "Critical";
    case 4:
      return "System";
    default:
      return "Other";
  }
}

std::string FrameworkTypeText(int value) {
  switch (value & 0x7F) {
    case 0:
      return "Setup";
    case 1:
      return "Client";
    case 2:
      return "Server";
    case 3:
      return "Remote";
    case 4:
      return "Simple";
    default:
      throw Exception("Unknown Framework Type");
  }
}

void WriteStorageAsIni(TStrings& lines, IkxIniSource& storage, bool includeProtected) {
  struct TUpdateScope {
    TStrings& Lines;
    explicit TUpdateScope(TStrings& l) : Lines(l) { Lines.BeginUpdate(); }
    ~TUpdateScope() { Lines.EndUpdate(); }
  } scope(lines);
  TStringList sections;
  storage.ReadSections(sections);
  for (int s = 0; s < sections.Count(); ++s) {
    const std::string section = sections[s];
    if (!includeProtected && storage.IsSectionProtected(section)) continue;
    lines.Add("[" + section + "]");
    TStringList values;
    storage.ReadSectionValues(section, values);
    for (int k = 0; k < values.Count(); ++k) {
      if (!includeProtected && storage.IsKeyProtected(section, values.Names(k))) continue;
      lines.Add(values[k]);
    }
    lines.Add("");
  }
}

}  // namespace kx
