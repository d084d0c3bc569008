// Builds log messages in the record layout of the CodeSite log format and hands
// each finished record to a virtual write operation. It offers the sending
// vocabulary of that format (plain messages, named values, method enter and
// exit, separators, object property dumps, memory status, XML data). The class
// writes nothing itself; the file writer (TkxCSFileDirect) derives from it.
//
// Thread safety: one thread uses a builder at a time (the file log's writer
// thread); the current thread, time and date fields are set by that thread
// before each message.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "framework/LogIntf.h"
#include "platform/Interface.h"

namespace kx {

class TStringList;

// The in-memory message record (packed, little-endian, 8-bit characters).
namespace codesite {
inline constexpr size_t kKindOffset = 0;
inline constexpr size_t kContentOffset = 4;
inline constexpr size_t kTimeOffset = 8;
inline constexpr size_t kDateOffset = 12;
inline constexpr size_t kUtcBiasOffset = 16;
inline constexpr size_t kTextLengthOffset = 20;
inline constexpr size_t kDetailsLengthOffset = 24;
inline constexpr size_t kProcessIdOffset = 28;
inline constexpr size_t kThreadIdOffset = 32;
inline constexpr size_t kDispatchIdOffset = 36;
inline constexpr size_t kDispatchIdSize = 42;
inline constexpr size_t kComputerNameOffset = kDispatchIdOffset + kDispatchIdSize;  // 78
inline constexpr size_t kComputerNameSize = 16;
inline constexpr size_t kApplicationNameOffset = kComputerNameOffset + kComputerNameSize;  // 94
inline constexpr size_t kNameSize = 41;
inline constexpr size_t kCategoryOffset = kApplicationNameOffset + kNameSize;  // 135
inline constexpr size_t kCategoryColorOffset = kCategoryOffset + kNameSize;    // 176
inline constexpr size_t kTypeNameOffset = kCategoryColorOffset + 4;            // 180
inline constexpr size_t kHeaderSize = kTypeNameOffset + kNameSize;             // 221

// Content kinds (same numbering as the message kinds).
inline constexpr int32_t kContentObject = 4;
inline constexpr int32_t kContentText = 7;
inline constexpr int32_t kContentMemStatus = 20;
inline constexpr int32_t kContentXml = 35;

// The system window colour, the default category colour.
inline constexpr int32_t kWindowColor = 0x00FFFFFF;

// Days since 0001-01-01 plus one of a date-time (the time-stamp day number).
int32_t TimeStampDate(double dateTime);
// Milliseconds since midnight of a date-time.
int32_t TimeStampTime(double dateTime);
}  // namespace codesite

// An object that can list its published properties for SendObject: each line
// "name=value" with the value already rendered as text.
class ICodeSitePublished : public virtual IInterface {
 public:
  virtual std::vector<std::pair<std::string, std::string>> PublishedProperties() const = 0;
};

class TkxCodeSite : public TObject {
 public:
  TkxCodeSite();
  ~TkxCodeSite() override = default;

  // Published properties.
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool value) { FEnabled = value; }
  const std::string& Category() const { return FCategory; }
  void SetCategory(const std::string& value) { FCategory = value; }
  int32_t CategoryColor() const { return FCategoryColor; }
  void SetCategoryColor(int32_t value) { FCategoryColor = value; }
  const std::string& DateTimeFormat() const { return FDateTimeFormat; }
  void SetDateTimeFormat(const std::string& value) { FDateTimeFormat = value; }
  const std::string& HexNumPrefix() const { return FHexNumPrefix; }
  void SetHexNumPrefix(const std::string& value) { FHexNumPrefix = value; }
  int32_t HexViewWidth() const { return FHexViewWidth; }
  void SetHexViewWidth(int32_t value) { FHexViewWidth = value; }
  char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(char value) { FQuoteChar = value; }

  // The fields the sender sets before each message.
  void SetCurrentThreadId(uint32_t value) { FCurrentThreadId = value; }
  // Sets the time and date fields from a date-time.
  void SetCurrentDateTime(double dateTime);
  void SetCurrentTime(int32_t value) { FCurrentTime = value; }
  void SetCurrentDate(int32_t value) { FCurrentDate = value; }
  int32_t CurrentTime() const { return FCurrentTime; }
  int32_t CurrentDate() const { return FCurrentDate; }
  const std::string& DispatchId() const { return FDispatchId; }
  const std::string& ComputerNameText() const { return FComputerName; }
  const std::string& ApplicationNameText() const { return FApplicationName; }
  int32_t UtcBias() const { return FUtcBias; }

  // The virtual operations.
  // The current time and date fields (milliseconds since midnight, day number).
  virtual std::pair<int32_t, int32_t> TimeStamp();
  virtual uint32_t ProcessId();
  virtual uint32_t ThreadId();
  // The host name, at most 15 characters; empty when it cannot be read.
  virtual std::string ComputerName();
  // The program file name without folder and extension, at most 40 characters.
  virtual std::string ApplicationName();
  // Here: does nothing, answers 0.
  virtual int WriteMessage(int32_t kind, size_t size, const uint8_t* record);
  // Builds the record and hands it to WriteMessage.
  virtual int SendMessage(int32_t kind, int32_t content, const std::string& typeName,
                          const std::string& details, const std::string& text);
  virtual void SendObject(const std::string& source, const TObject* object);
  virtual void EnterMethod(const std::string& text);
  virtual void EnterMethod(const TObject* object, const std::string& text);
  virtual void EnterMethod(const std::string& text, const std::string& format,
                           const TLogFormatArgs& args);
  virtual void ExitMethod(const std::string& text);
  virtual void ExitMethod(const TObject* object, const std::string& text);
  virtual void ExitMethod(const std::string& text, const std::string& format,
                          const TLogFormatArgs& args);

  // The sending vocabulary (each does nothing while Enabled is false).
  void Send(int32_t kind, const std::string& text);
  void SendError(const std::string& text);
  void SendSeparator();
  void SendBoolean(int32_t kind, const std::string& name, bool value);
  void SendFloat(int32_t kind, const std::string& name, long double value);
  void SendInteger(int32_t kind, const std::string& name, int32_t value);
  void SendString(int32_t kind, const std::string& name, const std::string& value);
  void SendFmt(int32_t kind, const std::string& format, const TLogFormatArgs& args);
  void SendMemoryStatus();
  void SendXml(const std::string& text, const std::string& xml);

  // The memory report lines ("label=value"); withMap adds the address map section.
  static void MemoryReport(TStringList& lines, bool withMap);

  // Builds a message record exactly as SendMessage does, without writing it.
  std::vector<uint8_t> BuildRecord(int32_t kind, int32_t content, const std::string& typeName,
                                   const std::string& details, const std::string& text);

 private:
  // Sends the text, or the formatting error as an error message.
  template <class F>
  void SendFormatted(int32_t kind, const F& format);

  bool FEnabled = true;
  std::string FCategory;
  int32_t FCategoryColor = codesite::kWindowColor;
  std::string FDateTimeFormat;
  std::string FHexNumPrefix = "$";
  int32_t FHexViewWidth = 8;
  char FQuoteChar = '\'';
  std::string FDispatchId;
  std::string FComputerName;
  std::string FApplicationName;
  int32_t FUtcBias = 0;
  uint32_t FCurrentThreadId = 0;
  int32_t FCurrentTime = 0;
  int32_t FCurrentDate = 0;
};

}  // namespace kx
