// Settings that hold HL7 values as text (HD lists, XCN values and lists),
// read and written through the HL7 value conversions over a real store.
#include <gtest/gtest.h>

#include <mutex>

#include "ConfigAreaFixture.h"
#include "config/ConfigAreaClasses.h"
#include "hl7/HL7DTDecoder.h"
#include "hl7/HL7Library.h"

namespace kx::test {
namespace {

class THL7ValueSettingsTest : public TConfigAreaFixture {
 protected:
  void RegisterLibraries() override {
    TConfigAreaFixture::RegisterLibraries();
    static std::once_flag once;
    std::call_once(once, [] { RegisterHL7(); });
  }
  void SetUp() override {
    TConfigAreaFixture::SetUp();
    Start();
  }
};

TEST_F(THL7ValueSettingsTest, HDListSettingsKeepEveryHDAndTheirText) {
  Storage()->WriteString("SERVER", "ADTSUBSCRIBERS", "LAB^1.2.3^ISO~GP");
  const auto subscribers = Root()->GetServerParameters()->ADTSubscribers();
  ASSERT_NE(subscribers, nullptr);
  ASSERT_EQ(subscribers->GetCount(), 2);
  EXPECT_EQ(subscribers->GetItem(0)->GetUniversalID(), "1.2.3");
  EXPECT_EQ(subscribers->GetItem(1)->GetNameSpaceID(), "GP");

  subscribers->Add(TextToHD("NEW^9.9^ISO"));
  Root()->GetServerParameters()->SetADTSubscribers(subscribers);
  EXPECT_EQ(Storage()->ReadString("SERVER", "ADTSUBSCRIBERS", ""),
            "LAB^1.2.3^ISO~GP~NEW^9.9^ISO");
  EXPECT_EQ(Root()->GetServerParameters()->ADTSubscribers()->GetCount(), 3);
}

TEST_F(THL7ValueSettingsTest, DeliveryReportUsersTakeEachProviderOnce) {
  const auto delivery = Root()->GetDeliveryConfig();
  const IHL7XCNPtr provider = TextToXCN("2123456A^Smith^Ann");
  delivery->AddDeliveryReportUser(provider);
  delivery->AddDeliveryReportUser(TextToXCN("2123456a^Smith^Ann"));
  delivery->AddDeliveryReportUser(TextToXCN("not-a-provider^Jones"));
  EXPECT_EQ(Storage()->ReadString("DELIVERY_REPORTS", "USERSFORREPORT", ""),
            "2123456A^Smith^Ann");
  const auto users = delivery->UsersForReport();
  ASSERT_EQ(users->GetCount(), 1);
  EXPECT_EQ(users->GetItem(0)->GetFamilyName(), "Smith");
}

TEST_F(THL7ValueSettingsTest, XCNSettingsRoundTripAndAnEmptyOneIsNone) {
  const auto delivery = Root()->GetDeliveryConfig();
  EXPECT_EQ(delivery->NonRoutableXCN(), nullptr);
  delivery->SetNonRoutableXCN(TextToXCN("77^Doe^J\\S\\K"));
  EXPECT_EQ(Storage()->ReadString("NON_ROUTABLE", "NON_ROUTABLE_XCN", ""), "77^Doe^J\\S\\K");
  EXPECT_EQ(delivery->NonRoutableXCN()->GetGivenName(), "J^K");
}

TEST_F(THL7ValueSettingsTest, UserListsAreBuiltFromNameValueLines) {
  Storage()->WriteString("REPORT_USERS", "11", "Smith^Ann");
  Storage()->WriteString("REPORT_USERS", "22", "Jones");
  const auto users = Root()->GetDeliveryConfig()->GetUserList("REPORT_USERS");
  ASSERT_EQ(users->GetCount(), 2);
  EXPECT_EQ(XCNToText(users->GetItem(0)), "11^Smith^Ann");
  EXPECT_EQ(XCNToText(users->GetItem(1)), "22^Jones");
}

}  // namespace
}  // namespace kx::test
