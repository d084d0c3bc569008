// The HTTP request log: one event per completed request (event 3004; 3006 for
// the other log call) in the manner of a web server's access log, written
// through the event-tracing log (framework/EventTraceLog.h) under its own
// provider. Cookie values, credentials and tokens are never written: the
// cookie item holds only cookie names, query and referrer parameters whose
// names mark secrets have their values replaced, and recording the cookie
// header is off by default.
//
// Thread safety: the HTTP sessions call it concurrently; it keeps no
// per-request state and the options are atomic.
#pragma once

#include <atomic>
#include <string>

#include "framework/EventTraceLog.h"
#include "transport/HTTPServer.h"

namespace kx {

class TkxHttpServerWinLog : public TkxWinEventLogBase, public virtual IHttpServerLog {
 public:
  static constexpr TGUID Provider = TGUID::Parse("{A2B722C3-394C-4AF9-84E4-B2DE7CA237C9}");
  // All seven option bits except the cookie bit.
  static constexpr uint8_t DefaultOptions = 0x7F & ~IHttpServerLog::OptionCookie;

  TGUID ProviderId() const override { return Provider; }
  uint8_t GetOptions() override { return FOptions.load(); }
  void LogOther(const THttpRequestLogRecord& record) override;
  void LogRequest(const THttpRequestLogRecord& record) override;
  void SetOptions(uint8_t options) override { FOptions.store(options); }

 private:
  void WriteRequest(uint16_t eventId, const THttpRequestLogRecord& record);
  std::atomic<uint8_t> FOptions{DefaultOptions};
};

// "a=1&token=x" -> "a=1&token=[redacted]": the values of parameters whose
// names mark a secret (token, password, secret, key, auth, session, code,
// signature, ...).
std::string RedactQueryText(const std::string& query);
// The cookie names of a Cookie header ("a=1; b=2" -> "a; b").
std::string CookieNamesText(const std::string& cookie);

// Registers the log as "IHttpServerLog" under "ANY".
void RegisterHttpServerWinLog();

}  // namespace kx
