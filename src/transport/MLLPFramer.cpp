#include "transport/MLLPFramer.h"

#include <cstring>

namespace kx {

TMLLPFramer::TResult TMLLPFramer::Fail(TFault fault) {
  FState = TState::Failed;
  FFault = fault;
  FContent.clear();
  return TResult::Error;
}

bool TMLLPFramer::Append(const char* data, size_t count) {
  if (FContent.size() + count > MaxContent) {
    Fail(TFault::TooLong);
    return false;
  }
  FContent.append(data, count);
  return true;
}

TMLLPFramer::TResult TMLLPFramer::Feed(const char* data, size_t size, size_t& consumed) {
  consumed = 0;
  if (FState == TState::Failed) return TResult::Error;
  if (FState == TState::Complete) return TResult::Frame;
  while (consumed < size) {
    switch (FState) {
      case TState::Outside: {
        const char c = data[consumed++];
        if (c == StartBlock) {
          FState = TState::Inside;
        } else if (!FSkipBeforeStart) {
          return Fail(TFault::BeforeStart);
        }
        break;
      }
      case TState::Inside: {
        const char* from = data + consumed;
        const size_t left = size - consumed;
        const void* found = std::memchr(from, EndBlock, left);
        const size_t run =
            found ? static_cast<size_t>(static_cast<const char*>(found) - from) : left;
        if (!Append(from, run)) return TResult::Error;
        consumed += run;
        if (found) {
          ++consumed;
          FState = TState::AfterEndBlock;
        }
        break;
      }
      case TState::AfterEndBlock: {
        const char c = data[consumed];
        if (c == CarriageReturn) {
          ++consumed;
          if (FContent.empty()) return Fail(TFault::Empty);
          FState = TState::Complete;
          return TResult::Frame;
        }
        // An end block that no carriage return follows is content.
        if (!Append(&EndBlock, 1)) return TResult::Error;
        FState = TState::Inside;
        break;
      }
      case TState::Complete:
      case TState::Failed:
        return FState == TState::Complete ? TResult::Frame : TResult::Error;
    }
  }
  return TResult::NeedMore;
}

std::string TMLLPFramer::TakeFrame() {
  std::string content;
  if (FState != TState::Complete) return content;
  content.swap(FContent);
  FState = TState::Outside;
  return content;
}

std::string TMLLPFramer::FaultText() const {
  switch (FFault) {
    case TFault::BeforeStart:
      return "MLLP data before the start block";
    case TFault::TooLong:
      return "MLLP frame longer than " + std::to_string(MaxContent) + " bytes";
    case TFault::Empty:
      return "empty MLLP frame";
    case TFault::None:
      break;
  }
  return std::string();
}

std::string TMLLPFramer::Frame(const std::string& content) {
  std::string framed;
  framed.reserve(content.size() + 3);
  framed.push_back(StartBlock);
  framed += content;
  framed.push_back(EndBlock);
  framed.push_back(CarriageReturn);
  return framed;
}

}  // namespace kx
