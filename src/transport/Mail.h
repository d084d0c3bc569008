// Internet mail: messages with addresses, subject, body lines and MIME
// attachments written as RFC 822 text onto a text connection, the SMTP client
// that delivers them, and the reader of MIME multipart bodies.
//
// Header values never carry a line break: an address, subject or extra header
// holding CR or LF is refused before anything is sent. Every line written
// stays within 998 characters and keeps the SMTP transparency rule, so no
// content can end the mail early.
//
// Thread safety: each object is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "transport/Connection.h"

namespace kx {

class TStream;

class TtslRFC822Address {
 public:
  TtslRFC822Address() = default;
  explicit TtslRFC822Address(const std::string& text) { SetAddress(text); }
  void SetAddress(const std::string& text);
  void SetMailboxDomain(const std::string& text);
  std::string Address() const;
  std::string FormattedAddress() const;

  std::string Name;
  std::string Domain;
  std::string Mailbox;
};

using TtslRecipients = std::vector<std::unique_ptr<TtslRFC822Address>>;
TtslRFC822Address& AddRecipient(TtslRecipients& list, const std::string& text);
std::string RecipientsText(const TtslRecipients& list);

class TtslMessagePart {
 public:
  virtual ~TtslMessagePart() = default;
  virtual void WriteBase64(TtslTextConnection& connection);
  virtual void WritePlainText(TtslTextConnection& connection);
  virtual void WriteQuotedPrintable(TtslTextConnection& connection);
  // A new stream over the part's content.
  virtual std::unique_ptr<TStream> OpenStream() = 0;
  virtual void WriteTo(TtslTextConnection& connection) = 0;

  std::string TransferEncoding;
  std::string ContentType;
  std::string Name;
  std::string ContentID;
};

using TtslMessageParts = std::vector<std::unique_ptr<TtslMessagePart>>;

class TtslAttachment : public TtslMessagePart {
 public:
  // A file attachment (path may be empty for parts held in memory).
  explicit TtslAttachment(const std::string& path = {});
  std::unique_ptr<TStream> OpenStream() override;
  void WriteTo(TtslTextConnection& connection) override;
  // FileName without folders; content type and encoding from its extension.
  void SetFileName(const std::string& name);

  std::string FileName;
  std::string Path;
};

class TtslMemAttachment : public TtslAttachment {
 public:
  std::unique_ptr<TStream> OpenStream() override;
  void SetData(const void* buffer, size_t count) {
    Data.assign(static_cast<const char*>(buffer), count);
  }
  std::string Data;
};

// Adds an attachment of the file to the parts.
TtslAttachment& AddAttachment(TtslMessageParts& parts, const std::string& path);
TtslMessagePart* FindPartByContentID(const TtslMessageParts& parts, const std::string& id);

// Base64 lines of 76 characters.
void WriteStreamBase64(TtslTextConnection& connection, TStream& stream);
// Text lines of at most 76 characters (quoted-printable: with soft breaks);
// line breaks become escapes when encodeLineBreaks. Plain text keeps every
// byte but NUL, lone CR and lone LF.
void WriteStreamText(TtslTextConnection& connection, TStream& stream, bool quotedPrintable,
                     bool encodeLineBreaks);

class TtslRFC822Message {
 public:
  void AddHeaderLine(const std::string& text) { ExtraHeaders.Add(text); }
  // Raises EtslException when a header value holds a line break.
  void CheckHeaders() const;
  void WriteTo(TtslTextConnection& connection);

  TStringList Body;
  TtslRecipients Cc;
  TStringList ExtraHeaders;
  TtslRFC822Address From;
  TtslMessageParts Parts;
  TtslRecipients To;
  TtslRFC822Address Sender;
  std::string Subject;
};

// Splits a multipart body into memory parts (data undecoded). Raises
// Exception "no boundary specified for multipart document.", "bad content
// boundary - <line>" or "missing content boundary".
void ParseMultipartBytes(TtslMessageParts& parts, const std::string& contentType,
                         const std::string& bytes);
void ParseMultipart(TtslMessageParts& parts, const std::string& contentType, TStream& stream);

class TtslSMTPClient : public TtslTCPClientSession {
 public:
  TtslSMTPClient() { SetPort(25); }
  void SendMail(const std::string& host, const std::string& subject, const std::string& bodyText,
                const std::string& fromText, const std::string& toText);
  void Deliver(TtslRFC822Message& message);
  void SendCommand(const std::string& command, int expected);
  void GetResponse(int expected);
};

}  // namespace kx
