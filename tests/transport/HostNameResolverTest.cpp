// Core's host name resolution answers through the transport once the
// transport is registered, with the transport's own errors.
#include <gtest/gtest.h>

#include "core/object/HostNameResolver.h"
#include "platform/Exception.h"
#include "transport/RegisterTransport.h"
#include "transport/TransportErrors.h"

namespace kx {
namespace {

TEST(HostNameResolver, CoreResolvesThroughTheRegisteredTransport) {
  struct TRemove {
    ~TRemove() { InstallHostNameResolver(nullptr); }
  } remove;
  InstallHostNameResolver(nullptr);
  EXPECT_THROW(HostNameToIPText("localhost"), Exception);
  RegisterTransport();
  EXPECT_EQ(HostNameToIPText("localhost"), "127.0.0.1");
  EXPECT_EQ(HostNameToIPText("10.1.2.3"), "10.1.2.3");
  // ".invalid" never resolves (RFC 6761).
  EXPECT_THROW(HostNameToIPText("no-such-host.invalid"), EtslSocketError);
}

}  // namespace
}  // namespace kx
