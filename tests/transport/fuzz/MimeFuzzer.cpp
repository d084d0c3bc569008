// Fuzz entry point of the MIME multipart reader. The first line of the input
// is the content type, the rest the body. Reading either gives parts or
// raises one of the reader's three errors; every part's data is a piece of the
// body that ends right before a CR LF and the delimiter, and there are never
// more parts than delimiters.
#include <cstdlib>
#include <string>

#include "TransportFuzzers.h"
#include "platform/Exception.h"
#include "transport/Mail.h"

namespace {

size_t Occurrences(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

}  // namespace

int MimeFuzzInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string contentType = input.substr(0, newline);
  const std::string body = newline == std::string::npos ? std::string() : input.substr(newline + 1);
  kx::TtslMessageParts parts;
  try {
    kx::ParseMultipartBytes(parts, contentType, body);
  } catch (const kx::Exception& e) {
    const std::string& m = e.Message();
    if (m != "no boundary specified for multipart document." && m != "missing content boundary" &&
        m.rfind("bad content boundary - ", 0) != 0)
      std::abort();
  }
  const size_t boundary = contentType.find("boundary=");
  if (!parts.empty() && boundary == std::string::npos) std::abort();
  for (const auto& part : parts) {
    const auto& memory = static_cast<const kx::TtslMemAttachment&>(*part);
    if (body.find(memory.Data + "\r\n--") == std::string::npos) std::abort();
  }
  if (!parts.empty() && parts.size() > Occurrences(body, "\r\n--")) std::abort();
  return 0;
}

#ifdef KX_FUZZ_ENTRY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return MimeFuzzInput(data, size);
}
#endif
