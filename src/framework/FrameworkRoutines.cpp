#include "framework/FrameworkRoutines.h"

#include <langinfo.h>
#include <locale.h>
#include <openssl/crypto.h>
#include <openssl/err.h>

#include <cstdio>
#include <memory>

#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

std::string TrueFalse(bool value) {
  return value ? "True" : "False";
}

// strftime patterns of the locale to the run time's picture letters.
std::string PictureFromStrftime(const std::string& pattern) {
  std::string result;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      result += pattern[i];
      continue;
    }
    char c = pattern[++i];
    if (c == 'E' || c == 'O' || c == '-' || c == '_' || c == '0') {
      if (i + 1 == pattern.size()) break;
      c = pattern[++i];
    }
    switch (c) {
      case 'd':
        result += "dd";
        break;
      case 'e':
        result += "d";
        break;
      case 'm':
        result += "mm";
        break;
      case 'b':
      case 'h':
        result += "mmm";
        break;
      case 'B':
        result += "mmmm";
        break;
      case 'Y':
        result += "yyyy";
        break;
      case 'y':
        result += "yy";
        break;
      case 'H':
      case 'I':
        result += "hh";
        break;
      case 'k':
      case 'l':
        result += "h";
        break;
      case 'M':
        result += "nn";
        break;
      case 'S':
        result += "ss";
        break;
      case 'p':
        result += "ampm";
        break;
      case 'T':
        result += "hh:nn:ss";
        break;
      case 'R':
        result += "hh:nn";
        break;
      case 'D':
        result += "mm/dd/yy";
        break;
      case 'F':
        result += "yyyy-mm-dd";
        break;
      case 'a':
        result += "ddd";
        break;
      case 'A':
        result += "dddd";
        break;
      case '%':
        result += '%';
        break;
      default:
        break;
    }
  }
  return Trim(result);
}

char FirstSeparator(const std::string& picture, char fallback) {
  for (char c : picture)
    if (!std::isalpha(static_cast<unsigned char>(c)) && c != ' ') return c;
  return fallback;
}

std::string ConfiguredLocale(const std::string& fileName) {
  if (!FileExists(fileName)) return {};
  // The file holds NAME=value lines without a section.
  TStringList lines;
  lines.SetText(ReadFileToString(fileName));
  std::string value;
  for (const char* name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    for (int i = 0; i < lines.Count() && value.empty(); ++i) {
      const std::string line = Trim(lines[i]);
      if (line.rfind(std::string(name) + "=", 0) == 0)
        value = Trim(line.substr(line.find('=') + 1));
    }
    if (!value.empty()) break;
  }
  return AnsiDequotedStr(value, '"');
}

}  // namespace

std::string TLSErrorText(const TObject* sender, int errorCode, bool fatal, bool remote) {
  std::string text;
  if (sender) {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(sender));
    text = "Sender = " + sender->ClassName() + " ($" + address + ")";
    if (auto server = dynamic_cast<const ITLSServerErrorSource*>(sender)) {
      const std::string serverName = server->RequestedServerName();
      if (!serverName.empty()) text += ", ServerName = \"" + serverName + "\"";
      const std::string certificate = server->ClientCertificateName();
      text += certificate.empty() ? std::string(", CertificateName is empty")
                                  : ", CertificateName = \"" + certificate + "\"";
    }
  } else {
    text = "Sender = nil ";
  }
  // The reason texts are loaded once per process; the TLS layer adds its own.
  ::OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
  const char* reason = ::ERR_reason_error_string(static_cast<unsigned long>(errorCode));
  text += ", ErrorCode = " + std::to_string(errorCode) +
          ", ErrorDescription = " + (reason ? std::string(reason) : std::string("unknown")) +
          ", Fatal = " + TrueFalse(fatal) + ", Remote = " + TrueFalse(remote);
  return text;
}

void TkxSBErrorLogger::HandleError(const TObject* sender, int errorCode, bool fatal,
                                   bool remote) const {
  if (!DefaultFrameworkRunning()) return;
  GetFramework()->Log()->Log(
      llError, "TLS Error: " + TLSErrorText(sender, errorCode, fatal, remote), std::string());
}

TkxSBErrorLogger& GetSBErrorLogger() {
  static TkxSBErrorLogger logger;
  return logger;
}

void GetSystemFormatSettingsFrom(const std::string& localeConfigFile, TFormatSettings& settings) {
  settings = DefaultFormatSettings();
  const std::string name = ConfiguredLocale(localeConfigFile);
  if (name.empty()) return;
  std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&::freelocale)> locale(
      ::newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(nullptr)), &::freelocale);
  if (!locale) return;
  locale_t l = locale.get();
  const std::string radix = ::nl_langinfo_l(RADIXCHAR, l);
  if (radix.size() == 1) settings.DecimalSeparator = radix[0];
  const std::string thousands = ::nl_langinfo_l(THOUSEP, l);
  if (thousands.size() == 1) settings.ThousandSeparator = thousands[0];
  const std::string date = PictureFromStrftime(::nl_langinfo_l(D_FMT, l));
  if (!date.empty()) {
    settings.ShortDateFormat = date;
    settings.DateSeparator = FirstSeparator(date, settings.DateSeparator);
  }
  const std::string time = PictureFromStrftime(::nl_langinfo_l(T_FMT, l));
  if (!time.empty()) {
    settings.LongTimeFormat = time;
    settings.TimeSeparator = FirstSeparator(time, settings.TimeSeparator);
  }
  const std::string am = ::nl_langinfo_l(AM_STR, l);
  const std::string pm = ::nl_langinfo_l(PM_STR, l);
  if (!am.empty()) settings.TimeAMString = am;
  if (!pm.empty()) settings.TimePMString = pm;
  for (int i = 0; i < 12; ++i) {
    settings.ShortMonthNames[i] = ::nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), l);
    settings.LongMonthNames[i] = ::nl_langinfo_l(static_cast<nl_item>(MON_1 + i), l);
  }
  for (int i = 0; i < 7; ++i) {
    settings.ShortDayNames[i] = ::nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), l);
    settings.LongDayNames[i] = ::nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), l);
  }
}

void GetSystemFormatSettings(TFormatSettings& settings) {
  const std::string file =
      FileExists("/etc/default/locale") ? "/etc/default/locale" : "/etc/locale.conf";
  GetSystemFormatSettingsFrom(file, settings);
}

TApplication& GetApplication() {
  return Application();
}

}  // namespace kx
