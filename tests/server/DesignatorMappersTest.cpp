// The mappers of hierarchic designators and entity identifiers over a real
// store: one look-up per distinct value in a context, case kept apart,
// retrieval through the cache, and errors reported to the context.
#include <gtest/gtest.h>

#include "core/errors/ErrorBase.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Defaults.h"
#include "server/MessageStoreFixture.h"

namespace kx::test {
namespace {

class DesignatorMappersTest : public TMessageStoreTest {
 protected:
  void SetUp() override {
    TMessageStoreTest::SetUp();
    Lend();
    FContext.SetHL7ErrorHandler(&FErrors);
    FDesignators.SetParamObj(&FContext);
    FIdentifiers.SetParamObj(&FContext);
  }

  TkxServerError FErrors;
  TServerHD FDesignators;
  TServerEI FIdentifiers;
};

TEST_F(DesignatorMappersTest, DesignatorsAreLookedUpOncePerContextAndCaseMatters) {
  TDefaultHD lab("QML", "1.2.36.1", "ISO");
  const int32_t key = FDesignators.SaveHD(lab, "MSH Sending Facility");
  ASSERT_GT(key, 1);
  // Deleted in the database, only the cache can still answer this key.
  Manager<IHL7DataManager>("HL7HD")->DeleteObject(key, 0);
  EXPECT_EQ(FDesignators.SaveHD(lab, "MSH Sending Facility"), key);
  TDefaultHD lowerCase("qml", "1.2.36.1", "ISO");
  EXPECT_NE(FDesignators.SaveHD(lowerCase, "MSH Sending Facility"), key);
  TDefaultHD empty;
  EXPECT_EQ(FDesignators.SaveHD(empty, "MSH Sending Facility"), 0);
}

TEST_F(DesignatorMappersTest, RetrieveAlwaysAnswersAValue) {
  TDefaultHD lab("SNP", "", "");
  const int32_t key = Manager<IHDDataQuery>("HL7HD")->SaveHL7HD(lab);
  EXPECT_EQ(FDesignators.RetrieveHD(0)->GetNameSpaceID(), "");
  EXPECT_EQ(FDesignators.RetrieveHD(key)->GetNameSpaceID(), "SNP");
  EXPECT_EQ(FDesignators.RecordCount(), 1);
  EXPECT_EQ(FDesignators.RetrieveHD(key)->GetNameSpaceID(), "SNP");
  EXPECT_EQ(FDesignators.RecordCount(), 1) << "the second read comes from the cache";
  EXPECT_EQ(FDesignators.RetrieveHD(key + 500000)->GetNameSpaceID(), "");
}

TEST_F(DesignatorMappersTest, EntityIdentifiersAreUpperCasedAndKeyedByTheirAuthority) {
  auto order = TkxInterfacedObject::Create<TDefaultEI>();
  order->SetEntityIdentifier("ord-17");
  order->SetNameSpaceID("QML");
  const int32_t key = FIdentifiers.SaveEI(*order, "4.5.1.3");
  EXPECT_EQ(order->GetEntityIdentifier(), "ORD-17") << "the caller's value is upper-cased";
  TDefaultHD authority("QML", "", "");
  int32_t authorityKey = 0;
  ASSERT_TRUE(Manager<IHDDataQuery>("HL7HD")->HDKey(authority, authorityKey));
  EXPECT_EQ(key, authorityKey);
  EXPECT_EQ(FIdentifiers.SaveEI(*order, "4.5.1.3"), key);
  EXPECT_EQ(FIdentifiers.RecordCount(), 1);
  auto none = TkxInterfacedObject::Create<TDefaultEI>();
  none->SetNameSpaceID("QML");
  EXPECT_EQ(FIdentifiers.SaveEI(*none, "4.5.1.3"), 0);
}

TEST_F(DesignatorMappersTest, AFailedSaveIsReportedWithItsSectionAndRaised) {
  TDefaultHD tooLong(std::string(61, 'N'), "", "");
  EXPECT_THROW(FDesignators.SaveHD(tooLong, "MSH Sending Facility"), ESrvFieldTooLong);
  EXPECT_EQ(FDesignators.RecordCount(), 0);
  EXPECT_NE(FErrors.ErrorHandler()->Messages().Text().find(
                "Error saving HD Value in Section: MSH Sending Facility"),
            std::string::npos)
      << FErrors.ErrorHandler()->Messages().Text();
}

}  // namespace
}  // namespace kx::test
