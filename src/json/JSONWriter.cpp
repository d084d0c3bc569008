#include "json/JSONWriter.h"

#include <algorithm>

#include "core/text/StringBuffer.h"
#include "json/JSONIntf.h"
#include "json/JSONUtf8.h"
#include "platform/Streams.h"

namespace kx {

namespace json_writer_detail {

constexpr size_t kStreamBlockSize = 65536;

// The compact flag of AsJSON: one per thread, so concurrent writers do not
// disturb each other's layout.
thread_local bool tlsCompact = false;

}  // namespace json_writer_detail

bool JSONCompactFlag() {
  return json_writer_detail::tlsCompact;
}
void SetJSONCompactFlag(bool value) {
  json_writer_detail::tlsCompact = value;
}

// ---------------------------------------------------------------------------
// TJSONEncoder

TJSONEncoder::TJSONEncoder(int step, char padChar) : FPadChar(padChar), FStep(step) {}
TJSONEncoder::~TJSONEncoder() = default;

void TJSONEncoder::WriteStringChar(char) {
  for (; FPending > 0; --FPending) WritePad();
}
void TJSONEncoder::WriteChar(char) {
  for (; FPending > 0; --FPending) WritePad();
}
void TJSONEncoder::WriteStringText(std::string_view) {
  for (; FPending > 0; --FPending) WritePad();
}
void TJSONEncoder::WriteText(std::string_view) {
  for (; FPending > 0; --FPending) WritePad();
}
void TJSONEncoder::NewLine() {
  FPending += FIndentation;
}
void TJSONEncoder::Indent() {
  FIndentation += FStep;
}
void TJSONEncoder::Outdent() {
  FIndentation -= FStep;
  FPending = std::max(0, FPending - FStep);
}

// ---------------------------------------------------------------------------
// TJSONStringEncoder

TJSONStringEncoder::TJSONStringEncoder(int step, char padChar)
    : TJSONEncoder(step, padChar), FBuffer(std::make_unique<TStringBuffer>(4096, 4096)) {}
TJSONStringEncoder::~TJSONStringEncoder() = default;

std::string TJSONStringEncoder::Data() {
  return FBuffer->CopyText();
}
void TJSONStringEncoder::WritePad() {
  FBuffer->AppendChar(FPadChar);
}

void TJSONStringEncoder::WriteStringChar(char c) {
  TJSONEncoder::WriteStringChar(c);
  FBuffer->AppendChar(c);
}

void TJSONStringEncoder::WriteChar(char c) {
  TJSONEncoder::WriteChar(c);
  FBuffer->AppendChar(c);
}

void TJSONStringEncoder::WriteStringText(std::string_view text) {
  TJSONEncoder::WriteStringText(text);
  FBuffer->AppendBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TJSONStringEncoder::WriteText(std::string_view text) {
  TJSONEncoder::WriteText(text);
  FBuffer->AppendBuffer(text.data(), static_cast<int32_t>(text.size()));
}

void TJSONStringEncoder::NewLine() {
  FBuffer->AppendLineBreak();
  TJSONEncoder::NewLine();
}

// ---------------------------------------------------------------------------
// TJSONAnsiStreamEncoder

TJSONAnsiStreamEncoder::TJSONAnsiStreamEncoder(TStream& stream, int step, char padChar)
    : TJSONEncoder(step, padChar), FStream(stream) {}

std::string TJSONAnsiStreamEncoder::Data() {
  throw Exception("TJSONAnsiStreamEncoder.Data property not supported.");
}

void TJSONAnsiStreamEncoder::Put(std::string_view bytes) {
  FBlock.append(bytes);
  if (FBlock.size() >= json_writer_detail::kStreamBlockSize) Flush();
}

void TJSONAnsiStreamEncoder::Flush() {
  if (FBlock.empty()) return;
  const auto size = static_cast<int64_t>(FBlock.size());
  const int64_t written = FStream.Write(FBlock.data(), size);
  FBlock.clear();
  if (written != size) throw EStreamError("error writing string to stream");
}

void TJSONAnsiStreamEncoder::WritePad() {
  Put(std::string_view(&FPadChar, 1));
}

void TJSONAnsiStreamEncoder::WriteStringChar(char c) {
  TJSONEncoder::WriteStringChar(c);
  Put(std::string_view(&c, 1));
}

void TJSONAnsiStreamEncoder::WriteChar(char c) {
  TJSONEncoder::WriteChar(c);
  Put(std::string_view(&c, 1));
}

void TJSONAnsiStreamEncoder::WriteStringText(std::string_view text) {
  TJSONEncoder::WriteStringText(text);
  Put(text);
}

void TJSONAnsiStreamEncoder::WriteText(std::string_view text) {
  TJSONEncoder::WriteText(text);
  Put(text);
}

void TJSONAnsiStreamEncoder::NewLine() {
  Put("\r\n");
  TJSONEncoder::NewLine();
}

// ---------------------------------------------------------------------------
// JSONWriteString

void JSONWriteString(std::string_view text, TJSONEncoder& encoder) {
  using namespace json_detail;
  encoder.WriteChar('"');
  if (JSONTextIsPlain(text)) {
    encoder.WriteStringText(text);
  } else {
    for (size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 32) {
        encoder.WriteText(JSONEscapeOf(c));
        ++i;
      } else if (c == '"' || c == '\\') {
        encoder.WriteChar('\\');
        encoder.WriteChar(static_cast<char>(c));
        ++i;
      } else if (c < 0x80) {
        encoder.WriteStringChar(static_cast<char>(c));
        ++i;
      } else if (const size_t n = Utf8SequenceLength(text, i)) {
        for (size_t k = 0; k < n; ++k) encoder.WriteStringChar(text[i + k]);
        i += n;
      } else {
        encoder.WriteText(JSONEscapeOf(c));
        ++i;
      }
    }
  }
  encoder.WriteChar('"');
}

}  // namespace kx
