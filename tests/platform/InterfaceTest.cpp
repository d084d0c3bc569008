#include <gtest/gtest.h>

#include <set>

#include "platform/Interface.h"
#include "support/Exceptions.h"

namespace kx {
namespace {

class ISample : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6F7C1C21-F527-11D2-8F2E-D8FD07C10000}");
  virtual int Value() const = 0;
};

class TSample : public ISample {
 public:
  int Value() const override { return 7; }
};

class TDelegating : public IInterface {
 public:
  IInterfacePtr QueryInterface(const TGUID& iid) override {
    return iid == ISample::IID ? inner : nullptr;
  }
  std::shared_ptr<TSample> inner = std::make_shared<TSample>();
};

TEST(GuidTest, ParsesAndFormatsBothWays) {
  constexpr TGUID g = TGUID::Parse("{6f7c1c21-f527-11d2-8f2e-d8fd07c10000}");
  static_assert(g.D1 == 0x6F7C1C21 && g.D2 == 0xF527 && g.D3 == 0x11D2 && g.D4[7] == 0x00);
  EXPECT_EQ(GUIDToString(g), "{6F7C1C21-F527-11D2-8F2E-D8FD07C10000}");
  EXPECT_EQ(StringToGUID("6F7C1C21-F527-11D2-8F2E-D8FD07C10000"), g);
  for (const char* bad :
       {"", "{6F7C1C21-F527-11D2-8F2E-D8FD07C1000}", "{6F7C1C21+F527-11D2-8F2E-D8FD07C10000}",
        "{6F7C1C2G-F527-11D2-8F2E-D8FD07C10000}"}) {
    EXPECT_THROW(StringToGUID(bad), EConvertError) << bad;
  }
}

TEST(GuidTest, CreatedGuidsAreVersion4AndDistinct) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const TGUID g = CreateGUID();
    EXPECT_EQ(g.D3 >> 12, 4);
    EXPECT_EQ(g.D4[0] >> 6, 2);
    EXPECT_TRUE(seen.insert(GUIDToString(g)).second);
  }
}

TEST(SupportsTest, CastsAndFallsBackToQueryInterface) {
  std::shared_ptr<IInterface> direct = std::make_shared<TSample>();
  ASSERT_TRUE(Supports<ISample>(direct));
  EXPECT_EQ(Supports<ISample>(direct)->Value(), 7);

  auto delegating = std::make_shared<TDelegating>();
  auto answered = Supports<ISample>(std::shared_ptr<IInterface>(delegating));
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered.get(), delegating->inner.get());
  EXPECT_FALSE(Supports<ISample>(std::shared_ptr<IInterface>()));
}

TEST(ExceptionTest, ClassNamesAreUnqualified) {
  try {
    throw EConvertError("bad");
  } catch (const Exception& e) {
    EXPECT_EQ(e.ClassName(), "EConvertError");
    EXPECT_EQ(e.Message(), "bad");
  }
  EXPECT_EQ(ExceptionClassName(std::runtime_error("x")), "runtime_error");
  ASSERT_EQ(
      test::MessageOf<EAssertionFailed>([&] { Assert(false, "", "lib\\core\\kxCommon", 2617); }),
      "Assertion failed (lib\\core\\kxCommon, line 2617)");
}

}  // namespace
}  // namespace kx
