// Exception classes of the transport library.
#pragma once

#include <string>

#include "platform/Exception.h"

namespace kx {

// Library errors that are not socket errors.
class EtslException : public Exception {
  using Exception::Exception;
};

// A failed socket call. The message is "Socket error in <where>: <code>", the
// code being the Windows socket error number (transport/SocketErrors.h).
class EtslSocketError : public EtslException {
 public:
  EtslSocketError(const std::string& where, int errorCode)
      : EtslException("Socket error in " + where + ": " + std::to_string(errorCode)),
        FErrorCode(errorCode) {}
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};

// A connection that delivered or took fewer bytes than required.
class EtslSocketEOF : public EtslException {
  using EtslException::EtslException;
};

// The end of the data while a text or stream read still needed bytes.
class EtslTextSocketEOF : public EtslException {
  using EtslException::EtslException;
};

// Declared for callers that catch it under this name; the library never raises it.
class EIdClosedSocket : public EtslException {
  using EtslException::EtslException;
};

// A protocol peer sent another reply code than the one expected.
class EtslProtocolReplyError : public EtslException {
 public:
  EtslProtocolReplyError(int code, const std::string& message)
      : EtslException(message), FErrorCode(code) {}
  static EtslProtocolReplyError CreateError(int code, const std::string& message) {
    return EtslProtocolReplyError(code, message);
  }
  int ErrorCode() const noexcept { return FErrorCode; }

 private:
  int FErrorCode;
};

// A status line whose code is below 100 or 600 and above.
class EtslBadHTTPResponse : public EtslException {
  using EtslException::EtslException;
};

// An HTTP status outside 200 to 299 where the caller asked for an exception.
// Message() is the reply's reason text; ErrorMessage() the client's own text.
class EtslHTTPProtocolException : public EtslProtocolReplyError {
 public:
  EtslHTTPProtocolException(int code, const std::string& replyMessage,
                            const std::string& errorMessage)
      : EtslProtocolReplyError(code, replyMessage), FErrorMessage(errorMessage) {}
  const std::string& ErrorMessage() const noexcept { return FErrorMessage; }

 private:
  std::string FErrorMessage;
};

// Declared for callers that catch it under this name; the client never raises it.
class EIdHTTPProtocolException : public EtslHTTPProtocolException {
  using EtslHTTPProtocolException::EtslHTTPProtocolException;
};

// A header line holding a control character.
class EInvalidHttpHeader : public EArgumentException {
  using EArgumentException::EArgumentException;
};

}  // namespace kx
