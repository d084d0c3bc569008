#include "core/text/StringBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx {
namespace {

using namespace std::string_literals;

TEST(StringBufferTest, GrowsInLinearlyIncreasingSteps) {
  TStringBuffer buffer(-5, 0);
  EXPECT_EQ(buffer.Capacity(), 0);
  EXPECT_EQ(buffer.GrowthStep(), 11);
  buffer.AppendChar('a');
  EXPECT_EQ(buffer.Capacity(), 11);
  for (int i = 1; i < 11; ++i) buffer.AppendChar('a');
  EXPECT_EQ(buffer.Capacity(), 11);
  buffer.AppendChar('b');  // the second growth adds twice the step
  EXPECT_EQ(buffer.Capacity(), 33);
  EXPECT_EQ(buffer.GrowthCount(), 2);
  EXPECT_EQ(buffer.CopyText(), std::string(11, 'a') + "b");

  // Append grows repeatedly until the text fits: after k growths the capacity
  // is step x k(k+1)/2.
  TStringBuffer big(0, 16);
  big.Append(std::string(100, 'x'));
  EXPECT_EQ(big.GrowthCount(), 4);
  EXPECT_EQ(big.Capacity(), 160);
  EXPECT_EQ(big.Length(), 100);
}

TEST(StringBufferTest, KeepsEveryByteAcrossManyGrowths) {
  TStringBuffer buffer(0, 11);
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = std::to_string(i) + (i % 7 == 0 ? "\0\xFF"s : "|"s);
    if (i % 3 == 0) {
      buffer.AppendBuffer(piece.data(), static_cast<int32_t>(piece.size()));
    } else if (i % 3 == 1) {
      buffer.Append(piece);
    } else {
      for (char c : piece) buffer.AppendChar(c);
    }
    expected += piece;
  }
  EXPECT_EQ(buffer.Length(), static_cast<int32_t>(expected.size()));
  EXPECT_EQ(buffer.GetText(), expected);
}

TEST(StringBufferTest, GetTextShrinksAndCopyTextDoesNot) {
  TStringBuffer buffer(100, 256);
  buffer.Append("abc");
  EXPECT_EQ(buffer.CopyText(), "abc");
  EXPECT_EQ(buffer.Capacity(), 100);
  EXPECT_EQ(buffer.GetText(), "abc");
  EXPECT_EQ(buffer.Capacity(), 3);
  buffer.AppendChar('d');  // grows again
  EXPECT_EQ(buffer.Capacity(), 3 + 256);
  EXPECT_EQ(buffer.GetText(), "abcd");
}

TEST(StringBufferTest, AppendsLineBreaksOfItsStyle) {
  const struct {
    TTextLineBreakStyle Style;
    const char* Expected;
  } styles[] = {{tlbsLF, "x\n"}, {tlbsCRLF, "x\r\n"}, {tlbsCR, "x\r"}};
  for (const auto& s : styles) {
    TStringBuffer buffer(0, 0);
    buffer.SetTextLineBreakStyle(s.Style);
    buffer.AppendLine("x");
    EXPECT_EQ(buffer.GetText(), s.Expected);
  }
  TStringBuffer defaultStyle(0, 0);
  defaultStyle.AppendLine("x");
  EXPECT_EQ(defaultStyle.GetText(), "x\r\n");

  TStringBuffer bad(0, 0);
  bad.SetTextLineBreakStyle(static_cast<TTextLineBreakStyle>(3));
  try {
    bad.AppendLineBreak();
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "Unknown TStringBuffer.TextLineBreakStyle");
  }
}

TEST(StringBufferTest, ResetsLengthsAndMarks) {
  TStringBuffer buffer(0, 20);
  buffer.SetTextLineBreakStyle(tlbsLF);
  buffer.AppendLine("first");
  buffer.SetMark();
  buffer.Append("abc");
  EXPECT_EQ(buffer.LengthSinceMark(), 3);
  buffer.MarkLineStart();
  EXPECT_EQ(buffer.LineLength(), 0);

  buffer.SetLength(3);
  EXPECT_EQ(buffer.CopyText(), "fir");
  buffer.SetLength(200);
  EXPECT_GE(buffer.Capacity(), 200);
  EXPECT_EQ(buffer.CopyText().substr(0, 3), "fir");
  EXPECT_THROW(buffer.SetLength(-1), EArgumentOutOfRangeException);

  buffer.Reset(5, 3);  // no minimum step here
  EXPECT_EQ(buffer.Capacity(), 5);
  EXPECT_EQ(buffer.GrowthStep(), 3);
  EXPECT_EQ(buffer.Length(), 0);
  EXPECT_EQ(buffer.Mark(), 0);
  EXPECT_EQ(buffer.GrowthCount(), 0);
  EXPECT_EQ(buffer.TextLineBreakStyle(), tlbsLF);
  buffer.Append("123456");
  EXPECT_EQ(buffer.Capacity(), 8);
  EXPECT_THROW(buffer.Reset(5, 0), EArgumentOutOfRangeException);

  AppendToBuffer(buffer, "zz", 0);
  AppendToBuffer(buffer, "zz", -1);
  AppendToBuffer(buffer, "zz", 1);
  EXPECT_EQ(buffer.GetText(), "123456z");
}

class FlushRecorder {
 public:
  explicit FlushRecorder(TEventStringBuffer& Buffer) {
    Buffer.OnFlush = [this, &Buffer](TObject* Sender, const std::string& Text) {
      EXPECT_EQ(Sender, &Buffer);
      Chunks.push_back(Text);
    };
  }
  std::vector<std::string> Chunks;
};

TEST(EventStringBufferTest, FlushesBeforeTheTextWouldFill) {
  TEventStringBuffer buffer(4);
  FlushRecorder recorder(buffer);
  buffer.Append("ab");
  buffer.Append("cd");
  buffer.Append("e");
  EXPECT_EQ(recorder.Chunks, (std::vector<std::string>{"ab"}));
  EXPECT_EQ(buffer.GetText(), "cde");
  buffer.Flush();
  EXPECT_EQ(recorder.Chunks, (std::vector<std::string>{"ab", "cde"}));
  EXPECT_TRUE(buffer.IsEmpty());
  buffer.Flush();  // nothing held: no event
  EXPECT_EQ(recorder.Chunks.size(), 2u);
}

TEST(EventStringBufferTest, HandsLongTextsOnWhole) {
  TEventStringBuffer buffer(4);
  FlushRecorder recorder(buffer);
  buffer.AppendChar('x');
  buffer.Append("abcdefgh");
  EXPECT_EQ(recorder.Chunks, (std::vector<std::string>{"x", "abcdefgh"}));
  EXPECT_TRUE(buffer.IsEmpty());
  buffer.Append("abcd");  // exactly the size: also handed on directly
  EXPECT_EQ(recorder.Chunks.back(), "abcd");
  EXPECT_TRUE(buffer.IsEmpty());
}

TEST(EventStringBufferTest, AppendCharFlushesWhenFull) {
  TEventStringBuffer buffer(3);
  FlushRecorder recorder(buffer);
  for (char c : std::string("abcdefg")) buffer.AppendChar(c);
  EXPECT_EQ(recorder.Chunks, (std::vector<std::string>{"abc", "def"}));
  EXPECT_EQ(buffer.GetText(), "g");
  buffer.Clear();  // forgets without an event
  buffer.Flush();
  EXPECT_EQ(recorder.Chunks.size(), 2u);
  EXPECT_THROW(TEventStringBuffer(0), EArgumentOutOfRangeException);
}

}  // namespace
}  // namespace kx
