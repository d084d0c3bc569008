// Small framework routines beside the logs: the TLS error logger that TLS
// client components call when a connection fails, the format settings of the
// system's default locale and the accessor of the application object.
#pragma once

#include <string>

#include "platform/FormatSettings.h"
#include "platform/Interface.h"

namespace kx {

class TApplication;

// What a TLS server can tell about a failed connection besides the error.
class ITLSServerErrorSource {
 public:
  virtual ~ITLSServerErrorSource() = default;
  // Empty when the client sent no server name.
  virtual std::string RequestedServerName() const = 0;
  // Empty when the client presented no certificate.
  virtual std::string ClientCertificateName() const = 0;
};

// "Sender = <class> ($<address>)" (or "Sender = nil "), for a TLS server the
// requested server name and the client certificate's name, then ", ErrorCode
// = <code>, ErrorDescription = <OpenSSL reason>, Fatal = True|False, Remote =
// True|False".
std::string TLSErrorText(const TObject* sender, int errorCode, bool fatal, bool remote);

// The process-wide TLS error logger. Stateless, so any thread may use it.
class TkxSBErrorLogger : public TObject {
 public:
  // The error event handler: writes Log(2, "TLS Error: " + TLSErrorText(...))
  // through the framework log (nothing when the framework is not running).
  void HandleError(const TObject* sender, int errorCode, bool fatal, bool remote) const;
};
TkxSBErrorLogger& GetSBErrorLogger();

// The format settings of the system's default locale (the locale configured
// for the machine in /etc/default/locale or /etc/locale.conf, not the
// environment of the user who runs the program); the fixed defaults when that
// locale is not installed.
void GetSystemFormatSettings(TFormatSettings& settings);
// Reads the locale from the given configuration file instead (tests).
void GetSystemFormatSettingsFrom(const std::string& localeConfigFile, TFormatSettings& settings);

// The application object (platform/Application.h).
TApplication& GetApplication();

}  // namespace kx
