#include "connection/HL7AdminCommands.h"

#include "connection/HL7Handler.h"
#include "core/errors/Exceptions.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

enum TAdminCheck { acNone, acLocalClient };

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
    if (row.Check == acLocalClient && !handler.IsLocalClient())
      throw EHL7AccessException("Remote IP");
    row.Handler(handler);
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
