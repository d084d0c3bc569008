#include "transport/Mail.h"

#include <cstdio>

#include "core/digests/Base64.h"
#include "core/system/SystemTexts.h"
#include "core/text/DateTimeUtils.h"
#include "core/text/TextCase.h"
#include "core/text/TextParsing.h"
#include "platform/Streams.h"
#include "transport/DebugLog.h"
#include "transport/Transport.h"
#include "transport/TransportErrors.h"
#include "transport/TransportUtils.h"

namespace kx {
namespace {

constexpr int kLineLimit = 998;
constexpr size_t kTextLine = 76;

std::string TrimBlanksTabs(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Writes one line; a line starting with "." gets another (the SMTP
// transparency rule), so that no written line can end the mail.
void WriteStuffed(TtslTextConnection& connection, const std::string& line) {
  if (!line.empty() && line[0] == '.')
    connection.WriteLn("." + line);
  else
    connection.WriteLn(line);
}

// Writes text in lines of at most 998 characters: folded before a blank when
// atBlank, otherwise cut; each piece keeps the transparency rule.
void WriteLimited(TtslTextConnection& connection, const std::string& text, bool atBlank) {
  std::string rest = text;
  while (static_cast<int>(rest.size()) > kLineLimit) {
    int cut = kLineLimit;
    if (atBlank) {
      int i = kLineLimit;
      while (i > 0 && rest[static_cast<size_t>(i)] != ' ' && rest[static_cast<size_t>(i)] != '\t')
        --i;
      while (i > 0 &&
             (rest[static_cast<size_t>(i - 1)] == ' ' || rest[static_cast<size_t>(i - 1)] == '\t'))
        --i;
      if (i > 0) cut = i;
    }
    WriteStuffed(connection, rest.substr(0, static_cast<size_t>(cut)));
    rest.erase(0, static_cast<size_t>(cut));
  }
  WriteStuffed(connection, rest);
}

std::string HexEscape(unsigned char c) {
  char text[4];
  std::snprintf(text, sizeof text, "=%02X", c);
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------
// Addresses

void TtslRFC822Address::SetAddress(const std::string& text) {
  std::string rest = text;
  const std::string word = FetchQuoted(rest, " \t");
  Name.clear();
  if (word.size() > 1 && word.front() == '"' && word.back() == '"') {
    Name = word.substr(1, word.size() - 2);
    SetMailboxDomain(rest);
  } else {
    SetMailboxDomain(word);
  }
}

void TtslRFC822Address::SetMailboxDomain(const std::string& text) {
  bool quoted = false;
  size_t at = std::string::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == '@' && !quoted) {
      at = i;
      break;
    }
  }
  Mailbox = TrimBlanksTabs(text.substr(0, at));
  Domain = at == std::string::npos ? std::string() : TrimBlanksTabs(text.substr(at + 1));
}

std::string TtslRFC822Address::Address() const {
  return !Mailbox.empty() && !Domain.empty() ? Mailbox + "@" + Domain : Mailbox;
}

std::string TtslRFC822Address::FormattedAddress() const {
  std::string text = Mailbox.empty() || Domain.empty() ? std::string() : "<" + Address() + ">";
  if (!Name.empty()) text = "\"" + Name + "\" " + text;
  return text;
}

TtslRFC822Address& AddRecipient(TtslRecipients& list, const std::string& text) {
  list.push_back(std::make_unique<TtslRFC822Address>(text));
  return *list.back();
}

std::string RecipientsText(const TtslRecipients& list) {
  std::string text;
  for (const auto& address : list) {
    if (!text.empty()) text += ",";
    text += address->FormattedAddress();
  }
  return text;
}

// ---------------------------------------------------------------------------
// Parts

void TtslMessagePart::WriteBase64(TtslTextConnection& connection) {
  const auto stream = OpenStream();
  WriteStreamBase64(connection, *stream);
}

void TtslMessagePart::WritePlainText(TtslTextConnection& connection) {
  const auto stream = OpenStream();
  WriteStreamText(connection, *stream, false, false);
}

void TtslMessagePart::WriteQuotedPrintable(TtslTextConnection& connection) {
  const auto stream = OpenStream();
  WriteStreamText(connection, *stream, true, true);
}

TtslAttachment::TtslAttachment(const std::string& path) : Path(path) {
  SetFileName(path);
}

void TtslAttachment::SetFileName(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  FileName = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = FileName.rfind('.');
  const std::string extension =
      dot == std::string::npos ? std::string("txt") : LowerCaseASCII(FileName.substr(dot + 1));
  switch (WordIndex(extension, "txt lst log htm html xml bmp gif jpg jpeg png")) {
    case 1:
    case 2:
    case 3:
      ContentType = "text/plain";
      TransferEncoding = "quoted-printable";
      break;
    case 4:
    case 5:
      ContentType = "text/html";
      TransferEncoding = "quoted-printable";
      break;
    case 6:
      ContentType = "text/xml";
      TransferEncoding = "quoted-printable";
      break;
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
      ContentType = "image/" + extension;
      TransferEncoding = "base64";
      break;
    default:
      ContentType = "application/" + extension;
      TransferEncoding = "base64";
      break;
  }
}

std::unique_ptr<TStream> TtslAttachment::OpenStream() {
  return std::make_unique<TFileStream>(Path, fmOpenRead | fmShareDenyWrite);
}

void TtslAttachment::WriteTo(TtslTextConnection& connection) {
  if (HasLineBreak(ContentType) || HasLineBreak(TransferEncoding) || HasLineBreak(FileName))
    throw EtslException("Line break in an attachment's header refused");
  WriteLimited(connection, "Content-Type: " + ContentType, false);
  WriteLimited(connection, "Content-Transfer-Encoding: " + TransferEncoding, false);
  WriteLimited(connection, "Content-Disposition: attachment; filename=\"" + FileName + "\"", false);
  connection.WriteLn("");
  if (TransferEncoding == "base64")
    WriteBase64(connection);
  else if (TransferEncoding == "quoted-printable")
    WriteQuotedPrintable(connection);
  else
    WritePlainText(connection);
}

std::unique_ptr<TStream> TtslMemAttachment::OpenStream() {
  return std::make_unique<TStringStream>(Data);
}

TtslAttachment& AddAttachment(TtslMessageParts& parts, const std::string& path) {
  parts.push_back(std::make_unique<TtslAttachment>(path));
  return static_cast<TtslAttachment&>(*parts.back());
}

TtslMessagePart* FindPartByContentID(const TtslMessageParts& parts, const std::string& id) {
  for (const auto& part : parts)
    if (part->ContentID == id) return part.get();
  return nullptr;
}

void WriteStreamBase64(TtslTextConnection& connection, TStream& stream) {
  // 4047 bytes: 71 lines of 57 bytes, each 76 characters.
  constexpr int64_t kBlock = 4047;
  std::string block(static_cast<size_t>(kBlock), '\0');
  for (;;) {
    const int64_t got = stream.Read(block.data(), kBlock);
    if (got <= 0) break;
    for (int64_t at = 0; at < got; at += 57)
      connection.WriteLn(Base64Encode(block.data() + at, std::min<int64_t>(57, got - at)));
  }
}

void WriteStreamText(TtslTextConnection& connection, TStream& stream, bool quotedPrintable,
                     bool encodeLineBreaks) {
  std::string data;
  {
    char block[4096];
    for (int64_t got; (got = stream.Read(block, sizeof block)) > 0;)
      data.append(block, static_cast<size_t>(got));
  }
  std::string line;
  const auto emit = [&] {
    WriteStuffed(connection, line);
    line.clear();
  };
  const auto softBreak = [&] {
    line += '=';
    emit();
  };
  for (size_t i = 0; i < data.size(); ++i) {
    const auto c = static_cast<unsigned char>(data[i]);
    const bool crlf = c == '\r' && i + 1 < data.size() && data[i + 1] == '\n';
    if (!quotedPrintable) {
      if (crlf) {
        emit();
        ++i;
        continue;
      }
      if (c == 0 || c == '\r' || c == '\n') continue;
      // A line is ended before its 77th byte, but never inside a UTF-8 character.
      if (line.size() >= kTextLine && (c & 0xC0) != 0x80) emit();
      line += static_cast<char>(c);
      continue;
    }
    if ((c >= '!' && c <= '<') || (c >= '>' && c <= '~')) {
      if (line.size() >= 75) softBreak();
      line += static_cast<char>(c);
    } else if (c == ' ' || c == '\t') {
      if (line.size() >= 75) softBreak();
      line += static_cast<char>(c);
      if (i + 1 < data.size() && (data[i + 1] == '\r' || data[i + 1] == '\n')) softBreak();
    } else if (crlf && !encodeLineBreaks) {
      emit();
      ++i;
    } else {
      if (line.size() > 71) softBreak();
      line += HexEscape(c);
    }
  }
  if (line.empty()) return;
  if (quotedPrintable)
    softBreak();
  else
    emit();
}

// ---------------------------------------------------------------------------
// Message

void TtslRFC822Message::CheckHeaders() const {
  const auto bad = [](const TtslRFC822Address& a) {
    return HasLineBreak(a.Name) || HasLineBreak(a.Mailbox) || HasLineBreak(a.Domain);
  };
  bool broken = HasLineBreak(Subject) || bad(From) || bad(Sender);
  for (const auto& a : To) broken = broken || bad(*a);
  for (const auto& a : Cc) broken = broken || bad(*a);
  for (int i = 0; i < ExtraHeaders.Count(); ++i)
    broken = broken || HasLineBreak(ExtraHeaders.Get(i));
  if (broken) throw EtslException("Line break in a mail header refused");
}

void TtslRFC822Message::WriteTo(TtslTextConnection& connection) {
  CheckHeaders();
  WriteLimited(connection, "To: " + RecipientsText(To), true);
  WriteLimited(connection, "From: " + From.FormattedAddress(), true);
  if (!Cc.empty()) WriteLimited(connection, "Cc: " + RecipientsText(Cc), false);
  if (!Sender.FormattedAddress().empty())
    WriteLimited(connection, "Sender: " + Sender.FormattedAddress(), false);
  WriteLimited(connection, "Subject: " + Subject, false);
  WriteLimited(connection, "Date: " + RFC822NowUTC(), false);
  std::string host;
  try {
    host = LocalHostAddress();
  } catch (const Exception&) {
  }
  if (host.empty()) host = "127.0.0.1";
  WriteLimited(connection,
               "Message-ID: <" + IntToHex8(static_cast<int32_t>(TickCount())) + "@" + host + ">",
               false);
  WriteLimited(connection, "X-Mailer: DUV SMTP Sender", false);
  // Callers' own header lines travel with the message.
  for (int i = 0; i < ExtraHeaders.Count(); ++i)
    WriteLimited(connection, ExtraHeaders.Get(i), false);
  std::string boundary;
  if (!Parts.empty()) {
    boundary = "----=_" + CreateGUIDString();
    WriteLimited(connection, "MIME-version: 1.0", false);
    WriteLimited(connection, "Content-type: multipart/mixed; boundary=\"" + boundary + "\"", false);
    connection.WriteLn("");
    connection.WriteLn("This is a message with multiple parts in MIME format.");
    connection.WriteLn("--" + boundary);
    WriteLimited(connection, "Content-Type: text/plain", false);
  }
  connection.WriteLn("");
  for (int i = 0; i < Body.Count(); ++i) WriteLimited(connection, Body.Get(i), false);
  for (const auto& part : Parts) {
    connection.WriteLn("--" + boundary);
    part->WriteTo(connection);
  }
  if (!Parts.empty()) connection.WriteLn("--" + boundary + "--");
}

// ---------------------------------------------------------------------------
// Multipart reader

namespace {

std::string Unquoted(std::string text) {
  text = TrimBlanksTabs(text);
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    text = text.substr(1, text.size() - 2);
  return text;
}

std::vector<std::string> SplitOutsideQuotes(const std::string& text, char separator) {
  std::vector<std::string> pieces(1);
  bool quoted = false;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted)
      pieces.emplace_back();
    else
      pieces.back() += c;
  }
  return pieces;
}

// The line at the position (up to CR or LF); moves past it and one CR and one LF.
std::string TakeLine(const std::string& bytes, size_t& position) {
  const size_t end = std::min(bytes.find_first_of("\r\n", position), bytes.size());
  std::string line = bytes.substr(position, end - position);
  position = end;
  if (position < bytes.size() && bytes[position] == '\r') ++position;
  if (position < bytes.size() && bytes[position] == '\n') ++position;
  return line;
}

}  // namespace

void ParseMultipartBytes(TtslMessageParts& parts, const std::string& contentType,
                         const std::string& bytes) {
  std::string delimiter;
  for (const auto& piece : SplitOutsideQuotes(contentType, ';')) {
    const std::string trimmed = TrimBlanksTabs(piece);
    const size_t equals = trimmed.find('=');
    if (equals != std::string::npos && trimmed.substr(0, equals) == "boundary")
      delimiter = "--" + Unquoted(trimmed.substr(equals + 1));
  }
  if (delimiter.empty()) throw Exception("no boundary specified for multipart document.");
  size_t position = bytes.find(delimiter);
  if (position == std::string::npos) return;
  for (;;) {
    const std::string line = TakeLine(bytes, position);
    if (line == delimiter + "--") return;
    if (line != delimiter) throw Exception("bad content boundary - " + line);
    auto part = std::make_unique<TtslMemAttachment>();
    part->SetFileName("");
    for (;;) {
      if (position >= bytes.size()) throw Exception("missing content boundary");
      const std::string header = TakeLine(bytes, position);
      if (header.empty()) break;
      tsl::DebugString("multipart content header", header);
      if (header.find("Content-Disposition:") != std::string::npos) {
        for (const auto& parameter : SplitOutsideQuotes(header, ';')) {
          const std::string p = TrimBlanksTabs(parameter);
          const size_t equals = p.find('=');
          if (equals == std::string::npos) continue;
          const std::string name = TrimBlanksTabs(p.substr(0, equals));
          if (name == "name") part->Name = Unquoted(p.substr(equals + 1));
          if (name == "filename") part->SetFileName(Unquoted(p.substr(equals + 1)));
        }
      } else if (header.find("Content-Type:") != std::string::npos) {
        part->ContentType = TrimBlanksTabs(header.substr(header.find(':') + 1));
      } else if (header.find("Content-Id:") != std::string::npos ||
                 header.find("Content-ID:") != std::string::npos) {
        part->ContentID = TrimBlanksTabs(header.substr(header.find(':') + 1));
      }
    }
    const size_t end = bytes.find("\r\n" + delimiter, position);
    if (end == std::string::npos) throw Exception("missing content boundary");
    part->Data = bytes.substr(position, end - position);
    tsl::DebugInteger("multipart content part.length", static_cast<int32_t>(part->Data.size()));
    parts.push_back(std::move(part));
    position = end + 2;
  }
}

void ParseMultipart(TtslMessageParts& parts, const std::string& contentType, TStream& stream) {
  const int64_t size = stream.Size();
  if (size <= 0) return;
  std::string bytes(static_cast<size_t>(size), '\0');
  stream.ReadBuffer(bytes.data(), size);
  ParseMultipartBytes(parts, contentType, bytes);
}

// ---------------------------------------------------------------------------
// SMTP client

void TtslSMTPClient::SendMail(const std::string& host, const std::string& subject,
                              const std::string& bodyText, const std::string& fromText,
                              const std::string& toText) {
  TtslRFC822Message message;
  message.Subject = subject;
  AddRecipient(message.To, toText);
  message.From.SetAddress(fromText);
  message.Body.SetText(bodyText);
  SetHost(host);
  Deliver(message);
}

void TtslSMTPClient::Deliver(TtslRFC822Message& message) {
  // Refused before a word goes to the server.
  message.CheckHeaders();
  if (!Connected()) Connect(ConnectTimeout());
  GetResponse(220);
  SendCommand("HELO " + LocalHostName(), 250);
  const TtslRFC822Address& sender =
      message.Sender.FormattedAddress().empty() ? message.From : message.Sender;
  SendCommand("mail from: <" + sender.Address() + ">", 250);
  const auto recipient = [&](const TtslRFC822Address& address) {
    try {
      SendCommand("rcpt to: <" + address.Address() + ">", 250);
    } catch (const EtslProtocolReplyError&) {
      // A refused recipient does not stop the mail to the others.
    }
  };
  for (const auto& a : message.To) recipient(*a);
  for (const auto& a : message.Cc) recipient(*a);
  SendCommand("data", 354);
  message.WriteTo(Connection());
  SendCommand(".", 250);
  SendCommand("quit", 221);
  DropConnection();
}

void TtslSMTPClient::SendCommand(const std::string& command, int expected) {
  Connection().WriteLn(command);
  GetResponse(expected);
}

void TtslSMTPClient::GetResponse(int expected) {
  TtslTextConnection& connection = Connection();
  connection.flush();
  std::string line;
  for (;;) {
    const auto read = connection.ReadLine(line, 4096);
    if (read == TtslTextConnection::TLineRead::End && line.empty())
      throw EtslTextSocketEOF("end of file on SMTP connection.");
    if (read == TtslTextConnection::TLineRead::TooLong) {
      line.resize(4096);
      std::string rest;
      connection.ReadLn(rest, 1);
    }
    if (line.size() < 4 || line[3] != '-') break;
  }
  const size_t blank = line.find(' ');
  const std::string codeText = line.substr(0, blank);
  int code = 0;
  try {
    code = std::stoi(codeText);
  } catch (const std::exception&) {
    code = 0;
  }
  if (code != expected)
    throw EtslProtocolReplyError(
        code, blank == std::string::npos ? std::string() : line.substr(blank + 1));
}

}  // namespace kx
