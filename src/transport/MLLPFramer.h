// MLLP framing: every message runs from the start block 0x0B to the end
// block 0x1C 0x0D. TMLLPFramer cuts frames out of a byte stream as it
// arrives, in time linear in its size; the listeners and the MLLP client
// (TidHL7) share it.
//
// Thread safety: a framer belongs to one connection and takes no lock.
#pragma once

#include <cstddef>
#include <string>

namespace kx {

class TMLLPFramer {
 public:
  static constexpr char StartBlock = '\x0B';
  static constexpr char EndBlock = '\x1C';
  static constexpr char CarriageReturn = '\x0D';
  // The longest content of a frame (4 MiB).
  static constexpr size_t MaxContent = 0x400000;

  enum class TResult { NeedMore, Frame, Error };
  enum class TFault { None, BeforeStart, TooLong, Empty };

  // With skipBeforeStart, bytes before a start block are dropped; without
  // it (a listener) they are an error.
  explicit TMLLPFramer(bool skipBeforeStart = false) : FSkipBeforeStart(skipBeforeStart) {}

  // Takes bytes from data until a frame is complete or an error is found;
  // consumed tells how many were taken (the rest belongs to later frames).
  // After Frame, TakeFrame hands out the content; after Error the framer
  // stays failed.
  TResult Feed(const char* data, size_t size, size_t& consumed);
  std::string TakeFrame();
  TFault Fault() const { return FFault; }
  // A clear text for the fault.
  std::string FaultText() const;
  // True while a frame has begun and is not complete.
  bool InFrame() const { return FState != TState::Outside; }

  // The framed form of a message.
  static std::string Frame(const std::string& content);

 private:
  enum class TState { Outside, Inside, AfterEndBlock, Complete, Failed };
  TResult Fail(TFault fault);
  // Appends count bytes of content; false (and failed) past MaxContent.
  bool Append(const char* data, size_t count);

  bool FSkipBeforeStart;
  TState FState = TState::Outside;
  TFault FFault = TFault::None;
  std::string FContent;
};

}  // namespace kx
