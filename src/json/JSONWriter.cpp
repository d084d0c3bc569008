#include "json/JSONWriter.h"

#include <algorithm>

#include "core/text/StringBuffer.h"
#include "json/JSONIntf.h"
#include "json/JSONUtf8.h"
#include "platform/Streams.h"

namespace kx {

namespace json_writer_detail {

constexpr size_t kStreamBlockSize = 65536;
// The text buffer grows by 64 KB, 128 KB, 192 KB ...: a large document is
// copied a few times, not once per 4 KB step (each copy of a block beyond the
// allocator's mapping threshold costs fresh pages).
constexpr int32_t kGrowthStep = 65536;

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
    : TJSONEncoder(step, padChar),
      FBuffer(std::make_unique<TStringBuffer>(4096, json_writer_detail::kGrowthStep)) {}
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
  encoder.WriteChar('"');
  json_detail::ForEachJSONRun(
      text, [&encoder](std::string_view run) { encoder.WriteStringText(run); },
      [&encoder](std::string_view escape) { encoder.WriteText(escape); });
  encoder.WriteChar('"');
}

}  // namespace kx
