// The table-driven lexer engine: deterministic automata held as data ("XLSS"
// lexer tables), the character sources they read (string, file, stream), the
// lexemes they produce and the lexer that runs them. The engine knows no
// grammar: a grammar supplies its tables and a lexer class that names its tokens.
//
// Tables are read-only after loading and may be shared by lexers on any thread.
// A lexer and its consumer belong to one parse on one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "platform/Interface.h"
#include "platform/Streams.h"

namespace kx {

// Error codes of the lexer and parser run time (SSException::ErrorCode).
enum SSErrorCode : uint8_t {
  ssErrOpenFile = 0,
  ssErrLexemeTooLong = 1,
  ssErrInvalidTable = 4,
  ssErrTableOrConsumerMissing = 5,
  ssErrInvalidListIndex = 6,
  ssErrNoTop = 7,
  ssErrPopEmpty = 8,
  ssErrInvalidToken = 9,
  ssErrYaccTableMissing = 10,
  ssErrLexerMissing = 11,
  ssErrYaccOpenFile = 12,
  ssErrYaccReadTable = 13,
  ssErrYaccTableTooBig = 14,
  ssErrParseFailed = 15,
  ssErrReadPastEof = 16,
  ssErrInvalidElementIndex = 17,
  ssErrSyncNoToken = 18,
  ssErrSyncEof = 19,
  ssErrLexResourceMissing = 20,
  ssErrYaccResourceMissing = 21,
  ssErrLexBadResource = 22,
  ssErrYaccBadResource = 23,
};

// Every error of the lexer and parser run time: a message and its code.
class SSException : public Exception {
 public:
  SSException(uint8_t errorCode, std::string message)
      : Exception(std::move(message)), FErrorCode(errorCode) {}
  uint8_t ErrorCode() const noexcept { return FErrorCode; }

 private:
  uint8_t FErrorCode;
};

// State record flags of an expression list.
enum SSLexStateFlag : uint32_t {
  ssLexLookahead = 0x01,        // reaching the state records the lookahead mark
  ssLexLeadingLineFeed = 0x02,  // the accepted text loses its first character
  ssLexPop = 0x08,
  ssLexFinal = 0x10,
  ssLexPush = 0x20,  // with ssLexPop: switch
  ssLexIgnore = 0x40,
  ssLexTrailingContext = 0x80,
  ssLexReduceRecord = 0x100,  // lookahead lists of parser tables: the token field is a production
};

struct SSLexStateRecord {
  int32_t Token = 0;
  int32_t ListIndex = 0;
  uint32_t Flags = 0;
};

// One DFA of a lexer table (or a lookahead list of a parser table).
class SSLexExpressionList {
 public:
  // Reads the list that starts at bytes[0]; its size field bounds it. Structural
  // faults raise SSException(code, "<prefix>, <source>") with the caller's code.
  SSLexExpressionList(std::string_view bytes, uint8_t errorCode, const std::string& errorText);

  // Total size in bytes, as recorded in the list's header.
  uint32_t Size() const { return FSize; }
  int StateCount() const { return static_cast<int>(FRecords.size()); }
  const SSLexStateRecord& Record(int state) const { return FRecords[static_cast<size_t>(state)]; }
  // The state reached from state by code c (a byte 0..255, -1 for the start of
  // input, which matches only a (-1,-1) triple, or a token number of a
  // lookahead list); -1 when there is none.
  int Next(int state, int c) const;
  // The byte step of the lexer's inner loop, one load from the flat table: -1
  // for no transition, else the next state in the low 24 bits and that
  // state's marks (kMarkAccept, kMarkLookahead) above them.
  int32_t ByteStep(int state, unsigned char c) const {
    return FByteStep[(static_cast<size_t>(state) << 8) | c];
  }
  static int StepState(int32_t step) { return step & kStepStateMask; }
  static uint8_t StepMarks(int32_t step) { return static_cast<uint8_t>(step >> kStepMarkShift); }
  int NextByte(int state, unsigned char c) const {
    const int32_t step = ByteStep(state, c);
    return step < 0 ? -1 : StepState(step);
  }
  // The state's ssLexFinal and ssLexLookahead flags only, as marks.
  uint8_t MarkFlags(int state) const { return FMarkFlags[static_cast<size_t>(state)]; }
  static constexpr uint8_t kMarkAccept = 1;
  static constexpr uint8_t kMarkLookahead = 2;
  static constexpr int32_t kStepStateMask = 0xFFFFFF;
  static constexpr int kStepMarkShift = 24;

 private:
  struct TTriple {
    int32_t Low;
    int32_t High;
    int32_t Next;
  };
  uint32_t FSize = 0;
  std::vector<SSLexStateRecord> FRecords;
  std::vector<uint32_t> FRowStart;  // StateCount()+1 indexes into FTriples
  std::vector<TTriple> FTriples;
  // The triples for bytes unrolled: 256 steps per state (see ByteStep).
  std::vector<int32_t> FByteStep;
  std::vector<int32_t> FStartNext;  // per state, the start-of-input transition
  std::vector<uint8_t> FMarkFlags;
};

// The ordered expression lists of one lexer table; list 0 is the initial one.
class SSLexTable {
 public:
  // Raises code 0 when the file cannot be opened, 4 for a wrong magic or layout.
  static std::unique_ptr<SSLexTable> CreateFromFile(const std::string& fileName);
  // A resource of the program (platform/Resources.h). Raises code 20 when it is
  // missing, 22 for a wrong magic, 4 for a damaged expression list.
  static std::unique_ptr<SSLexTable> CreateFromResource(const std::string& resourceName,
                                                        const std::string& resourceType);

  int Count() const { return static_cast<int>(FLists.size()); }
  // Raises code 6 for an index outside 0..Count()-1.
  const SSLexExpressionList& ExpressionList(int index) const;

  // Construction goes through the Create functions.
  class TKey {
    friend class SSLexTable;
    TKey() = default;
  };
  SSLexTable(TKey, std::string_view bytes, uint8_t headerCode, uint8_t listCode,
             const std::string& source);

 private:
  std::vector<std::unique_ptr<SSLexExpressionList>> FLists;
};

// A lexeme: the text of one token with its position. Shared (std::shared_ptr)
// by the lexer's events, the parser's lookahead and stack elements.
class SSLexLexeme {
 public:
  SSLexLexeme(std::string text, int32_t line, int32_t offset, int32_t token)
      : FText(std::move(text)), FLine(line), FOffset(offset), FToken(token) {}
  const std::string& Text() const { return FText; }
  int32_t Length() const { return static_cast<int32_t>(FText.size()); }
  int32_t Line() const { return FLine; }
  int32_t Offset() const { return FOffset; }
  int32_t Token() const { return FToken; }
  void SetToken(int32_t value) { FToken = value; }

 private:
  std::string FText;
  int32_t FLine;
  int32_t FOffset;
  int32_t FToken;
};
using SSLexLexemePtr = std::shared_ptr<SSLexLexeme>;

// A lexeme as a view into the consumer's buffer: what the parsers' hot path
// reads instead of an SSLexLexeme. The text stays valid until the lexer scans
// again (a refill may move the buffer); a holder that keeps it copies it.
struct SSLexToken {
  std::string_view Text;
  int32_t Line = 0;
  int32_t Offset = 0;
  int32_t Token = 0;
};

// The character source of a lexer: a buffer over the input with the marks the
// automaton needs. Strip mode 1 drops carriage returns and Ctrl-Z while reading.
class SSLexConsumer {
 public:
  virtual ~SSLexConsumer() = default;
  SSLexConsumer(const SSLexConsumer&) = delete;
  SSLexConsumer& operator=(const SSLexConsumer&) = delete;

  // The next character (0..255, or -1 once for the start of input) in Current();
  // false at the end of the input.
  virtual bool NextChar();
  // Adds input to the buffer; answers the number of bytes added (0: end of input).
  virtual int64_t Refill() { return 0; }

  // Runs the DFA from its state 0 by longest match over the input, setting the
  // accept and lookahead marks as it goes; answers the last final state's
  // record (nullptr when none was reached). The loop reads the buffer directly
  // and counts lines and columns only for the marks it sets.
  struct TScanResult {
    const SSLexStateRecord* Candidate = nullptr;
    bool AnyRead = false;
    bool StartOfInput = false;
  };
  TScanResult RunExpressionList(const SSLexExpressionList& list);

  // NextChar with the common case inline: the next byte of the buffer. The
  // start of input, refills and the end go through NextChar.
  bool ReadChar() {
    if (FStartDelivered && FScan < FDataEnd) {
      TakeBufferedChar();
      return true;
    }
    return NextChar();
  }

  int Current() const { return FCurrent; }
  bool AtEnd() const { return FEndOfInput; }
  int StripMode() const { return FStripMode; }

  // --- the lexer's view of the scan (positions are internal buffer indexes)
  struct TMark {
    int64_t Position = 0;
    int64_t Lines = 0;
    int64_t Column = 0;
  };
  void MarkAccept() { FAccept = {FScan, FLinesScanned, FColumn}; }
  void MarkLookahead() { FLookahead = {FScan, FLinesScanned, FColumn}; }
  void AcceptAtLookahead() { FAccept = FLookahead; }
  // The next lexeme starts at the accept mark; the character that ended the
  // longest match is read again.
  void CommitAccept();
  // Everything scanned is dropped; the next lexeme starts at the scan position.
  void DiscardScanned();
  // The accepted text loses its first character (the leading line feed rule).
  void DropFirstAccepted();
  std::string AcceptedText() const;
  // The accepted text in place; valid until the next refill.
  std::string_view AcceptedView() const;
  bool AcceptedEmpty() const { return FAccept.Position <= FLexemeStart; }
  std::string ScannedText() const;
  int32_t Line() const { return static_cast<int32_t>(FLine); }
  int32_t Offset() const { return static_cast<int32_t>(FOffset); }

 protected:
  explicit SSLexConsumer(int stripMode) : FStripMode(stripMode) {}
  // Moves the unconsumed tail to the front of the buffer; answers the shift.
  int64_t Compact();
  // Removes carriage returns and Ctrl-Z from buffer[from, from+count); answers the bytes kept.
  int64_t StripRange(int64_t from, int64_t count);
  // Makes the next byte of the buffer (there is one) the current character
  // and counts its line and column.
  void TakeBufferedChar() {
    const auto c = static_cast<unsigned char>(FBuffer[static_cast<size_t>(FScan++)]);
    FCurrent = c;
    if (c == 10) {
      ++FLinesScanned;
      FColumn = 1;
    } else {
      ++FColumn;
    }
  }

  // The counters at a buffer position: those of the scan start plus the line
  // feeds between.
  TMark MarkAt(int64_t position) const;

  std::string FBuffer;  // its size is the capacity
  int64_t FDataEnd = 0;
  int FStripMode = 0;
  int FPendingStart = -1;  // the start-of-input character, until delivered
  bool FStartDelivered = false;
  int FCurrent = 0;
  bool FEndOfInput = false;
  int64_t FLexemeStart = 0;
  int64_t FScan = 0;
  TMark FAccept;
  TMark FLookahead;
  TMark FScanStart;  // where RunExpressionList began, with its counters
  int64_t FLine = 1;
  int64_t FOffset = 1;
  int64_t FLinesScanned = 0;
  int64_t FColumn = 0;
};

class SSLexStringConsumer : public SSLexConsumer {
 public:
  SSLexStringConsumer(std::string_view text, int stripMode);
};

// Shared refilling of the consumers that read in chunks.
class SSLexChunkConsumer : public SSLexConsumer {
 public:
  int64_t Refill() override;

 protected:
  SSLexChunkConsumer(int64_t bufferSize, int64_t increment, int stripMode);
  // Reads up to count bytes into buffer; 0 at the end.
  virtual int64_t ReadBytes(char* buffer, int64_t count) = 0;
  virtual void CloseSource() {}
  int64_t FIncrement;
};

class SSLexFileConsumer : public SSLexChunkConsumer {
 public:
  // Raises code 0 when the file cannot be opened. The buffer starts at
  // min(bufferSize, file size) and grows by increment.
  SSLexFileConsumer(const std::string& fileName, int64_t bufferSize, int64_t increment,
                    int stripMode);

 protected:
  int64_t ReadBytes(char* buffer, int64_t count) override;
  void CloseSource() override;

 private:
  TFileHandle FFile;
};

// Reads from the stream's current position; the stream is not owned.
class SSLexStreamConsumer : public SSLexChunkConsumer {
 public:
  SSLexStreamConsumer(TStream& stream, int64_t bufferSize, int64_t increment, int stripMode);

 protected:
  int64_t ReadBytes(char* buffer, int64_t count) override;

 private:
  TStream& FStream;
};

using SSLexLexemeEvent = std::function<void(const SSLexLexemePtr& lexeme)>;

// The lexer: runs the current expression list's DFA over the consumer and
// produces lexemes by longest match. Grammar lexer classes derive from it and
// name their tokens.
class SSLex : public TObject {
 public:
  // Neither is owned; both must outlive the lexer. Raises code 5 when either is missing.
  SSLex(SSLexConsumer* consumer, const SSLexTable* table);
  ~SSLex() override = default;
  SSLex(const SSLex&) = delete;
  SSLex& operator=(const SSLex&) = delete;

  virtual void DoToken(const SSLexLexemePtr& lexeme);
  virtual void DoError(const SSLexLexemePtr& lexeme);
  // The reaction to unmatched input: a lexeme to deliver, or nullptr to skip the
  // scanned text. The base raises code 9 after firing OnError.
  virtual SSLexLexemePtr InvalidToken();
  // The lexeme of the accepted text; nullptr makes the scan continue.
  virtual SSLexLexemePtr MakeLexeme(int32_t token);
  // Display name of a token: -1 "eof", -2 "%error", unknown "Token Not Found".
  virtual std::string TokenName(int32_t token) = 0;

  // The next lexeme; nullptr at the end of the input (and ever after).
  SSLexLexemePtr NextLexeme();
  // NextLexeme without the lexeme object, for lexer classes that keep the
  // base MakeLexeme: the next token as a view; false at the end of the input.
  // An unmatched text goes through InvalidToken as in NextLexeme; OnToken, when
  // set, still sees every token.
  bool NextToken(SSLexToken& token);
  void PushExpressionList(int index);
  void PopExpressionList();
  void SwitchExpressionList(int index);

  const SSLexLexemeEvent& OnToken() const { return FOnToken; }
  void SetOnToken(SSLexLexemeEvent handler) { FOnToken = std::move(handler); }
  const SSLexLexemeEvent& OnError() const { return FOnError; }
  void SetOnError(SSLexLexemeEvent handler) { FOnError = std::move(handler); }
  SSLexConsumer& Consumer() { return *FConsumer; }
  const SSLexTable& Table() const { return *FTable; }

 protected:
  // Helper for TokenName: names[token - firstToken] when in range.
  static std::string TokenNameFrom(int32_t token, int32_t firstToken,
                                   const std::vector<std::string_view>& names);

 private:
  enum class TScanOutcome { End, Accepted, Unmatched };
  // One longest match with ignored text skipped; at Accepted the candidate's
  // list action is applied and the accepted text awaits its commit.
  TScanOutcome ScanOne();
  void ApplyListAction(const SSLexStateRecord& record);

  SSLexConsumer* FConsumer;
  const SSLexTable* FTable;
  std::vector<const SSLexExpressionList*> FStack;
  const SSLexExpressionList* FList = nullptr;
  const SSLexStateRecord* FCandidate = nullptr;
  SSLexLexemePtr FHeldLexeme;  // the lexeme behind a view NextToken handed out
  SSLexLexemeEvent FOnToken;
  SSLexLexemeEvent FOnError;
};

// Raises SSException with the message of the code; arg fills its "%s" or "%d".
[[noreturn]] void RaiseSSException(uint8_t errorCode, const std::string& arg = {});

}  // namespace kx
