#include "program/HttpServerWinLog.h"

#include "framework/FrameworkRegistry.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* Redacted = "[redacted]";

bool SecretName(const std::string& name) {
  static const char* const marks[] = {"token",  "password",   "passwd",  "pwd",    "secret",
                                      "key",    "auth",       "session", "code",   "sig",
                                      "ticket", "credential", "jwt",     "bearer", "otp"};
  const std::string lower = LowerCase(name);
  for (const char* mark : marks)
    if (lower.find(mark) != std::string::npos) return true;
  return false;
}

// The request time with its offset from UTC, as access logs write it.
std::string AccessLogTime(TDateTime value) {
  const int bias = -LocalTimeZoneBiasAt(value);  // minutes east of UTC
  const int minutes = bias < 0 ? -bias : bias;
  return FormatDateTime("dd/mmm/yyyy:hh:nn:ss", value) + (bias < 0 ? " -" : " +") +
         Format("%.2d%.2d", {minutes / 60, minutes % 60});
}

std::string Dash(const std::string& text) {
  return text.empty() ? std::string("-") : text;
}

}  // namespace

std::string RedactQueryText(const std::string& query) {
  std::string result;
  size_t start = 0;
  while (start <= query.size()) {
    size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    const size_t equals = part.find('=');
    if (!result.empty() || start > 0) result += '&';
    if (equals != std::string::npos && SecretName(part.substr(0, equals)))
      result += part.substr(0, equals + 1) + Redacted;
    else
      result += part;
    start = end + 1;
  }
  return result;
}

std::string CookieNamesText(const std::string& cookie) {
  std::string names;
  size_t start = 0;
  while (start < cookie.size()) {
    size_t end = cookie.find(';', start);
    if (end == std::string::npos) end = cookie.size();
    std::string part = Trim(cookie.substr(start, end - start));
    const size_t equals = part.find('=');
    if (equals != std::string::npos) part = Trim(part.substr(0, equals));
    if (!part.empty()) names += (names.empty() ? "" : "; ") + part;
    start = end + 1;
  }
  return names;
}

void TkxHttpServerWinLog::WriteRequest(uint16_t eventId, const THttpRequestLogRecord& record) {
  const uint8_t options = FOptions.load();
  const std::string query = RedactQueryText(record.QueryParams);
  std::string referrer;
  if (options & IHttpServerLog::OptionReferrer) {
    referrer = record.Referrer;
    const size_t mark = referrer.find('?');
    if (mark != std::string::npos)
      referrer = referrer.substr(0, mark + 1) + RedactQueryText(referrer.substr(mark + 1));
  }
  const std::string cookie =
      options & IHttpServerLog::OptionCookie ? CookieNamesText(record.Cookie) : std::string();
  const int64_t received = record.Counters ? record.Counters->BytesReceived() : 0;
  const int64_t sent = record.Counters ? record.Counters->BytesSent() : 0;
  const std::string target = record.Document + (query.empty() ? "" : "?" + query);
  const std::string message = Dash(record.RemoteAddress) + " - " + Dash(record.UserName) + " [" +
                              AccessLogTime(record.StartTime) + "] \"" + record.Method + " " +
                              target + " HTTP/" + record.Version + "\" " +
                              IntToStr(record.StatusCode) + " " + IntToStr(sent) + " \"" +
                              Dash(referrer) + "\" \"" + Dash(record.UserAgent) + "\"";
  TEventDescriptor descriptor;
  descriptor.Id = eventId;
  descriptor.Channel = 16;
  descriptor.Level = 4;
  WriteEvent(descriptor, message,
             {{"REQUEST_TIME", FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", record.StartTime)},
              {"CLIENT_ADDRESS", record.RemoteAddress},
              {"CLIENT_PORT", IntToStr(record.RemotePort)},
              {"USER_NAME", record.UserName},
              {"UNUSED", std::string()},
              {"SERVER_ADDRESS", record.LocalAddress},
              {"SERVER_PORT", IntToStr(record.LocalPort)},
              {"METHOD", record.Method},
              {"PATH", record.Document},
              {"QUERY", query},
              {"STATUS", IntToStr(record.StatusCode)},
              {"BYTES_SENT", IntToStr(sent)},
              {"BYTES_RECEIVED", IntToStr(received)},
              {"ELAPSED", IntToStr(record.Duration)},
              {"PROTOCOL_VERSION", record.Version},
              {"HOST", record.Host},
              {"USER_AGENT", record.UserAgent},
              {"COOKIE", cookie},
              {"REFERRER", referrer}});
}

void TkxHttpServerWinLog::LogOther(const THttpRequestLogRecord& record) {
  WriteRequest(3006, record);
}

void TkxHttpServerWinLog::LogRequest(const THttpRequestLogRecord& record) {
  WriteRequest(3004, record);
}

void RegisterHttpServerWinLog() {
  RegistrarRegister<IHttpServerLog, TkxHttpServerWinLog>("ANY");
}

}  // namespace kx
