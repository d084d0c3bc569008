// The framing of HTTP/1.1 requests as the server reads them: where a request
// ends and the next one begins. A server that reads this differently from a
// proxy in front of it, or from the client, can be made to serve a request
// hidden in another one's body; so every ambiguity is refused.
//
// - The request line is method SP target SP HTTP/x.y; only HTTP/1.0 and
//   HTTP/1.1 are served, any other version is refused with 505.
// - A header line is a token name directly followed by ':'; a line that starts
//   with a blank (an obsolete folded continuation) is refused.
// - Content-Length is one number of digits (repeated only with the same
//   value); Transfer-Encoding is exactly "chunked", and the two never come
//   together.
// - Chunk sizes are hexadecimal digits, each chunk's data ends with its line
//   end, and the trailer is held to the header limits.
//
// Thread safety: the routines keep no state; a TRequestFraming belongs to the
// request being read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "transport/TransportErrors.h"

namespace kx {

class TtslTextConnection;

// Request and header lines (and chunk trailer lines) hold at most this many
// characters; a request has at most this many header lines.
inline constexpr int MaxHTTPLineLength = 4096;
inline constexpr int MaxHTTPHeaderLines = 100;

enum class THTTPFramingFault {
#define KX_HTTP_FRAMING_FAULT(Name, Status, Reason, Text) Name,
#include "transport/HTTPFramingFaults.def"
#undef KX_HTTP_FRAMING_FAULT
};

// The status the server answers the fault with, its reason text, and the
// text the debug log says.
int HTTPFramingStatus(THTTPFramingFault fault);
const char* HTTPFramingReason(THTTPFramingFault fault);
const char* HTTPFramingText(THTTPFramingFault fault);

// A request whose framing cannot be trusted.
class EHTTPFramingError : public EtslException {
 public:
  explicit EHTTPFramingError(THTTPFramingFault fault)
      : EtslException(HTTPFramingText(fault)), FFault(fault) {}
  THTTPFramingFault Fault() const noexcept { return FFault; }
  int Status() const noexcept { return HTTPFramingStatus(FFault); }

 private:
  THTTPFramingFault FFault;
};

struct TRequestLine {
  std::string Method;
  std::string Target;
  // "1.0" or "1.1".
  std::string Version;
};

// Splits a request line; raises EHTTPFramingError.
TRequestLine ParseRequestLine(const std::string& line);

// Checks the syntax of a header (or trailer) line and gives its name and its
// value without the blanks around it (both parts of line); raises
// EHTTPFramingError.
void ParseFieldLine(std::string_view line, std::string_view& name, std::string_view& value);

// How the body of a request is delimited.
struct TBodyFraming {
  enum TKind { NoBody, ByLength, ByChunks };
  TKind Kind = NoBody;
  int64_t Length = 0;
};

// Collects the header fields that frame the body, one at a time as they are
// read, and decides how the body is delimited.
class TRequestFraming {
 public:
  // Takes a header field; raises EHTTPFramingError for a bad Content-Length.
  void AddField(std::string_view name, std::string_view value);
  // Raises EHTTPFramingError when the fields contradict each other.
  TBodyFraming Finish(bool http10) const;

 private:
  bool FHasLength = false;
  int64_t FLength = 0;
  bool FHasTransferEncoding = false;
  // The codings named, in order; only the count of them and whether the
  // last and the others are "chunked" matter.
  int FCodings = 0;
  int FChunkedCodings = 0;
  bool FLastIsChunked = false;
};

// The size of a chunk-size line (hexadecimal digits, then at most a chunk
// extension after ';'); sizes too large for 64 bits come out as INT64_MAX.
// Raises EHTTPFramingError.
int64_t ParseChunkSizeLine(const std::string& line);

// The readers of a chunked body on the server's connection: they raise
// EHTTPFramingError for a malformed line and EtslTextSocketEOF when the data
// ends early.
int64_t ReadRequestChunkSize(TtslTextConnection& connection);
// The line end after a chunk's data.
void ReadRequestChunkEnd(TtslTextConnection& connection);
// The trailer lines after the last chunk, up to the empty line, held to the
// header limits (lines and their length).
void ReadRequestTrailer(TtslTextConnection& connection);

}  // namespace kx
