#include <netinet/tcp.h>

#include <gtest/gtest.h>

#include "platform/Exception.h"
#include "support/Exceptions.h"
#include "transport/Transport.h"
#include "transport/TransportUtils.h"

namespace kx {
namespace {

TEST(URLCodingTest, EncodeKeepsUnreservedAndEncodesEverythingElse) {
  EXPECT_EQ(URLEncode("a b/c~d-e.f_g09AZ"), "a%20b%2Fc%7Ed-e.f_g09AZ");
  EXPECT_EQ(URLEncode("\xe2\x82\xac+&="), "%E2%82%AC%2B%26%3D");
  EXPECT_EQ(URLEncode(""), "");
}

TEST(URLCodingTest, DecodeUndoesEncodeAndRefusesBrokenEscapes) {
  const std::string all = [] {
    std::string s;
    for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
    return s;
  }();
  EXPECT_EQ(URLDecode(URLEncode(all)), all);
  EXPECT_EQ(URLDecode("a+b%20c"), "a b c");
  for (const char* broken : {"abc%", "abc%4", "%zz", "%4g"}) {
    EXPECT_EQ(test::MessageOf<EConvertError>([&] { URLDecode(broken); }),
              "Invalid hex digit in URL")
        << broken;
  }
}

TEST(SocketKeepAliveTest, SwitchesARawSocketOnAndOff) {
  TtslTCPSocket socket;
  socket.Bind("127.0.0.1", 0);
  const int handle = socket.GetHandle();
  auto option = [&](int level, int name) {
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(handle, level, name, &value, &size);
    return value;
  };
  EXPECT_EQ(SetSocketKeepAlive(handle, 45), 0);
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
  EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 45);
  EXPECT_EQ(SetSocketKeepAlive(handle, 0), 0);
  EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 0);
  EXPECT_NE(SetSocketKeepAlive(-1, 10), 0);
}

TEST(ThreadMapTest, SortedMapRefusesDuplicatesAndFreeAttachedDropsItems) {
  TThreadMap map(true);
  auto item = std::make_shared<int>(7);
  {
    TStringList& list = map.LockList();
    list.AddObject("beta", TListObject(item));
    list.AddObject("alpha", TListObject(std::make_shared<int>(1)));
    EXPECT_THROW(list.Add("beta"), EStringListError);
    EXPECT_EQ(list[0], "alpha");
    map.UnlockList();
  }
  EXPECT_EQ(item.use_count(), 2);
  map.FreeAttached();
  EXPECT_EQ(item.use_count(), 1);
  TStringList& list = map.LockList();
  EXPECT_EQ(list.Count(), 2);
  map.UnlockList();
}

}  // namespace
}  // namespace kx
