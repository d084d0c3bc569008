#include "transport/Connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

#include <algorithm>
#include <cstring>

#include "platform/Streams.h"
#include "transport/DebugLog.h"
#include "transport/MLLPFramer.h"
#include "transport/SocketErrors.h"
#include "transport/TransportErrors.h"

namespace kx {

// ---------------------------------------------------------------------------
// TtslConnection

void TtslConnection::EnsureTransport() {
  if (Transport()) return;
  auto socket = std::make_unique<TtslTCPSocket>();
  // The socket made here must honour what was set on the connection before it existed.
  socket->SetConnectTimeout(ConnectTimeout());
  if (ReadTimeout() > 0) socket->SetReadTimeout(ReadTimeout());
  if (WriteTimeout() > 0) socket->SetWriteTimeout(WriteTimeout());
  SetTransport(std::unique_ptr<TtslTransport>(std::move(socket)));
}

void TtslConnection::SetOnConnected(TNotifyEvent event) {
  EnsureTransport();
  TtslVirtualTransport::SetOnConnected(std::move(event));
}

void TtslConnection::Connect(const std::string& host, int port) {
  EnsureTransport();
  TtslVirtualTransport::Connect(host, port);
}

void TtslConnection::Close() {
  flush();
  TtslVirtualTransport::Close();
}

void TtslConnection::Disconnect() {
  if (Transport()) {
    try {
      flush();
    } catch (const EtslSocketError& e) {
      tsl::DebugInteger("socket error on disconnect ignored.", e.ErrorCode());
    }
  }
  TtslVirtualTransport::Disconnect();
}

bool TtslConnection::Readable(int milliseconds) {
  if (milliseconds >= 0 && milliseconds <= FIdleAfter)
    return TtslVirtualTransport::Readable(milliseconds);
  if (TtslVirtualTransport::Readable(FIdleAfter)) return true;
  Idle();
  return TtslVirtualTransport::Readable(milliseconds < 0 ? -1 : milliseconds - FIdleAfter);
}

int32_t TtslConnection::ReadInteger(bool networkOrder) {
  flush();
  uint32_t value = 0;
  ReadBuffer(&value, 4);
  return static_cast<int32_t>(networkOrder ? ntohl(value) : value);
}

void TtslConnection::ReadBuffer(void* buffer, int count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  int done = 0;
  while (done < count) {
    const int n = Recv(bytes + done, count - done);
    if (n < 1) throw EtslSocketEOF("EOF or WOULDBLOCK on buffer read.");
    done += n;
  }
}

void TtslConnection::WriteInteger(int32_t value, bool networkOrder) {
  const uint32_t raw =
      networkOrder ? htonl(static_cast<uint32_t>(value)) : static_cast<uint32_t>(value);
  WriteBuffer(&raw, 4);
  if (FAutoFlush) flush();
}

void TtslConnection::SendAll(const void* buffer, int count, const char* eofMessage) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int done = 0;
  while (done < count) {
    const int n = Send(bytes + done, count - done);
    if (n > 0) {
      done += n;
    } else if (n < 0) {
      // A non-blocking socket that takes nothing now: wait until it can.
      if (!Writeable(WriteTimeout() > 0 ? WriteTimeout() : -1)) throw EtslSocketEOF(eofMessage);
    } else {
      throw EtslSocketEOF(eofMessage);
    }
  }
}

void TtslConnection::WriteBuffer(const void* buffer, int count) {
  SendAll(buffer, count, "write_buffer did not send all data.");
}

void TtslConnection::ReadStream(TStream& stream, int64_t count, bool noPrefix) {
  flush();
  if (count == -1 && !noPrefix) count = ReadInteger(true);
  if (count >= 0) {
    const int64_t position = stream.Position();
    stream.SetSize(position + count);
    stream.SetPosition(position);
  }
  ReadStreamData(stream, count);
}

void TtslConnection::ReadStreamData(TStream& stream, int64_t count) {
  if (count < 0) return;
  std::unique_ptr<uint8_t[]> piece =
      std::make_unique<uint8_t[]>(TtslTextConnection::BufferCapacity);
  int64_t done = 0;
  while (count == 0 || done < count) {
    const int want = static_cast<int>(
        count == 0 ? TtslTextConnection::BufferCapacity
                   : std::min<int64_t>(count - done, TtslTextConnection::BufferCapacity));
    const int n = Recv(piece.get(), want);
    if (n <= 0) {
      if (count == 0) return;
      throw EtslTextSocketEOF("EOF or WOULDBLOCK on stream read.");
    }
    stream.WriteBuffer(piece.get(), n);
    done += n;
  }
}

void TtslConnection::WriteStream(TStream& stream, bool fromStart, int64_t count, bool withSize) {
  if (fromStart) stream.SetPosition(0);
  const int64_t position = stream.Position();
  const int64_t end = count == 0 ? stream.Size() : position + count;
  if (withSize) WriteInteger(static_cast<int32_t>(end - position), true);
  WriteStreamData(stream, end - position);
  if (FAutoFlush) flush();
}

void TtslConnection::WriteStreamData(TStream& stream, int64_t count) {
  std::unique_ptr<uint8_t[]> piece =
      std::make_unique<uint8_t[]>(TtslTextConnection::BufferCapacity);
  while (count > 0) {
    const int want = static_cast<int>(std::min<int64_t>(count, TtslTextConnection::BufferCapacity));
    const int n = static_cast<int>(stream.Read(piece.get(), want));
    if (n <= 0) return;
    SendAll(piece.get(), n, "write_stream did not send all data.");
    count -= n;
  }
}

// ---------------------------------------------------------------------------
// TtslTextConnection

TtslTextConnection::TtslTextConnection() {
  FRead.IsReadBuffer = true;
  FWrite.IsReadBuffer = false;
}

TtslTextConnection::~TtslTextConnection() = default;

int TtslTextConnection::FillReadBuffer() {
  if (FRead.Position < FRead.Fill) return FRead.Fill - FRead.Position;
  // A connection that has seen the end of the data (or never had any) has
  // nothing more to give.
  if (!Connected()) return 0;
  if (!FRead.Data) FRead.Data = std::make_unique<uint8_t[]>(FRead.Capacity);
  const int n = Recv(FRead.Data.get(), FRead.Capacity);
  FRead.Position = 0;
  if (n < 0) {
    FRead.Fill = 0;
    throw EtslSocketError("error on text read transport", LastSocketError());
  }
  FRead.Fill = n;
  return n;
}

int TtslTextConnection::ReadAvailable(void* buffer, int count) {
  if (count <= 0) return 0;
  const int available = FillReadBuffer();
  const int n = std::min(available, count);
  if (n > 0) {
    std::memcpy(buffer, FRead.Data.get() + FRead.Position, static_cast<size_t>(n));
    FRead.Position += n;
  }
  return n;
}

bool TtslTextConnection::Readable(int milliseconds) {
  if (Buffered() > 0) return true;
  return TtslConnection::Readable(milliseconds);
}

void TtslTextConnection::ReadBuffer(void* buffer, int count) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  int done = 0;
  while (done < count) {
    const int n = ReadAvailable(bytes + done, count - done);
    if (n == 0) throw EtslTextSocketEOF("EOF on stream read.");
    done += n;
  }
}

void TtslTextConnection::ReadStreamData(TStream& stream, int64_t count) {
  if (count < 0) return;
  int64_t done = 0;
  while (count == 0 || done < count) {
    const int available = FillReadBuffer();
    if (available == 0) {
      if (count == 0) return;
      throw EtslTextSocketEOF("EOF on stream read.");
    }
    const int n =
        count == 0 ? available : static_cast<int>(std::min<int64_t>(available, count - done));
    stream.WriteBuffer(FRead.Data.get() + FRead.Position, n);
    FRead.Position += n;
    done += n;
  }
}

void TtslTextConnection::WriteStreamData(TStream& stream, int64_t count) {
  while (count > 0) {
    if (FWrite.Position >= FWrite.Capacity) flush();
    if (!FWrite.Data) FWrite.Data = std::make_unique<uint8_t[]>(FWrite.Capacity);
    const int room = FWrite.Capacity - FWrite.Position;
    const int want = static_cast<int>(std::min<int64_t>(count, room));
    const int n = static_cast<int>(stream.Read(FWrite.Data.get() + FWrite.Position, want));
    if (n <= 0) return;
    FWrite.Position += n;
    count -= n;
  }
}

void TtslTextConnection::Append(const void* data, int count) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    if (FWrite.Position >= FWrite.Capacity) flush();
    if (!FWrite.Data) FWrite.Data = std::make_unique<uint8_t[]>(FWrite.Capacity);
    const int n = std::min(count, FWrite.Capacity - FWrite.Position);
    std::memcpy(FWrite.Data.get() + FWrite.Position, bytes, static_cast<size_t>(n));
    FWrite.Position += n;
    bytes += n;
    count -= n;
  }
}

void TtslTextConnection::WriteBuffer(const void* buffer, int count) {
  Append(buffer, count);
}

void TtslTextConnection::flush() {
  if (FWrite.Position <= 0) return;
  const int count = FWrite.Position;
  // Whatever happens, the bytes are handed on once: a failed flush must not
  // send them a second time.
  FWrite.Position = 0;
  try {
    SendAll(FWrite.Data.get(), count, "text WriteBuffer transport -  Incomplete Send");
  } catch (const EtslSocketEOF& e) {
    throw EtslSocketError(e.Message(), 0);
  }
}

void TtslTextConnection::ReleaseBuffers(bool flushFirst) {
  if (flushFirst) {
    try {
      flush();
    } catch (...) {
    }
  }
  FRead.Data.reset();
  FRead.Fill = 0;
  FRead.Position = 0;
  FWrite.Data.reset();
  FWrite.Fill = 0;
  FWrite.Position = 0;
}

void TtslTextConnection::Close() {
  ReleaseBuffers(true);
  TtslConnection::Close();
}

void TtslTextConnection::Disconnect() {
  TtslConnection::Disconnect();
  ReleaseBuffers(true);
}

void TtslTextConnection::Reset() {
  ReleaseBuffers(false);
  TtslConnection::Reset();
}

void TtslTextConnection::Idle() {
  std::string peer;
  try {
    peer = PeerIP() + ":" + std::to_string(PeerPort());
  } catch (const Exception&) {
  }
  tsl::DebugMsg("connection " + peer + " has become idle.  deallocating buffers.");
  if (FRead.Position >= FRead.Fill) {
    FRead.Data.reset();
    FRead.Fill = 0;
    FRead.Position = 0;
  }
  if (FWrite.Position == 0) FWrite.Data.reset();
}

bool TtslTextConnection::ReadLn(std::string& line, int maxLength) {
  line.clear();
  line.reserve(1024);
  bool dropped = false;
  for (;;) {
    if (FillReadBuffer() == 0) break;
    const uint8_t* start = FRead.Data.get() + FRead.Position;
    const int available = FRead.Fill - FRead.Position;
    const auto* lf = static_cast<const uint8_t*>(std::memchr(start, '\n', available));
    const int take = lf ? static_cast<int>(lf - start) + 1 : available;
    for (int i = 0; i < take; ++i) {
      const char c = static_cast<char>(start[i]);
      if (c == '\r' || c == '\n') continue;
      if (maxLength > 0 && static_cast<int>(line.size()) >= maxLength) {
        dropped = true;
        continue;
      }
      line.push_back(c);
    }
    FRead.Position += take;
    if (lf) break;
  }
  return !dropped;
}

TtslTextConnection::TLineRead TtslTextConnection::ReadLine(std::string& line, int maxLength) {
  line.clear();
  // The characters and the CR that may end them.
  const size_t limit = static_cast<size_t>(std::max(maxLength, 0)) + 1;
  for (;;) {
    const int available = FillReadBuffer();
    if (available == 0) return TLineRead::End;
    const char* start = reinterpret_cast<const char*>(FRead.Data.get() + FRead.Position);
    // One byte beyond the limit, so that a LF right after it is still seen.
    const size_t want = std::min(static_cast<size_t>(available), limit - line.size() + 1);
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', want));
    const size_t take = lf ? static_cast<size_t>(lf - start) : want;
    line.append(start, take);
    FRead.Position += static_cast<int>(take) + (lf ? 1 : 0);
    if (lf) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line.size() > static_cast<size_t>(maxLength) ? TLineRead::TooLong : TLineRead::Line;
    }
    if (line.size() > limit) return TLineRead::TooLong;
  }
}

void TtslTextConnection::WriteText(const std::string& text) {
  Append(text.data(), static_cast<int>(text.size()));
}

void TtslTextConnection::WriteLn(const std::string& text) {
  WriteText(text);
  Append("\r\n", 2);
}

void TtslTextConnection::WriteFolded(const std::string& text, bool atBlank, int width) {
  if (width < 1) width = 1;
  std::string rest = text;
  while (static_cast<int>(rest.size()) > width) {
    int cut = width;
    if (atBlank) {
      int i = width;
      while (i > 0 && rest[i] != ' ' && rest[i] != '\t') --i;
      while (i > 0 && (rest[i - 1] == ' ' || rest[i - 1] == '\t')) --i;
      if (i > 0) cut = i;
    }
    WriteLn(rest.substr(0, cut));
    rest.erase(0, cut);
  }
  WriteLn(rest);
}

// ---------------------------------------------------------------------------
// TtslTCPClientSession

TtslTCPClientSession::TtslTCPClientSession()
    : FConnection(std::make_unique<TtslTextConnection>()) {}

TtslTCPClientSession::~TtslTCPClientSession() = default;

bool TtslTCPClientSession::Connected() {
  return FConnection && FConnection->Connected();
}

void TtslTCPClientSession::ConnectionConnected() {
  FConnection->SetKeepAlive(30);
  if (FTimeout != 0) {
    FConnection->SetWriteTimeout(FTimeout);
    FConnection->SetReadTimeout(FTimeout);
  }
}

void TtslTCPClientSession::Connect(int timeout) {
  if (Connected()) return;
  FConnection->SetOnConnected([this](TObject*) { ConnectionConnected(); });
  FConnection->SetConnectTimeout(timeout);
  FConnection->Connect(FHost, FPort);
  if (FOnConnected) FOnConnected(this);
}

void TtslTCPClientSession::Connect() {
  Connect(FConnectTimeout);
}

void TtslTCPClientSession::Disconnect() {
  DisconnectSocket();
}

void TtslTCPClientSession::DropConnection() {
  if (Connected()) DisconnectSocket();
}

void TtslTCPClientSession::DisconnectSocket() {
  FConnection->Disconnect();
}

int32_t TtslTCPClientSession::ReadInteger(bool networkOrder) {
  return FConnection->ReadInteger(networkOrder);
}

void TtslTCPClientSession::ReadStream(TStream& stream, int64_t count, bool noPrefix) {
  FConnection->ReadStream(stream, count, noPrefix);
}

void TtslTCPClientSession::Reset() {
  FConnection->Reset();
}

void TtslTCPClientSession::WriteInteger(int32_t value, bool networkOrder) {
  FConnection->WriteInteger(value, networkOrder);
}

void TtslTCPClientSession::WriteStream(TStream& stream, bool fromStart, int64_t count,
                                       bool withSize) {
  FConnection->WriteStream(stream, fromStart, count, withSize);
}

void TtslTCPClientSession::SetIOHandler(std::unique_ptr<TtslTCPSocket> socket) {
  TtslTCPSocket* raw = socket.get();
  FConnection->SetTransport(raw);
  FIOHandler = std::move(socket);
}

// ---------------------------------------------------------------------------
// TidHL7

namespace hl7_client_detail {

// Field number (0 = the segment name) of the first segment called name; the
// field separator is the character after the name. False when there is no
// such segment.
bool SegmentField(const std::string& text, const char* name, int number, std::string& value) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    if (end - start > 3 && text.compare(start, 3, name) == 0) {
      const char separator = text[start + 3];
      size_t field = start;
      for (int i = 0; i < number; ++i) {
        field = text.find(separator, field);
        if (field == std::string::npos || field >= end) {
          value.clear();
          return true;
        }
        ++field;
      }
      const size_t fieldEnd = std::min(text.find(separator, field), end);
      value = text.substr(field, fieldEnd - field);
      return true;
    }
    start = end + 1;
  }
  return false;
}

// Whether the error says the connection itself has gone (closed or reset by
// the peer), rather than that the peer answered wrongly or too late.
bool ConnectionLost(const EtslException& e) {
  if (dynamic_cast<const EtslSocketEOF*>(&e) || dynamic_cast<const EtslTextSocketEOF*>(&e))
    return true;
  const auto* socketError = dynamic_cast<const EtslSocketError*>(&e);
  if (!socketError) return false;
  const int code = socketError->ErrorCode();
  return code == WSAECONNRESET || code == WSAECONNABORTED || code == WSAESHUTDOWN ||
         code == WSAENOTCONN;
}

}  // namespace hl7_client_detail

std::string HL7ControlId(const std::string& message) {
  // MSH-1 is the separator itself, so MSH-10 is the ninth field after the name.
  std::string id;
  return hl7_client_detail::SegmentField(message, "MSH", 9, id) ? id : std::string();
}

bool HL7AcknowledgedId(const std::string& reply, std::string& controlId) {
  return hl7_client_detail::SegmentField(reply, "MSA", 2, controlId);
}

void TidHL7::Start() {
  if (!FAddress.empty()) SetHost(FAddress);
  Connect();
  // A frame goes out in one flush and waits for its reply: it must not wait
  // for the acknowledgement of the previous segment of data first.
  const int on = 1;
  Connection().setsockopt(IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  FStatus = StatusConnected;
  FActive = true;
}

void TidHL7::Stop() {
  Disconnect();
  FStatus = StatusIdle;
  FActive = false;
}

bool TidHL7::ServerClosedIdleConnection() {
  TtslTextConnection& connection = Connection();
  if (connection.Buffered() > 0 || !connection.Readable(0)) return false;
  char probe = 0;
  try {
    // A server that has ended the connection makes it readable with no data.
    if (connection.Peek(&probe, 1) != 0) return false;
  } catch (const EtslSocketError&) {
    // Reset by the server.
  }
  DropConnection();
  return true;
}

void TidHL7::SendFrame(const std::string& message) {
  TtslTextConnection& connection = Connection();
  connection.WriteText(TMLLPFramer::Frame(message));
  connection.flush();
}

void TidHL7::Abandon() {
  DropConnection();
  FStatus = StatusIdle;
  FActive = false;
}

std::string TidHL7::Exchange(const std::string& message, bool& replyStarted) {
  SendFrame(message);
  const int wait = Timeout() > 0 ? Timeout() : DefaultReplyTimeout;
  std::string answer =
      ReadFrame(std::chrono::steady_clock::now() + std::chrono::milliseconds(wait), replyStarted);
  const std::string sent = HL7ControlId(message);
  std::string acknowledged;
  if (!sent.empty() && (!HL7AcknowledgedId(answer, acknowledged) || acknowledged != sent))
    throw EtslException("MLLP reply acknowledges \"" + acknowledged + "\" instead of \"" + sent +
                        "\"");
  return answer;
}

void TidHL7::SynchronousSend(const std::string& message, std::string& reply) {
  if (Connected() && ServerClosedIdleConnection())
    tsl::DebugMsg("MLLP server closed the kept connection; sending on a new one.");
  const bool reused = Connected();
  if (!reused) Start();
  bool replyStarted = false;
  try {
    reply = Exchange(message, replyStarted);
    return;
  } catch (const EtslException& e) {
    // Whatever the server still sends belongs to this exchange: it must
    // never be read as the reply to the next message.
    Abandon();
    if (!reused || replyStarted || !hl7_client_detail::ConnectionLost(e)) throw;
  }
  // A kept connection that the server closed while the message went out: no
  // reply was under way, so the message goes again on a new connection.
  tsl::DebugMsg("MLLP server closed the kept connection under the message; sending it again.");
  Start();
  try {
    reply = Exchange(message, replyStarted);
  } catch (...) {
    Abandon();
    throw;
  }
}

std::string TidHL7::ReadFrame(std::chrono::steady_clock::time_point deadline, bool& replyStarted) {
  TtslTextConnection& connection = Connection();
  // Bytes before a reply's start block are dropped, as servers may send a
  // stray line end between frames.
  TMLLPFramer framer(true);
  for (;;) {
    if (connection.Buffered() == 0) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !connection.Readable(static_cast<int>(left.count())))
        throw EtslSocketError("SynchronousSend", WSAETIMEDOUT);
    }
    char c = 0;
    // One byte at a time from the read buffer, so that bytes after this
    // frame stay buffered for the next reply.
    if (connection.ReadAvailable(&c, 1) == 0)
      throw EtslSocketEOF("connection closed before the reply frame was complete");
    replyStarted = true;
    size_t consumed = 0;
    switch (framer.Feed(&c, 1, consumed)) {
      case TMLLPFramer::TResult::Frame:
        return framer.TakeFrame();
      case TMLLPFramer::TResult::Error:
        throw EtslException("MLLP reply refused: " + framer.FaultText());
      case TMLLPFramer::TResult::NeedMore:
        break;
    }
  }
}

}  // namespace kx
