// JSON text from the value model: values write themselves (IJSONValue::WriteTo)
// through an encoder that owns the output and the layout. The formatted layout
// puts every member and item on a line of its own, indented by the step per
// level; the compact layout has no blanks and no line breaks.
//
// An encoder belongs to one thread. The compact flag of AsJSON is per thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class TStream;
class TStringBuffer;

class TJSONEncoder : public TObject {
 public:
  TJSONEncoder(int step, char padChar);
  ~TJSONEncoder() override;

  // The text written so far.
  virtual std::string Data() = 0;
  virtual bool HoldsText() = 0;
  // One character inside an escaped string.
  virtual void WriteStringChar(char c);
  // A structural character, a quote, the colon or the blank after it.
  virtual void WriteChar(char c);
  virtual void WritePad() = 0;
  // The text of a number, or a whole string that needs no escaping.
  virtual void WriteStringText(std::string_view text);
  // A literal (null, true, false) or an escape sequence.
  virtual void WriteText(std::string_view text);
  virtual void NewLine();
  void Indent();
  void Outdent();

  bool Formatted() const { return FFormatted; }
  void SetFormatted(bool value) { FFormatted = value; }
  char PadChar() const { return FPadChar; }
  int Indentation() const { return FIndentation; }
  int Step() const { return FStep; }

 protected:
  bool FFormatted = true;
  char FPadChar;
  int FIndentation = 0;
  int FStep;
  int FPending = 0;
};

// Writes into a text buffer (initial capacity 4096, growth 4096); its line break
// is the buffer's (carriage return and line feed by default).
class TJSONStringEncoder : public TJSONEncoder {
 public:
  TJSONStringEncoder(int step, char padChar);
  ~TJSONStringEncoder() override;

  std::string Data() override;
  bool HoldsText() override { return true; }
  void WriteStringChar(char c) override;
  void WriteChar(char c) override;
  void WritePad() override;
  void WriteStringText(std::string_view text) override;
  void WriteText(std::string_view text) override;
  void NewLine() override;
  TStringBuffer& Buffer() { return *FBuffer; }

 private:
  std::unique_ptr<TStringBuffer> FBuffer;
};

// Writes bytes to a stream it does not own, with carriage return and line feed
// as the line break. Output is gathered in a block and written when the block
// fills and by Flush, which the writer must call at the end; a short write
// raises EStreamError "error writing string to stream".
class TJSONAnsiStreamEncoder : public TJSONEncoder {
 public:
  TJSONAnsiStreamEncoder(TStream& stream, int step, char padChar);

  // Raises "TJSONAnsiStreamEncoder.Data property not supported.".
  std::string Data() override;
  bool HoldsText() override { return false; }
  void WriteStringChar(char c) override;
  void WriteChar(char c) override;
  void WritePad() override;
  void WriteStringText(std::string_view text) override;
  void WriteText(std::string_view text) override;
  void NewLine() override;
  void Flush();

 private:
  void Put(std::string_view bytes);
  TStream& FStream;
  std::string FBlock;
};

// Writes the text as a quoted JSON string. Control characters, the double quote
// and the backslash are escaped; valid UTF-8 is written as it stands, and a byte
// that is not part of a valid UTF-8 sequence is written as the \u escape of its
// (ISO 8859-1) character, so that the output is always valid UTF-8.
void JSONWriteString(std::string_view text, TJSONEncoder& encoder);

// The calling thread's compact flag (IJSONValue::AsJSON writes compact text while it is set).
bool JSONCompactFlag();
void SetJSONCompactFlag(bool value);

}  // namespace kx
