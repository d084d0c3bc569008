#include "transport/SmtpOutbound.h"

#include <netdb.h>

#include <chrono>

#include "transport/SocketErrors.h"
#include "transport/TLSClient.h"
#include "transport/Transport.h"
#include "transport/TransportErrors.h"
#include "transport/TransportUtils.h"

namespace kx {
namespace {

constexpr size_t kMaxReply = 64 * 1024;

// Whether the text ends a complete SMTP reply: its last line ends with CR LF
// and is not a continuation ("250-").
bool CompleteReply(const std::string& text) {
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return false;
  const size_t start = text.rfind("\r\n", text.size() - 3);
  const std::string last = text.substr(start == std::string::npos ? 0 : start + 2);
  return last.size() < 4 || last[3] != '-';
}

// Each line of the data that starts with "." gets another "." (RFC 5321,
// 4.5.2), and the data ends with CR LF.
std::string DotStuffed(const std::string& data) {
  std::string out;
  out.reserve(data.size() + data.size() / 64 + 2);
  bool lineStart = true;
  for (const char c : data) {
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = c == '\n';
  }
  if (out.size() < 2 || out.compare(out.size() - 2, 2, "\r\n") != 0) out += "\r\n";
  return out;
}

}  // namespace

std::string DefaultHeloDomain() {
  const std::string name = LocalHostName();
  if (!name.empty()) {
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found) {
      std::string canonical = found->ai_canonname ? found->ai_canonname : "";
      ::freeaddrinfo(found);
      if (canonical.find('.') != std::string::npos) return canonical;
    }
    if (name.find('.') != std::string::npos) return name;
  }
  std::string address;
  try {
    address = LocalHostAddress();
  } catch (const Exception&) {
  }
  return "[" + (address.empty() ? std::string("127.0.0.1") : address) + "]";
}

// ---------------------------------------------------------------------------
// TOutboundConnection

TOutboundConnection::TOutboundConnection(const std::string& host, uint16_t port) {
  Connect(host, port);
}

TOutboundConnection::TOutboundConnection(TNoConnect) {}

TOutboundConnection::~TOutboundConnection() {
  Disconnect();
}

void TOutboundConnection::SetError(const std::string& message, bool withSocketError) {
  FLastError = "[TOutboundConnection]: " + message;
  if (withSocketError && FSocketError != 0)
    FLastError += " (Winsock error " + std::to_string(FSocketError) + ")";
  Log(FLastError);
}

bool TOutboundConnection::RawConnect(const std::string& address, uint16_t port) {
  try {
    FSocket->RawConnect(address, port);
    return true;
  } catch (const EtslSocketError& e) {
    FSocketError = e.ErrorCode();
    return false;
  }
}

bool TOutboundConnection::Connect(const std::string& host, uint16_t port) {
  FHost = host;
  FPort = port;
  Disconnect();
  FSocketError = 0;
  if (port == 0) {
    SetError("Cannot use port number 0", false);
    return false;
  }
  std::string address = host;
  if (!IsIPv4Text(host)) {
    try {
      address = ResolveIPv4Text(host);
    } catch (const EtslSocketError& e) {
      FSocketError = e.ErrorCode();
      SetError("Unknown/Invalid host: " + host, true);
      return false;
    }
  }
  FSocket = std::make_unique<TElDuvSSLIOHandlerSocket>();
  if (!RawConnect(address, port)) {
    FSocket.reset();
    SetError("Connect failed", true);
    return false;
  }
  if (!AfterConnect()) {
    FSocket.reset();
    return false;
  }
  FConnected = true;
  return true;
}

void TOutboundConnection::Disconnect() {
  if (FSocket) {
    try {
      FSocket->Disconnect();
    } catch (const Exception&) {
    }
  }
  FSocket.reset();
  FConnected = false;
}

std::string TOutboundConnection::ReadAll() {
  std::string reply;
  if (!FSocket) return reply;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(FReadTimeout);
  char buffer[1033];
  try {
    while (!CompleteReply(reply)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !FSocket->Readable(static_cast<int>(left.count()))) {
        FSocketError = WSAETIMEDOUT;
        SetError("Error reading socket", true);
        return {};
      }
      const int got = FSocket->Recv(buffer, sizeof buffer);
      if (got <= 0) break;
      reply.append(buffer, static_cast<size_t>(got));
      if (reply.size() > kMaxReply) {
        SetError("Reply too long", false);
        return {};
      }
    }
  } catch (const EtslException& e) {
    const auto* socketError = dynamic_cast<const EtslSocketError*>(&e);
    FSocketError = socketError ? socketError->ErrorCode() : 0;
    SetError("Error reading socket", true);
    return {};
  }
  return reply;
}

bool TOutboundConnection::WriteLine(const std::string& text, bool addCRLF) {
  if (!FSocket) return false;
  const std::string line = addCRLF ? text + "\r\n" : text;
  try {
    for (size_t sent = 0; sent < line.size();) {
      const int n = FSocket->Send(line.data() + sent, static_cast<int>(line.size() - sent));
      if (n <= 0) throw EtslSocketError("send", WSAECONNRESET);
      sent += static_cast<size_t>(n);
    }
  } catch (const EtslException& e) {
    const auto* socketError = dynamic_cast<const EtslSocketError*>(&e);
    FSocketError = socketError ? socketError->ErrorCode() : 0;
    SetError("Error writing to socket", true);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------
// TSmtpOutbound

TSmtpOutbound::TSmtpOutbound(const std::string& host, uint16_t port, TLogCallback log,
                             const std::string& logPrefix)
    : TOutboundConnection(TNoConnect{}),
      FHeloDomain(DefaultHeloDomain()),
      FLogPrefix(logPrefix),
      FLogCallback(std::move(log)) {
  Connect(host, port);
}

void TSmtpOutbound::SetLog(const std::string& prefix, TLogCallback callback) {
  FLogPrefix = prefix;
  FLogCallback = std::move(callback);
}

void TSmtpOutbound::Info(const std::string& text) {
  if (FLogCallback) FLogCallback(FLogPrefix + " " + text, 4);
}

void TSmtpOutbound::Log(const std::string& text) {
  if (FLogCallback) FLogCallback(FLogPrefix + " ERROR:" + text, 2);
}

bool TSmtpOutbound::RawConnect(const std::string& address, uint16_t port) {
  FReadTimeout = 30000;
  return TOutboundConnection::RawConnect(address, port);
}

std::string TSmtpOutbound::ReadAll() {
  std::string text = TOutboundConnection::ReadAll();
  Info("S->C: " + text);
  return text;
}

bool TSmtpOutbound::WriteLine(const std::string& text, bool addCRLF) {
  const bool ok = TOutboundConnection::WriteLine(text, addCRLF);
  Info("C->S: " + text + (ok ? "" : " <-FAILED!"));
  return ok;
}

bool TSmtpOutbound::AfterConnect() {
  return CheckReply(220);
}

bool TSmtpOutbound::CheckReply(int expected) {
  const std::string reply = ReadAll();
  FLastReply = reply;
  if (reply.empty()) {
    SetError("Timed out reading socket", true);
    return false;
  }
  int code = 500;
  if (reply.size() >= 3 && std::isdigit(static_cast<unsigned char>(reply[0])) &&
      std::isdigit(static_cast<unsigned char>(reply[1])) &&
      std::isdigit(static_cast<unsigned char>(reply[2])))
    code = std::stoi(reply.substr(0, 3));
  const bool good = expected != 0 ? code == expected : code >= 200 && code < 400;
  if (!good) SetError("SendMail error: " + reply, false);
  return good;
}

bool TSmtpOutbound::Greet() {
  // EHLO first: only it tells whether the server offers STARTTLS. A server
  // that does not know it gets HELO.
  if (!WriteLine("EHLO " + FHeloDomain, true)) return false;
  if (!CheckReply(0)) {
    if (!WriteLine("HELO " + FHeloDomain, true)) return false;
    return CheckReply(0);
  }
  if (!FStartTLS || FLastReply.find("STARTTLS") == std::string::npos) return true;
  if (!WriteLine("STARTTLS", true) || !CheckReply(220)) return false;
  Socket().SetCertStorage(FCertStorage);
  try {
    Socket().StartTLS(FTLSServerName.empty() ? Host() : FTLSServerName);
  } catch (const EtslException& e) {
    // No fall-back to plain text: a message that was to be protected is not sent.
    SetError("STARTTLS failed: " + e.Message(), false);
    return false;
  }
  FEncrypted = true;
  if (!WriteLine("EHLO " + FHeloDomain, true)) return false;
  return CheckReply(0);
}

bool TSmtpOutbound::SendMail(const std::string& data, const std::string& from,
                             const std::vector<std::string>* recipients, const std::string& to) {
  if (!Connected()) return false;
  FEncrypted = false;
  bool broken = HasLineBreak(from) || HasLineBreak(to) || HasLineBreak(FHeloDomain);
  if (recipients)
    for (const auto& r : *recipients) broken = broken || HasLineBreak(r);
  if (broken) {
    SetError("Line break in an address or the HELO domain refused", false);
    Disconnect();
    return false;
  }
  bool ok = Greet() && WriteLine("MAIL FROM: " + from, true) && CheckReply(0);
  if (ok) {
    if (recipients) {
      bool accepted = false;
      for (const auto& r : *recipients) {
        if (r.empty()) continue;
        if (!WriteLine("RCPT TO: " + r, true)) break;
        if (CheckReply(0)) accepted = true;
      }
      ok = accepted;
    } else {
      ok = WriteLine("RCPT TO: " + to, true) && CheckReply(0);
    }
  }
  ok = ok && WriteLine("DATA", true) && CheckReply(354);
  ok = ok && WriteLine(DotStuffed(data), false) && WriteLine(".", true) && CheckReply(0);
  ok = ok && WriteLine("QUIT", true) && CheckReply(0);
  Disconnect();
  return ok;
}

bool TSmtpOutbound::SendMailTo(const std::string& data, const std::string& from,
                               const std::string& to) {
  return SendMail(data, from, nullptr, to);
}

}  // namespace kx
