// Connections and client sessions.
//
// TtslConnection is a virtual transport that adds framed reads and writes of
// integers, buffers and streams and makes its own TCP socket when it has none.
// TtslTextConnection adds a 16 KiB read buffer and write buffer, line reading
// and writing and the folding of long header lines; it is the connection of
// every server session and client session. TtslTCPClientSession is the base of
// the client protocols: it owns a text connection and connects it to Host and
// Port. TidHL7 is the outbound MLLP client.
//
// Thread safety: a connection or client session is used by one thread at a
// time and takes no lock.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "transport/Transport.h"

namespace kx {

class TStream;

class TtslConnection : public TtslVirtualTransport {
 public:
  void SetOnConnected(TNotifyEvent event) override;
  void Connect(const std::string& host, int port) override;
  void Close() override;
  void Disconnect() override;
  // Above IdleAfter (5000 ms): waits that long, then calls Idle and waits the rest.
  bool Readable(int milliseconds) override;

  // Called by Readable after IdleAfter milliseconds without data.
  virtual void Idle() {}
  int IdleAfter() const { return FIdleAfter; }
  // Another idle time (tests shorten it).
  void SetIdleAfter(int milliseconds) { FIdleAfter = milliseconds; }
  virtual int32_t ReadInteger(bool networkOrder);
  // Reads count bytes into stream; count -1 (with noPrefix false) reads a
  // 4-byte big-endian size first.
  virtual void ReadStream(TStream& stream, int64_t count, bool noPrefix);
  // Reads exactly count bytes.
  virtual void ReadBuffer(void* buffer, int count);
  // Reads count bytes, or everything up to the end of the data when count is 0.
  virtual void ReadStreamData(TStream& stream, int64_t count);
  virtual void WriteInteger(int32_t value, bool networkOrder);
  virtual void WriteStream(TStream& stream, bool fromStart, int64_t count, bool withSize);
  // Writes exactly count bytes.
  virtual void WriteBuffer(const void* buffer, int count);
  virtual void WriteStreamData(TStream& stream, int64_t count);
  // Writes out buffered data.
  virtual void flush() {}

  bool AutoFlush() const { return FAutoFlush; }
  void SetAutoFlush(bool value) { FAutoFlush = value; }

 protected:
  // Gives the connection a TCP socket of its own when it has no inner transport.
  void EnsureTransport();
  // Sends all count bytes, going on after a partial send; raises EtslSocketEOF
  // with eofMessage when the peer takes nothing more.
  void SendAll(const void* buffer, int count, const char* eofMessage);

 private:
  bool FAutoFlush = false;
  int FIdleAfter = 5000;
};

class TtslTextConnection : public TtslConnection {
 public:
  static constexpr int BufferCapacity = 16384;

  TtslTextConnection();
  ~TtslTextConnection() override;

  void Close() override;
  void Disconnect() override;
  void Reset() override;
  void Idle() override;
  // Also true at once while unread bytes wait in the read buffer.
  bool Readable(int milliseconds) override;
  void ReadBuffer(void* buffer, int count) override;
  void ReadStreamData(TStream& stream, int64_t count) override;
  void WriteBuffer(const void* buffer, int count) override;
  void WriteStreamData(TStream& stream, int64_t count) override;
  void flush() override;

  // Reads one line without its CR and LF. With maxLength above 0, characters
  // beyond it are dropped and the result is false. An empty line with the
  // result true is an empty line or the end of the data.
  bool ReadLn(std::string& line, int maxLength = 0);
  enum class TLineRead { Line, TooLong, End };
  // Reads one line up to its LF for protocols that must refuse what they
  // cannot read whole: the LF and one CR before it are not stored, any other
  // CR is. Answers TooLong as soon as the line holds more than maxLength
  // characters (the rest stays unread) and End when the data ends before a
  // LF (the line holds what came).
  TLineRead ReadLine(std::string& line, int maxLength);
  // Up to count bytes that are buffered or arrive with one read; 0 at the end
  // of the data.
  int ReadAvailable(void* buffer, int count);
  // Number of unread bytes in the read buffer.
  int Buffered() const { return FRead.Fill - FRead.Position; }
  void WriteLn(const std::string& text);
  void WriteText(const std::string& text);
  // Writes text as lines of at most width characters, cut before blanks when
  // atBlank is set, so that the continuation lines start with the blank.
  void WriteFolded(const std::string& text, bool atBlank, int width);

 private:
  struct TBuffer {
    std::unique_ptr<uint8_t[]> Data;
    int Fill = 0;
    int Capacity = BufferCapacity;
    int Position = 0;
    bool IsReadBuffer = false;
  };

  // Refills the read buffer when it is used up; the number of unread bytes
  // (0 at the end of the data).
  int FillReadBuffer();
  void Append(const void* data, int count);
  void ReleaseBuffers(bool flushFirst);

  TBuffer FRead;
  TBuffer FWrite;
};

class TtslTCPClientSession : public TObject {
 public:
  TtslTCPClientSession();
  TtslTCPClientSession(const TtslTCPClientSession&) = delete;
  TtslTCPClientSession& operator=(const TtslTCPClientSession&) = delete;
  ~TtslTCPClientSession() override;

  virtual void Disconnect();
  virtual void Connect(int timeout);
  // Connects with ConnectTimeout.
  virtual void Connect();
  virtual void DropConnection();
  virtual void DisconnectSocket();
  virtual int32_t ReadInteger(bool networkOrder);
  virtual void ReadStream(TStream& stream, int64_t count, bool noPrefix);
  virtual void Reset();
  virtual void WriteInteger(int32_t value, bool networkOrder);
  virtual void WriteStream(TStream& stream, bool fromStart, int64_t count, bool withSize);

  bool Connected();
  const std::string& Host() const { return FHost; }
  void SetHost(const std::string& host) { FHost = host; }
  int Port() const { return FPort; }
  void SetPort(int port) { FPort = port; }
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int milliseconds) { FConnectTimeout = milliseconds; }
  // Read and write time-out of the connection; 0 leaves the socket defaults.
  int Timeout() const { return FTimeout; }
  void SetTimeout(int milliseconds) { FTimeout = milliseconds; }
  const TNotifyEvent& OnConnected() const { return FOnConnected; }
  void SetOnConnected(TNotifyEvent event) { FOnConnected = std::move(event); }
  // Runs the session over the given socket (a TLS client socket), which the
  // session owns from then on.
  void SetIOHandler(std::unique_ptr<TtslTCPSocket> socket);
  TtslTCPSocket* IOHandler() const { return FIOHandler.get(); }
  TtslTextConnection& Connection() { return *FConnection; }

 private:
  void ConnectionConnected();

  int FConnectTimeout = 0;
  std::string FHost;
  std::unique_ptr<TtslTCPSocket> FIOHandler;
  TNotifyEvent FOnConnected;
  int FPort = 0;
  std::unique_ptr<TtslTextConnection> FConnection;
  int FTimeout = 0;
};

class TtslHL7TCPSession : public TtslTCPClientSession {
 public:
  // Status values callers test: 2 and 3 while connecting, 4 when connected.
  static constexpr uint8_t StatusIdle = 0;
  static constexpr uint8_t StatusConnected = 4;

  const std::string& Address() const { return FAddress; }
  void SetAddress(const std::string& address) { FAddress = address; }
  bool Option() const { return FOption; }
  void SetOption(bool value) { FOption = value; }
  bool Active() const { return FActive; }
  uint8_t Mode() const { return FMode; }
  void SetMode(uint8_t mode) { FMode = mode; }
  uint8_t Status() const { return FStatus; }

 protected:
  std::string FAddress;
  bool FOption = false;
  bool FActive = false;
  uint8_t FMode = 0;
  uint8_t FStatus = StatusIdle;
};

// The outbound MLLP client: each message goes in one frame (0x0B, the text,
// 0x1C 0x0D) and the one framed reply comes back.
//
// A reply is only ever credited to the message it answers: when the message
// carries a control id (MSH-10), the reply must acknowledge it in MSA-2; after
// any failed exchange (time-out, a reply refused or broken) the connection is
// closed, so that a reply arriving late can never be read as the answer to the
// next message. A kept connection that the server has closed since the last
// reply is noticed before the next message goes out, and the message goes on
// a new connection.
class TidHL7 : public TtslHL7TCPSession {
 public:
  // A reply whose content grows past this without its end block is refused.
  static constexpr int MaxFrameLength = 0x400000;  // TMLLPFramer::MaxContent
  // Time for the whole reply when Timeout is 0.
  static constexpr int DefaultReplyTimeout = 30000;

  // Connects to Address (or Host when Address is empty) and Port.
  void Start();
  void Stop();
  // Sends message in a frame and gives back the framed reply; connects first
  // when not connected. Raises EtslSocketError (time-out, refused connect),
  // EtslSocketEOF (closed before the reply was complete) or EtslException (a
  // reply frame that is too long, or one that acknowledges another message).
  void SynchronousSend(const std::string& message, std::string& reply);

 private:
  // Whether the server has ended a kept connection (or reset it) while it
  // was idle; such a connection is dropped.
  bool ServerClosedIdleConnection();
  // Drops the connection after a failed exchange.
  void Abandon();
  // Sends the message and reads its reply; replyStarted tells whether any
  // byte of a reply came.
  std::string Exchange(const std::string& message, bool& replyStarted);
  void SendFrame(const std::string& message);
  // The reply frame's content; the whole frame must arrive by the deadline.
  std::string ReadFrame(std::chrono::steady_clock::time_point deadline, bool& replyStarted);
};

// The control id of an HL7 message (MSH-10); empty when it has none.
std::string HL7ControlId(const std::string& message);
// MSA-2 of an acknowledgement: the control id it acknowledges; false when the
// text has no MSA segment.
bool HL7AcknowledgedId(const std::string& reply, std::string& controlId);

// The name of a class as text.
template <class T>
std::string ClassNameText() {
  return ClassNameOfType(typeid(T));
}

}  // namespace kx
