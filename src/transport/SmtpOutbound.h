// The direct sender: delivers one message straight to a mail exchanger of the
// recipient's domain (found with THostResolver::ResolveMX). A minimal blocking
// SMTP client on the transport's TCP socket that keeps the last error as text
// and reports every line it sends and receives to a log callback. It upgrades
// the connection with STARTTLS, verifying the exchanger's certificate, when
// the exchanger offers it, and refuses addresses or a HELO domain that hold a
// line break.
//
// Thread safety: a sender belongs to the thread that made it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "transport/TLSCertificates.h"

namespace kx {

class TElDuvSSLIOHandlerSocket;

// The HELO domain of a sender that sets none: the machine's fully qualified
// name, else its address as an address literal ("[192.0.2.1]").
std::string DefaultHeloDomain();

class TOutboundConnection {
 public:
  TOutboundConnection(const std::string& host, uint16_t port);
  virtual ~TOutboundConnection();
  TOutboundConnection(const TOutboundConnection&) = delete;
  TOutboundConnection& operator=(const TOutboundConnection&) = delete;

  // Everything of one reply the server sent; empty after an error or time-out.
  virtual std::string ReadAll();
  // Sends the text (and CR LF); a partial send goes on with the rest.
  virtual bool WriteLine(const std::string& text, bool addCRLF);
  virtual void Log(const std::string& text) {}
  virtual bool AfterConnect() { return false; }

  bool Connect(const std::string& host, uint16_t port);
  void Disconnect();
  void SetError(const std::string& message, bool withSocketError);

  const std::string& LastError() const { return FLastError; }
  bool Connected() const { return FConnected; }
  const std::string& Host() const { return FHost; }
  uint16_t Port() const { return FPort; }
  // Receive time-out of a reply (30,000 ms).
  void SetReadTimeout(int milliseconds) { FReadTimeout = milliseconds; }

 protected:
  // Connects the socket to the address; false with the socket error kept.
  virtual bool RawConnect(const std::string& address, uint16_t port);
  TElDuvSSLIOHandlerSocket& Socket() { return *FSocket; }
  // Constructs without connecting (for a subclass that sets itself up first).
  struct TNoConnect {};
  explicit TOutboundConnection(TNoConnect);
  int FReadTimeout = 30000;
  int FSocketError = 0;

 private:
  std::unique_ptr<TElDuvSSLIOHandlerSocket> FSocket;
  std::string FLastError;
  bool FConnected = false;
  std::string FHost;
  uint16_t FPort = 0;
};

class TSmtpOutbound : public TOutboundConnection {
 public:
  using TLogCallback = std::function<void(const std::string& text, int level)>;

  // Connects at once; options set afterwards apply to the next Connect.
  TSmtpOutbound(const std::string& host, uint16_t port, TLogCallback log = nullptr,
                const std::string& logPrefix = "smtp");

  std::string ReadAll() override;
  bool WriteLine(const std::string& text, bool addCRLF) override;
  void Log(const std::string& text) override;
  bool AfterConnect() override;

  void SetLog(const std::string& prefix, TLogCallback callback);
  bool CheckReply(int expected);
  // Sends the message to every recipient of the list (or to to when the list
  // is empty); true when the server took it for at least one recipient.
  bool SendMail(const std::string& data, const std::string& from,
                const std::vector<std::string>* recipients, const std::string& to);
  bool SendMailTo(const std::string& data, const std::string& from, const std::string& to);

  const std::string& HeloDomain() const { return FHeloDomain; }
  void SetHeloDomain(const std::string& domain) { FHeloDomain = domain; }
  // STARTTLS when the server offers it (on by default); the certificate is
  // verified against the storage (the system's roots without one) for the
  // exchanger's name.
  void SetStartTLS(bool value) { FStartTLS = value; }
  void SetTLSServerName(const std::string& name) { FTLSServerName = name; }
  void SetCertStorage(ItslCertStoragePtr storage) { FCertStorage = std::move(storage); }
  // Whether the last SendMail went over TLS.
  bool Encrypted() const { return FEncrypted; }

 protected:
  bool RawConnect(const std::string& address, uint16_t port) override;

 private:
  void Info(const std::string& text);
  bool Greet();
  std::string FHeloDomain;
  std::string FLogPrefix;
  TLogCallback FLogCallback;
  std::string FLastReply;
  bool FStartTLS = true;
  bool FEncrypted = false;
  std::string FTLSServerName;
  ItslCertStoragePtr FCertStorage;
};

}  // namespace kx
