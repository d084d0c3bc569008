#include "parsers/LexerEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "parsers/TableBytes.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

const char* SSMessageFormat(uint8_t code) {
  switch (code) {
    case ssErrOpenFile:
      return "SSLex0101e: Error opening file, %s";
    case ssErrLexemeTooLong:
      return "SSLex0103e: Lexeme too long, %d";
    case ssErrInvalidTable:
      return "SSLex0104e: Invalid table, %s";
    case ssErrTableOrConsumerMissing:
      return "SSLex0107e: Table or consumer missing, required";
    case ssErrInvalidListIndex:
      return "SSLex0106e: Invalid expression list index, %d";
    case ssErrNoTop:
      return "SSLifo0002e: No top, stack empty";
    case ssErrPopEmpty:
      return "SSLifo0004e: Cannot pop empty stack";
    case ssErrInvalidToken:
      return "SSLex0105e: Invalid token, %s";
    case ssErrYaccTableMissing:
      return "SSYacc0109e: Table missing, required";
    case ssErrLexerMissing:
      return "SSYacc0110e: Lexer missing, required";
    case ssErrYaccOpenFile:
      return "SSYacc0101e: Open file failed, %s";
    case ssErrYaccReadTable:
      return "SSYacc0111e: Error reading table, %s";
    case ssErrYaccTableTooBig:
      return "SSYacc0112e: Table too big";
    case ssErrParseFailed:
      return "SSYacc0102e: Parse failed, invalid table";
    case ssErrReadPastEof:
      return "SSYacc0103e: Attempted read past eof";
    case ssErrInvalidElementIndex:
      return "SSYacc0108e: Invalid index on ElementFromxxx";
    case ssErrSyncNoToken:
      return "SSYacc0105e: SyncErr failed, no valid token";
    case ssErrSyncEof:
      return "SSYacc0106e: SyncErr failed, eof";
    case ssErrLexResourceMissing:
      return "SSLex0108e: Unable to locate resource, %s";
    case ssErrYaccResourceMissing:
      return "SSYacc0107e: Unable to locate resource, %s";
    case ssErrLexBadResource:
      return "SSLex0109e: Bad resource format, %s";
    case ssErrYaccBadResource:
      return "SSYacc0108e: Invalid resource, %s";
    default:
      return "SSException %s";
  }
}

constexpr int64_t kMaxConsumerCapacity = 2147483647;
constexpr size_t kListHeaderSize = 88;
constexpr size_t kTableHeaderSize = 36;
constexpr size_t kStateRecordSize = 28;

}  // namespace

void RaiseSSException(uint8_t errorCode, const std::string& arg) {
  std::string text = SSMessageFormat(errorCode);
  for (const char* placeholder : {"%s", "%d"}) {
    if (auto at = text.find(placeholder); at != std::string::npos) {
      text.replace(at, 2, arg);
      break;
    }
  }
  throw SSException(errorCode, std::move(text));
}

// ---------------------------------------------------------------------------
// SSLexExpressionList

SSLexExpressionList::SSLexExpressionList(std::string_view bytes, uint8_t errorCode,
                                         const std::string& errorText) {
  using parsers_detail::ReadInt32;
  using parsers_detail::ReadUInt32;
  auto fail = [&]() { RaiseSSException(errorCode, errorText); };
  if (bytes.size() < kListHeaderSize || bytes.substr(0, 4) != "XLSS") fail();
  FSize = ReadUInt32(bytes, 4);
  if (FSize < kListHeaderSize || FSize > bytes.size()) fail();
  bytes = bytes.substr(0, FSize);
  const uint64_t states = ReadUInt32(bytes, 40);
  const uint64_t rowTable = ReadUInt32(bytes, 48);
  const uint64_t recordTable = ReadUInt32(bytes, 52);
  if (states == 0 || rowTable + 4 * states > FSize ||
      recordTable + kStateRecordSize * states > FSize)
    fail();
  FRecords.resize(states);
  FRowStart.reserve(states + 1);
  for (uint64_t s = 0; s < states; ++s) {
    const size_t at = recordTable + kStateRecordSize * s;
    FRecords[s] = {ReadInt32(bytes, at), ReadInt32(bytes, at + 4), ReadUInt32(bytes, at + 8)};
  }
  for (uint64_t s = 0; s < states; ++s) {
    const uint64_t row = ReadUInt32(bytes, rowTable + 4 * s);
    if (row + 4 > FSize) fail();
    const int32_t count = ReadInt32(bytes, row);
    if (count < 0 || row + 4 + 12 * static_cast<uint64_t>(count) > FSize) fail();
    FRowStart.push_back(static_cast<uint32_t>(FTriples.size()));
    for (int32_t i = 0; i < count; ++i) {
      const size_t at = row + 4 + 12 * static_cast<size_t>(i);
      TTriple t{ReadInt32(bytes, at), ReadInt32(bytes, at + 4), ReadInt32(bytes, at + 8)};
      if (t.Next < 0 || static_cast<uint64_t>(t.Next) >= states) fail();
      FTriples.push_back(t);
    }
  }
  FRowStart.push_back(static_cast<uint32_t>(FTriples.size()));
  if (states > static_cast<uint64_t>(kStepStateMask)) fail();
  FByteStep.assign(states * 256, -1);
  FStartNext.assign(states, -1);
  FMarkFlags.assign(states, 0);
  for (uint64_t s = 0; s < states; ++s) {
    if (FRecords[s].Flags & ssLexFinal) FMarkFlags[s] |= kMarkAccept;
    if (FRecords[s].Flags & ssLexLookahead) FMarkFlags[s] |= kMarkLookahead;
  }
  for (uint64_t s = 0; s < states; ++s) {
    // Rows are searched first match first: fill each byte only once.
    for (uint32_t t = FRowStart[s]; t < FRowStart[s + 1]; ++t) {
      const TTriple& triple = FTriples[t];
      if (triple.Low == -1) {
        if (FStartNext[s] < 0) FStartNext[s] = triple.Next;
        continue;
      }
      const int32_t low = std::max(triple.Low, 0);
      const int32_t high = std::min(triple.High, 255);
      for (int32_t c = low; c <= high; ++c) {
        int32_t& slot = FByteStep[s * 256 + static_cast<uint64_t>(c)];
        if (slot < 0)
          slot = triple.Next |
                 (int32_t{FMarkFlags[static_cast<size_t>(triple.Next)]} << kStepMarkShift);
      }
    }
  }
}

int SSLexExpressionList::Next(int state, int c) const {
  if (c < 0) return FStartNext[static_cast<size_t>(state)];
  if (c < 256) return NextByte(state, static_cast<unsigned char>(c));
  const TTriple* first = FTriples.data() + FRowStart[static_cast<size_t>(state)];
  const TTriple* last = FTriples.data() + FRowStart[static_cast<size_t>(state) + 1];
  for (const TTriple* t = first; t != last; ++t) {
    if (t->Low > c) break;
    if (c <= t->High) return t->Next;
  }
  return -1;
}

// ---------------------------------------------------------------------------
// SSLexTable

SSLexTable::SSLexTable(TKey, std::string_view bytes, uint8_t headerCode, uint8_t listCode,
                       const std::string& source) {
  if (bytes.size() < kTableHeaderSize || bytes.substr(4, 4) != "XLSS")
    RaiseSSException(headerCode, source);
  const uint32_t count = parsers_detail::ReadUInt32(bytes, 0);
  if (count == 0) RaiseSSException(listCode, source);
  size_t at = kTableHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (at >= bytes.size()) RaiseSSException(listCode, source);
    auto list = std::make_unique<SSLexExpressionList>(bytes.substr(at), listCode, source);
    at += list->Size();
    FLists.push_back(std::move(list));
  }
}

std::unique_ptr<SSLexTable> SSLexTable::CreateFromFile(const std::string& fileName) {
  std::string bytes;
  if (!TryReadFileToString(fileName, bytes)) RaiseSSException(ssErrOpenFile, fileName);
  return std::make_unique<SSLexTable>(TKey(), bytes, ssErrInvalidTable, ssErrInvalidTable,
                                      fileName);
}

std::unique_ptr<SSLexTable> SSLexTable::CreateFromResource(const std::string& resourceName,
                                                           const std::string& resourceType) {
  auto bytes = TryFindResource(resourceType, resourceName);
  if (!bytes) RaiseSSException(ssErrLexResourceMissing, resourceType);
  return std::make_unique<SSLexTable>(TKey(), *bytes, ssErrLexBadResource, ssErrInvalidTable,
                                      resourceType);
}

const SSLexExpressionList& SSLexTable::ExpressionList(int index) const {
  if (index < 0 || index >= Count()) RaiseSSException(ssErrInvalidListIndex, IntToStr(index));
  return *FLists[static_cast<size_t>(index)];
}

// ---------------------------------------------------------------------------
// Consumers

bool SSLexConsumer::NextChar() {
  if (!FStartDelivered) {
    FStartDelivered = true;
    FCurrent = FPendingStart;
    return true;
  }
  // The end flag only stops further reading from the source: text moved back
  // to by a commit is still delivered.
  if (FScan >= FDataEnd) {
    if (FEndOfInput) return false;
    if (Refill() == 0) {
      FEndOfInput = true;
      return false;
    }
  }
  TakeBufferedChar();
  return true;
}

void SSLexConsumer::CommitAccept() {
  FLexemeStart = FAccept.Position;
  FScan = FAccept.Position;
  FLine += FAccept.Lines;
  FOffset = FAccept.Column;
  FColumn = FAccept.Column;
  FLinesScanned = 0;
}

void SSLexConsumer::DiscardScanned() {
  FLexemeStart = FScan;
  FLine += FLinesScanned;
  FOffset = FColumn;
  FLinesScanned = 0;
}

void SSLexConsumer::DropFirstAccepted() {
  ++FLexemeStart;
  ++FLine;
  FOffset = 1;
  --FAccept.Lines;
  --FLookahead.Lines;
}

std::string SSLexConsumer::AcceptedText() const {
  if (FAccept.Position <= FLexemeStart) return {};
  return FBuffer.substr(static_cast<size_t>(FLexemeStart),
                        static_cast<size_t>(FAccept.Position - FLexemeStart));
}

std::string_view SSLexConsumer::AcceptedView() const {
  if (FAccept.Position <= FLexemeStart) return {};
  return std::string_view(FBuffer).substr(static_cast<size_t>(FLexemeStart),
                                          static_cast<size_t>(FAccept.Position - FLexemeStart));
}

SSLexConsumer::TMark SSLexConsumer::MarkAt(int64_t position) const {
  TMark mark = FScanStart;
  mark.Position = position;
  const char* first = FBuffer.data() + FScanStart.Position;
  const char* last = FBuffer.data() + position;
  const char* lastLineFeed = nullptr;
  for (const char* p = first; p < last; ++p) {
    p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(last - p)));
    if (!p) break;
    ++mark.Lines;
    lastLineFeed = p;
  }
  // A line feed sets the column to 1; every other byte adds one.
  mark.Column = lastLineFeed ? last - lastLineFeed : mark.Column + (last - first);
  return mark;
}

SSLexConsumer::TScanResult SSLexConsumer::RunExpressionList(const SSLexExpressionList& list) {
  TScanResult result;
  const TMark start{FScan, FLinesScanned, FColumn};
  FScanStart = start;
  FAccept = start;
  FLookahead = start;
  bool lookaheadMoved = false;
  int state = 0;
  // The scan position and the buffer live in locals while the loop runs; they
  // go back to the members around a refill, which may compact the buffer and
  // shift every mark with it.
  int64_t scan = FScan;
  auto setMarks = [&](uint8_t marks) {
    if (marks & SSLexExpressionList::kMarkAccept) {
      FAccept.Position = scan;
      result.Candidate = &list.Record(state);
    }
    if (marks & SSLexExpressionList::kMarkLookahead) {
      FLookahead.Position = scan;
      lookaheadMoved = true;
    }
  };
  bool running = true;
  if (!FStartDelivered) {
    FStartDelivered = true;
    FCurrent = FPendingStart;
    result.AnyRead = true;
    result.StartOfInput = FCurrent < 0;
    const int next = list.Next(0, FCurrent);
    if (next < 0) {
      running = false;
    } else {
      state = next;
      setMarks(list.MarkFlags(state));
    }
  }
  const char* data = FBuffer.data();
  int64_t end = FDataEnd;
  int current = FCurrent;
  while (running) {
    if (scan >= end) {
      // The end flag only stops further reading from the source: text moved
      // back to by a commit is still delivered.
      if (FEndOfInput) break;
      FScan = scan;
      const int64_t added = Refill();
      scan = FScan;
      data = FBuffer.data();
      end = FDataEnd;
      if (added == 0) {
        FEndOfInput = true;
        break;
      }
    }
    const auto c = static_cast<unsigned char>(data[scan++]);
    current = c;
    result.AnyRead = true;
    const int32_t step = list.ByteStep(state, c);
    if (step < 0) break;
    const int next = SSLexExpressionList::StepState(step);
    if (next == state) {
      // A state that loops on itself (the body of a string, a run of blanks
      // or digits): the following bytes are looked up independently of each
      // other, and the marks move once at the end of the run.
      while (scan < end && list.ByteStep(state, static_cast<unsigned char>(data[scan])) == step)
        ++scan;
      current = static_cast<unsigned char>(data[scan - 1]);
    }
    state = next;
    if (const uint8_t marks = SSLexExpressionList::StepMarks(step)) setMarks(marks);
  }
  FScan = scan;
  FCurrent = current;
  // Lines and columns for the marks: one pass over the scanned text, and
  // none more when it holds no line feed.
  const int64_t scannedFrom = FScanStart.Position;  // a refill may have moved it
  const bool flat = std::memchr(FBuffer.data() + scannedFrom, '\n',
                                static_cast<size_t>(FScan - scannedFrom)) == nullptr;
  auto place = [&](TMark& mark) {
    mark = flat ? TMark{mark.Position, start.Lines, start.Column + (mark.Position - scannedFrom)}
                : MarkAt(mark.Position);
  };
  TMark scanned{FScan, 0, 0};
  place(scanned);
  FLinesScanned = scanned.Lines;
  FColumn = scanned.Column;
  if (result.Candidate) place(FAccept);
  if (lookaheadMoved) place(FLookahead);
  return result;
}

std::string SSLexConsumer::ScannedText() const {
  if (FScan <= FLexemeStart) return {};
  return FBuffer.substr(static_cast<size_t>(FLexemeStart),
                        static_cast<size_t>(FScan - FLexemeStart));
}

int64_t SSLexConsumer::Compact() {
  const int64_t shift = FLexemeStart;
  if (shift <= 0) return 0;
  std::memmove(FBuffer.data(), FBuffer.data() + shift, static_cast<size_t>(FDataEnd - shift));
  FDataEnd -= shift;
  FScan -= shift;
  FLexemeStart = 0;
  FAccept.Position = std::max<int64_t>(0, FAccept.Position - shift);
  FLookahead.Position = std::max<int64_t>(0, FLookahead.Position - shift);
  FScanStart.Position = std::max<int64_t>(0, FScanStart.Position - shift);
  return shift;
}

int64_t SSLexConsumer::StripRange(int64_t from, int64_t count) {
  char* first = FBuffer.data() + from;
  char* last = first + count;
  char* kept = std::remove_if(first, last, [](char c) { return c == 13 || c == 26; });
  return kept - first;
}

SSLexStringConsumer::SSLexStringConsumer(std::string_view text, int stripMode)
    : SSLexConsumer(stripMode) {
  FBuffer.assign(text);
  if (stripMode == 1)
    FBuffer.resize(static_cast<size_t>(StripRange(0, static_cast<int64_t>(FBuffer.size()))));
  FDataEnd = static_cast<int64_t>(FBuffer.size());
}

SSLexChunkConsumer::SSLexChunkConsumer(int64_t bufferSize, int64_t increment, int stripMode)
    : SSLexConsumer(stripMode), FIncrement(std::max<int64_t>(0, increment)) {
  FBuffer.resize(static_cast<size_t>(std::clamp<int64_t>(bufferSize, 0, kMaxConsumerCapacity)));
}

int64_t SSLexChunkConsumer::Refill() {
  for (;;) {
    if (FDataEnd > 0 && FLexemeStart > 0) Compact();
    const auto capacity = static_cast<int64_t>(FBuffer.size());
    if (FDataEnd >= capacity) {
      if (FIncrement > 0 && capacity < kMaxConsumerCapacity) {
        FBuffer.resize(static_cast<size_t>(std::min(capacity + FIncrement, kMaxConsumerCapacity)));
      } else {
        char probe;
        if (ReadBytes(&probe, 1) > 0) RaiseSSException(ssErrLexemeTooLong, IntToStr(capacity));
        CloseSource();
        return 0;
      }
    }
    const int64_t got =
        ReadBytes(FBuffer.data() + FDataEnd, static_cast<int64_t>(FBuffer.size()) - FDataEnd);
    if (got <= 0) {
      CloseSource();
      return 0;
    }
    // A chunk made only of stripped characters is not the end of the input.
    const int64_t kept = FStripMode == 1 ? StripRange(FDataEnd, got) : got;
    FDataEnd += kept;
    if (kept > 0) return kept;
  }
}

SSLexFileConsumer::SSLexFileConsumer(const std::string& fileName, int64_t bufferSize,
                                     int64_t increment, int stripMode)
    : SSLexChunkConsumer(0, increment, stripMode) {
  FFile.Reset(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (!FFile.Valid()) RaiseSSException(ssErrOpenFile, fileName);
  struct stat info {};
  int64_t size = bufferSize;
  if (::fstat(FFile.Get(), &info) == 0 && S_ISREG(info.st_mode))
    size = std::min<int64_t>(bufferSize, info.st_size);
  FBuffer.resize(static_cast<size_t>(std::clamp<int64_t>(size, 0, kMaxConsumerCapacity)));
}

int64_t SSLexFileConsumer::ReadBytes(char* buffer, int64_t count) {
  if (!FFile.Valid() || count <= 0) return 0;
  for (;;) {
    const ssize_t got = ::read(FFile.Get(), buffer, static_cast<size_t>(count));
    if (got < 0 && errno == EINTR) continue;
    return got < 0 ? 0 : got;
  }
}

void SSLexFileConsumer::CloseSource() {
  FFile.Reset();
}

SSLexStreamConsumer::SSLexStreamConsumer(TStream& stream, int64_t bufferSize, int64_t increment,
                                         int stripMode)
    : SSLexChunkConsumer(bufferSize, increment, stripMode), FStream(stream) {}

int64_t SSLexStreamConsumer::ReadBytes(char* buffer, int64_t count) {
  return count <= 0 ? 0 : FStream.Read(buffer, count);
}

// ---------------------------------------------------------------------------
// SSLex

SSLex::SSLex(SSLexConsumer* consumer, const SSLexTable* table)
    : FConsumer(consumer), FTable(table) {
  if (!consumer || !table) RaiseSSException(ssErrTableOrConsumerMissing);
  PushExpressionList(0);
}

void SSLex::DoToken(const SSLexLexemePtr& lexeme) {
  if (FOnToken) FOnToken(lexeme);
}

void SSLex::DoError(const SSLexLexemePtr& lexeme) {
  if (FOnError) FOnError(lexeme);
}

SSLexLexemePtr SSLex::InvalidToken() {
  auto lexeme = std::make_shared<SSLexLexeme>(FConsumer->ScannedText(), FConsumer->Line(),
                                              FConsumer->Offset(), 0);
  FConsumer->DiscardScanned();
  DoError(lexeme);
  RaiseSSException(ssErrInvalidToken, "Line " + IntToStr(lexeme->Line()) + ", Offset " +
                                          IntToStr(lexeme->Offset()) + ", " + lexeme->Text());
}

SSLexLexemePtr SSLex::MakeLexeme(int32_t token) {
  return std::make_shared<SSLexLexeme>(FConsumer->AcceptedText(), FConsumer->Line(),
                                       FConsumer->Offset(), token);
}

std::string SSLex::TokenNameFrom(int32_t token, int32_t firstToken,
                                 const std::vector<std::string_view>& names) {
  if (token == -1) return "eof";
  if (token == -2) return "%error";
  if (token >= firstToken && token - firstToken < static_cast<int32_t>(names.size())) {
    const auto name = names[static_cast<size_t>(token - firstToken)];
    if (!name.empty()) return std::string(name);
  }
  return "Token Not Found";
}

void SSLex::ApplyListAction(const SSLexStateRecord& record) {
  const bool pop = record.Flags & ssLexPop;
  const bool push = record.Flags & ssLexPush;
  if (pop && push)
    SwitchExpressionList(record.ListIndex);
  else if (pop)
    PopExpressionList();
  else if (push)
    PushExpressionList(record.ListIndex);
}

void SSLex::PushExpressionList(int index) {
  FStack.push_back(&FTable->ExpressionList(index));
  FList = FStack.back();
}

void SSLex::PopExpressionList() {
  if (FStack.empty()) RaiseSSException(ssErrPopEmpty);
  FStack.pop_back();
  if (FStack.empty()) {
    FList = nullptr;
    RaiseSSException(ssErrNoTop);
  }
  FList = FStack.back();
}

void SSLex::SwitchExpressionList(int index) {
  // The pop of a switch asks for no top: switching away from the only list is fine.
  if (FStack.empty()) RaiseSSException(ssErrPopEmpty);
  FStack.pop_back();
  PushExpressionList(index);
}

SSLex::TScanOutcome SSLex::ScanOne() {
  SSLexConsumer& consumer = *FConsumer;
  for (;;) {
    if (!FList) RaiseSSException(ssErrNoTop);
    const auto scan = consumer.RunExpressionList(*FList);
    if (!scan.AnyRead) return TScanOutcome::End;
    const SSLexStateRecord* candidate = scan.Candidate;
    if (candidate && (candidate->Flags & ssLexTrailingContext)) consumer.AcceptAtLookahead();
    // An accepted text must make progress, or the same empty match would repeat
    // forever; only the start-of-input rule may accept nothing.
    if (candidate && consumer.AcceptedEmpty() && !scan.StartOfInput) candidate = nullptr;
    if (!candidate) return TScanOutcome::Unmatched;
    if (candidate->Flags & ssLexIgnore) {
      consumer.CommitAccept();
      ApplyListAction(*candidate);
      continue;
    }
    ApplyListAction(*candidate);
    if ((candidate->Flags & ssLexLeadingLineFeed) && consumer.Line() != 1 && consumer.Offset() != 1)
      consumer.DropFirstAccepted();
    FCandidate = candidate;
    return TScanOutcome::Accepted;
  }
}

SSLexLexemePtr SSLex::NextLexeme() {
  for (;;) {
    SSLexLexemePtr lexeme;
    switch (ScanOne()) {
      case TScanOutcome::End:
        return nullptr;
      case TScanOutcome::Accepted:
        lexeme = MakeLexeme(FCandidate->Token);
        FConsumer->CommitAccept();
        break;
      case TScanOutcome::Unmatched:
        lexeme = InvalidToken();
        FConsumer->DiscardScanned();
        break;
    }
    if (!lexeme) continue;
    DoToken(lexeme);
    return lexeme;
  }
}

bool SSLex::NextToken(SSLexToken& token) {
  SSLexConsumer& consumer = *FConsumer;
  for (;;) {
    switch (ScanOne()) {
      case TScanOutcome::End:
        return false;
      case TScanOutcome::Accepted:
        token = {consumer.AcceptedView(), consumer.Line(), consumer.Offset(), FCandidate->Token};
        consumer.CommitAccept();
        if (FOnToken)
          DoToken(std::make_shared<SSLexLexeme>(std::string(token.Text), token.Line, token.Offset,
                                                token.Token));
        return true;
      case TScanOutcome::Unmatched:
        FHeldLexeme = InvalidToken();
        consumer.DiscardScanned();
        if (!FHeldLexeme) continue;
        token = {FHeldLexeme->Text(), FHeldLexeme->Line(), FHeldLexeme->Offset(),
                 FHeldLexeme->Token()};
        DoToken(FHeldLexeme);
        return true;
    }
  }
}

}  // namespace kx
