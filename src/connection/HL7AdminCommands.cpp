#include "connection/HL7AdminCommands.h"

#include "connection/HL7Handler.h"
#include "core/errors/ExceptionFactory.h"
#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/StoreIntf.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "users/HL7Security.h"

namespace kx {

namespace {

enum TAdminCheck { acNone, acLocalClient, acEditConfiguration };

void AdminAlive(THL7Handler& handler) {
  handler.ResponseText = "OK";
}

void AdminLogin(THL7Handler& handler) {
  if (!handler.LoginWithRequestCredentials()) {
    handler.AccessDenied("HL7 Login");
    return;
  }
  handler.ResponseText = "UserLevel:" + std::to_string(handler.PermissionBits);
}

void AdminUpgradeYourClient(THL7Handler&) {
  throw Exception("Upgrade your Client");
}

void AdminStatsDenied(THL7Handler& handler) {
  handler.ResponseText = "Access Denied";
  handler.ResponseHeaders().Add("Content-type", "text/html");
}

// Old browsers get the classic answer; others are sent to the web client's report.
bool IsOldMSIE(const std::string& userAgent) {
  if (userAgent.find("Opera") != std::string::npos) return false;
  const size_t at = userAgent.find("MSIE ");
  if (at == std::string::npos || at + 5 >= userAgent.size()) return false;
  const char major = userAgent[at + 5];
  const bool oneDigit =
      at + 6 >= userAgent.size() || !std::isdigit(static_cast<unsigned char>(userAgent[at + 6]));
  return oneDigit && major >= '6' && major <= '8';
}

void AdminStats(THL7Handler& handler) {
  if (IsOldMSIE(handler.UserAgent)) {
    AdminStatsDenied(handler);
    return;
  }
  handler.StatusCode = 307;
  handler.RawResponseHead = THL7Handler::RedirectHead("/rest/html/zntr_online/index.html");
}

void AdminClientVersion(THL7Handler& handler) {
  const std::string name = handler.Params().Values("ClientName");
  const std::string version =
      name.empty() ? std::string() : GetFramework()->Storage()->ReadString("CLIENTS", name, "");
  if (version.empty()) throw EHL7ConfigError("Unknown Client");
  handler.ResponseText = version;
}

// Protected sections and keys (passwords, keys) never leave or enter the
// store through these methods.
void CheckSectionOpen(IkxStorage& storage, const std::string& section) {
  if (section.empty() || storage.IsSectionProtected(section))
    throw EHL7AccessException("Access Denied");
}

void AdminGetConfigSection(THL7Handler& handler) {
  const IkxStoragePtr storage = GetFramework()->Storage();
  const std::string section = handler.Params().Values("SECTION_NAME");
  TStringList lines;
  if (SameText(section, "ALL")) {
    WriteStorageAsIni(lines, *storage, false);
  } else {
    CheckSectionOpen(*storage, section);
    TStringList values;
    storage->ReadSectionValues(section, values);
    for (int i = 0; i < values.Count(); ++i)
      if (!storage->IsKeyProtected(section, values.Names(i))) lines.Add(values.At(i));
  }
  handler.ResponseText = lines.Text();
  handler.ResponseContentType = "text/plain";
}

// Every line is checked before any is written: a refused line leaves the
// section as it was.
void AdminSetConfigSection(THL7Handler& handler) {
  const IkxStoragePtr storage = GetFramework()->Storage();
  const std::string section = handler.Params().Values("SECTION_NAME");
  if (SameText(section, "ALL")) throw EHL7AccessException("Access Denied");
  CheckSectionOpen(*storage, section);
  TStringList lines;
  lines.SetText(handler.Data());
  std::vector<std::pair<std::string, std::string>> values;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines.At(i);
    if (Trim(line).empty()) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos || equals == 0)
      throw EHL7AccessException("Invalid configuration line " + std::to_string(i + 1));
    const std::string key = line.substr(0, equals);
    if (storage->IsKeyProtected(section, key)) throw EHL7AccessException("Access Denied");
    values.emplace_back(key, line.substr(equals + 1));
  }
  for (const auto& [key, value] : values) storage->WriteString(section, key, value);
  storage->UpdateFile();
  handler.ResponseText = "OK";
}

// Whether the method may run; a request without a user is answered 401 here.
bool CheckAdminAccess(THL7Handler& handler, TAdminCheck check) {
  switch (check) {
    case acNone:
      break;
    case acLocalClient:
      if (!handler.IsLocalClient()) throw EHL7AccessException("Remote IP");
      break;
    case acEditConfiguration:
      if (!handler.AuthenticateAndSecure()) {
        handler.AccessDenied("Administration");
        return false;
      }
      if (!handler.Security()->EditServerConfiguration())
        throw EHL7AccessException("Access Denied");
      break;
  }
  return true;
}

struct TAdminMethodRow {
  const char* Name;
  TAdminCheck Check;
  void (*Handler)(THL7Handler&);
};

constexpr TAdminMethodRow kAdminMethods[] = {
#define KX_ADMIN_METHOD(Name, Check, Handler) {Name, Check, Handler},
#include "connection/AdminMethods.def"
#undef KX_ADMIN_METHOD
};

void RunAdminMethod(THL7Handler& handler, const std::string& method) {
  for (const TAdminMethodRow& row : kAdminMethods) {
    if (!SameText(method, row.Name)) continue;
    if (CheckAdminAccess(handler, row.Check)) row.Handler(handler);
    return;
  }
  throw EHL7UnknownMethod("UNSUPPORTED Method \"" + method + "\"");
}

}  // namespace

void AdminCommand(THL7Handler& handler) {
  handler.ResponseText.clear();
  handler.CloseConnection = true;
  try {
    RunAdminMethod(handler, handler.Params().Values("METHOD"));
  } catch (const std::exception& e) {
    handler.HandleException(e);
  }
}

}  // namespace kx
