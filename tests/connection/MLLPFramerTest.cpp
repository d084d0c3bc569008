// The MLLP framer: frames cut from a byte stream however it arrives, and the
// clear refusals of what is no MLLP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/MLLPFramer.h"

namespace kx {
namespace {

struct TFed {
  std::vector<std::string> Frames;
  TMLLPFramer::TFault Fault = TMLLPFramer::TFault::None;
  bool InFrame = false;
};

// Feeds the pieces one after the other, as separate reads.
TFed FeedPieces(const std::vector<std::string>& pieces) {
  TFed fed;
  TMLLPFramer framer;
  for (const std::string& piece : pieces) {
    size_t offset = 0;
    while (offset < piece.size()) {
      size_t consumed = 0;
      const auto result = framer.Feed(piece.data() + offset, piece.size() - offset, consumed);
      offset += consumed;
      if (result == TMLLPFramer::TResult::Error) {
        fed.Fault = framer.Fault();
        return fed;
      }
      if (result == TMLLPFramer::TResult::NeedMore) break;
      fed.Frames.push_back(framer.TakeFrame());
    }
  }
  fed.InFrame = framer.InFrame();
  return fed;
}

const std::string S = "\x0B";
const std::string E = "\x1C\x0D";

TEST(MLLPFramerTest, CutsFramesHoweverTheyArrive) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Pieces;
    std::vector<std::string> Frames;
    bool InFrame;
  };
  const TCase cases[] = {
      {"one frame in one read", {S + "MSH|a" + E}, {"MSH|a"}, false},
      {"several frames in one read",
       {S + "A" + E + S + "B" + E + S + "C" + E},
       {"A", "B", "C"},
       false},
      {"split inside the content", {S + "MS", "H|a" + E}, {"MSH|a"}, false},
      {"split between the end bytes", {S + "MSH\x1C", "\x0D"}, {"MSH"}, false},
      {"split after the start block", {S, "MSH" + E}, {"MSH"}, false},
      {"byte by byte",
       {"\x0B", "A", "\x1C", "\x0D", "\x0B", "B", "\x1C", "\x0D"},
       {"A", "B"},
       false},
      {"end block without carriage return is content",
       {S + "A\x1C" + "B" + E},
       {"A\x1C"
        "B"},
       false},
      {"a start block inside is content",
       {S +
        "A\x0B"
        "B" +
        E},
       {"A\x0B"
        "B"},
       false},
      {"frame and the start of the next", {S + "A" + E + S + "B"}, {"A"}, true},
      {"nothing yet", {}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFed fed = FeedPieces(c.Pieces);
    EXPECT_EQ(fed.Fault, TMLLPFramer::TFault::None);
    EXPECT_EQ(fed.Frames, c.Frames);
    EXPECT_EQ(fed.InFrame, c.InFrame);
  }
}

TEST(MLLPFramerTest, RefusesWhatIsNoMLLP) {
  const std::string limit(TMLLPFramer::MaxContent, 'x');
  struct TCase {
    const char* Name;
    std::vector<std::string> Pieces;
    std::vector<std::string> FramesBefore;
    TMLLPFramer::TFault Fault;
  };
  const TCase cases[] = {
      {"text without start block", {"MSH|a" + E}, {}, TMLLPFramer::TFault::BeforeStart},
      {"a line end between frames",
       {S + "A" + E + "\n" + S + "B" + E},
       {"A"},
       TMLLPFramer::TFault::BeforeStart},
      {"an HTTP request", {"GET / HTTP/1.1\r\n\r\n"}, {}, TMLLPFramer::TFault::BeforeStart},
      {"empty frame", {S + E}, {}, TMLLPFramer::TFault::Empty},
      {"one byte over the limit", {S + limit + "y"}, {}, TMLLPFramer::TFault::TooLong},
      {"over the limit in pieces",
       {S + limit.substr(1), "xx", "y" + E},
       {},
       TMLLPFramer::TFault::TooLong},
      {"over the limit by an end block",
       {S + limit +
        "\x1C"
        "A"},
       {},
       TMLLPFramer::TFault::TooLong},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFed fed = FeedPieces(c.Pieces);
    EXPECT_EQ(fed.Frames, c.FramesBefore);
    EXPECT_EQ(fed.Fault, c.Fault);
  }
  // The longest frame allowed still passes, and the error texts say what went wrong.
  EXPECT_EQ(FeedPieces({S + limit + E}).Frames, std::vector<std::string>{limit});
  TMLLPFramer framer;
  size_t consumed = 0;
  EXPECT_EQ(framer.Feed("MSH", 3, consumed), TMLLPFramer::TResult::Error);
  EXPECT_EQ(consumed, 1u);
  EXPECT_EQ(framer.FaultText(), "MLLP data before the start block");
  // A failed framer stays failed.
  EXPECT_EQ(framer.Feed("\x0B"
                        "A\x1C\x0D",
                        4, consumed),
            TMLLPFramer::TResult::Error);
}

TEST(MLLPFramerTest, AClientFramerSkipsBytesBeforeTheStartBlock) {
  TMLLPFramer framer(true);
  const std::string input = "\r\n" + S + "MSA|AA" + E;
  size_t consumed = 0;
  ASSERT_EQ(framer.Feed(input.data(), input.size(), consumed), TMLLPFramer::TResult::Frame);
  EXPECT_EQ(consumed, input.size());
  EXPECT_EQ(framer.TakeFrame(), "MSA|AA");
}

}  // namespace
}  // namespace kx
