#include "transport/HTTPFraming.h"

#include <array>
#include <string_view>

#include "platform/AsciiChars.h"
#include "platform/SysUtils.h"
#include "transport/Connection.h"

namespace kx {

namespace http_framing_detail {

struct TFaultRow {
  int Status;
  const char* Reason;
  const char* Text;
};

constexpr TFaultRow kFaults[] = {
#define KX_HTTP_FRAMING_FAULT(Name, Status, Reason, Text) {Status, Reason, Text},
#include "transport/HTTPFramingFaults.def"
#undef KX_HTTP_FRAMING_FAULT
};

const TFaultRow& Row(THTTPFramingFault fault) {
  return kFaults[static_cast<size_t>(fault)];
}

// The characters of a token (RFC 9110): method and header names.
constexpr std::array<bool, 256> MakeTokenTable() {
  std::array<bool, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = true;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = true;
  for (const char c : std::string_view("!#$%&'*+-.^_`|~"))
    table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kTokenChars = MakeTokenTable();

bool IsToken(std::string_view text, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!kTokenChars[static_cast<unsigned char>(text[i])]) return false;
  return true;
}

bool IsSpaceOrTab(char c) {
  return c == ' ' || c == '\t';
}

[[noreturn]] void Refuse(THTTPFramingFault fault) {
  throw EHTTPFramingError(fault);
}

// Without the optional white space around it.
std::string_view TrimOWS(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && IsSpaceOrTab(text[from])) ++from;
  while (to > from && IsSpaceOrTab(text[to - 1])) --to;
  return text.substr(from, to - from);
}

bool SameName(std::string_view name, std::string_view expected) {
  return name.size() == expected.size() && SameText(name, expected);
}

// A line read for the request; the end of the data raises.
TtslTextConnection::TLineRead ReadRequestLine(TtslTextConnection& connection, std::string& line,
                                              int maxLength) {
  const auto result = connection.ReadLine(line, maxLength);
  if (result == TtslTextConnection::TLineRead::End) throw EtslTextSocketEOF("EOF on stream read.");
  return result;
}

}  // namespace http_framing_detail

using namespace http_framing_detail;

int HTTPFramingStatus(THTTPFramingFault fault) {
  return Row(fault).Status;
}

const char* HTTPFramingReason(THTTPFramingFault fault) {
  return Row(fault).Reason;
}

const char* HTTPFramingText(THTTPFramingFault fault) {
  return Row(fault).Text;
}

TRequestLine ParseRequestLine(const std::string& line) {
  const size_t first = line.find(' ');
  if (first == std::string::npos) Refuse(THTTPFramingFault::BadRequestLine);
  const size_t second = line.find(' ', first + 1);
  if (second == std::string::npos || !IsToken(line, 0, first) || second == first + 1)
    Refuse(THTTPFramingFault::BadRequestLine);
  for (size_t i = first + 1; i < second; ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c < 0x21 || c == 0x7F) Refuse(THTTPFramingFault::BadRequestLine);
  }
  const std::string version = line.substr(second + 1);
  if (version.size() != 8 || version.compare(0, 5, "HTTP/") != 0 || !IsAsciiDigit(version[5]) ||
      version[6] != '.' || !IsAsciiDigit(version[7]))
    Refuse(THTTPFramingFault::BadRequestLine);
  if (version != "HTTP/1.1" && version != "HTTP/1.0") Refuse(THTTPFramingFault::UnsupportedVersion);
  return {line.substr(0, first), line.substr(first + 1, second - first - 1), version.substr(5)};
}

void ParseFieldLine(std::string_view line, std::string_view& name, std::string_view& value) {
  if (!line.empty() && IsSpaceOrTab(line[0])) Refuse(THTTPFramingFault::ObsoleteLineFolding);
  const size_t colon = line.find(':');
  if (colon == std::string::npos || colon == 0) Refuse(THTTPFramingFault::BadHeaderLine);
  if (IsSpaceOrTab(line[colon - 1])) Refuse(THTTPFramingFault::SpaceBeforeColon);
  if (!IsToken(line, 0, colon)) Refuse(THTTPFramingFault::BadHeaderLine);
  name = line.substr(0, colon);
  value = TrimOWS(line.substr(colon + 1));
}

void TRequestFraming::AddField(std::string_view name, std::string_view value) {
  if (SameName(name, "content-length")) {
    if (value.empty()) Refuse(THTTPFramingFault::BadContentLength);
    int64_t length = 0;
    for (const char c : value) {
      if (!IsAsciiDigit(c)) Refuse(THTTPFramingFault::BadContentLength);
      const int digit = c - '0';
      if (length > (INT64_MAX - digit) / 10) Refuse(THTTPFramingFault::BadContentLength);
      length = length * 10 + digit;
    }
    if (FHasLength && length != FLength) Refuse(THTTPFramingFault::ConflictingContentLengths);
    FHasLength = true;
    FLength = length;
  } else if (SameName(name, "transfer-encoding")) {
    FHasTransferEncoding = true;
    size_t start = 0;
    while (start <= value.size()) {
      size_t comma = value.find(',', start);
      if (comma == std::string::npos) comma = value.size();
      const std::string_view coding = TrimOWS(value.substr(start, comma - start));
      // Empty list elements count for nothing.
      if (!coding.empty()) {
        FLastIsChunked = SameName(coding, "chunked");
        ++FCodings;
        if (FLastIsChunked) ++FChunkedCodings;
      }
      start = comma + 1;
    }
  }
}

TBodyFraming TRequestFraming::Finish(bool http10) const {
  if (FHasTransferEncoding) {
    if (FHasLength) Refuse(THTTPFramingFault::LengthWithTransferEncoding);
    if (http10) Refuse(THTTPFramingFault::TransferEncodingInHTTP10);
    if (!FLastIsChunked || FChunkedCodings > 1) Refuse(THTTPFramingFault::ChunkedNotFinal);
    if (FCodings > 1) Refuse(THTTPFramingFault::UnsupportedTransferCoding);
    return {TBodyFraming::ByChunks, 0};
  }
  if (FHasLength) return {TBodyFraming::ByLength, FLength};
  return {};
}

int64_t ParseChunkSizeLine(const std::string& line) {
  size_t i = 0;
  int64_t size = 0;
  for (; i < line.size(); ++i) {
    const int digit = HexDigitValue(line[i]);
    if (digit < 0) break;
    size = size > (INT64_MAX - digit) / 16 ? INT64_MAX : size * 16 + digit;
  }
  if (i == 0) Refuse(THTTPFramingFault::BadChunkSize);
  if (i == line.size()) return size;
  // Blanks may stand before a chunk extension, and only there.
  while (i < line.size() && IsSpaceOrTab(line[i])) ++i;
  if (i == line.size() || line[i] != ';') Refuse(THTTPFramingFault::BadChunkSize);
  for (; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) Refuse(THTTPFramingFault::BadChunkSize);
  }
  return size;
}

int64_t ReadRequestChunkSize(TtslTextConnection& connection) {
  constexpr int kMaxChunkSizeLine = 1024;
  std::string line;
  if (ReadRequestLine(connection, line, kMaxChunkSizeLine) != TtslTextConnection::TLineRead::Line)
    Refuse(THTTPFramingFault::BadChunkSize);
  return ParseChunkSizeLine(line);
}

void ReadRequestChunkEnd(TtslTextConnection& connection) {
  std::string line;
  if (ReadRequestLine(connection, line, 0) != TtslTextConnection::TLineRead::Line)
    Refuse(THTTPFramingFault::MissingChunkEnd);
}

void ReadRequestTrailer(TtslTextConnection& connection) {
  std::string line;
  std::string_view name, value;
  for (int lines = 0;; ++lines) {
    if (ReadRequestLine(connection, line, MaxHTTPLineLength) !=
            TtslTextConnection::TLineRead::Line ||
        (lines == MaxHTTPHeaderLines && !line.empty()))
      Refuse(THTTPFramingFault::TrailerTooLarge);
    if (line.empty()) return;
    ParseFieldLine(line, name, value);
  }
}

}  // namespace kx
