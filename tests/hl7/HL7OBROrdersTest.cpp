// Order details in OBR-39 and danger codes in OBR-12 on a real segment.
#include <gtest/gtest.h>

#include <string>

#include "hl7/HL7ComboBase.h"
#include "hl7/HL7OBROrders.h"

namespace kx {
namespace {

struct TOrders {
  THL7MessageSegmentPtr OBR;
  TOBROrders* Orders;
  std::string Field(int32_t n) {
    OBR->SetField(n);
    return OBR->ReadValue(n, 0, 0, 0);
  }
  std::string Segment() { return OBR->GetSegmentString(); }
};

TOrders OrdersOn(const std::string& text) {
  TOrders t;
  t.OBR = THL7ComboBase::NewHL7SegmentFromText("OBR", text);
  t.Orders = t.OBR->MakeChild<TOBROrders>(39);
  return t;
}

const std::string kOBRTo38 = "OBR" + std::string(38, '|');
// OBR-1 "1", then up to OBR-39.
const std::string kOBR1To39 = "OBR|1" + std::string(38, '|');

TEST(HL7OBROrdersTest, DetailsAreRepetitionsOfOBR39) {
  TOrders t = OrdersOn("OBR|1");
  t.Orders->SetFasting(true);
  EXPECT_EQ(t.Segment(), kOBR1To39 + "^Fasting:True");
  t.Orders->SetFasting(false);
  EXPECT_EQ(t.Segment(), kOBR1To39 + "^Fasting:False") << "false is written, not removed";

  TOrders smear = OrdersOn("OBR|1");
  smear.Orders->SetCervical_Smear_IUCD(true);
  EXPECT_EQ(smear.Segment(), kOBR1To39 + "^Cervical Smear:True~^IUCD:True");
  EXPECT_TRUE(smear.Orders->GetCervical_Smear_IUCD());

  TOrders pregnant = OrdersOn("OBR|1");
  pregnant.Orders->SetPregnant_Gestational_Age_Weeks(12);
  pregnant.Orders->SetPregnant_LNMP("20240101");
  EXPECT_EQ(pregnant.Orders->GetPregnant_Gestational_Age_Weeks(), 12);
  pregnant.Orders->SetPregnant(false);
  EXPECT_EQ(pregnant.Segment(), kOBR1To39 + "^Pregnant:False");
  EXPECT_EQ(OrdersOn(kOBRTo38 + "|^Gestational Age (Weeks):soon")
                .Orders->GetPregnant_Gestational_Age_Weeks(),
            0);
}

TEST(HL7OBROrdersTest, ClearingTheSmearClearsEverySmearDetail) {
  TOrders t = OrdersOn("OBR|1");
  t.Orders->SetCervical_Smear_Abnormal_Bleeding(true);
  t.Orders->SetCervical_Smear_Site("cervix");
  t.Orders->SetHeight_cm("170");
  t.Orders->SetCervical_Smear(false);
  EXPECT_FALSE(t.Orders->GetCervical_Smear_Abnormal_Bleeding());
  t.Orders->SetCervical_Smear(true);
  EXPECT_FALSE(t.Orders->GetCervical_Smear_Abnormal_Bleeding()) << "an old detail came back";
  EXPECT_EQ(t.Orders->GetCervical_Smear_Site(), "");
  EXPECT_EQ(t.Orders->GetHeight_cm(), "170");
}

TEST(HL7OBROrdersTest, SavingKeepsTheCodesBesideEachDetail) {
  TOrders t = OrdersOn(kOBRTo38 + "|F1^Fasting:True^LOCAL~^Weight:80");
  t.Orders->SetHeight_cm("170");
  EXPECT_EQ(t.Segment(), kOBRTo38 + "|F1^Fasting:True^LOCAL~^Weight:80~^Height:170");
  t.Orders->SetWeight_kg("");
  EXPECT_EQ(t.Segment(), kOBRTo38 + "|F1^Fasting:True^LOCAL~^Height:170");
}

TEST(HL7OBROrdersTest, AnUpdateWritesOnceAtItsEnd) {
  TOrders t = OrdersOn("OBR|1");
  t.Orders->BeginUpdate();
  t.Orders->SetFasting(true);
  t.Orders->BeginUpdate();
  t.Orders->SetRadioTherapy(true);
  t.Orders->EndUpdate();
  EXPECT_EQ(t.Segment(), "OBR|1");
  EXPECT_TRUE(t.Orders->GetFasting()) << "reads see the pending entries";
  t.Orders->EndUpdate();
  EXPECT_EQ(t.Segment(), kOBR1To39 + "^Fasting:True~^Radiotherapy:True");
}

TEST(HL7OBROrdersTest, DangerCodesAreWholeCodes) {
  TOrders t = OrdersOn("OBR|1" + std::string(11, '|') + "^ABC,XY");
  EXPECT_FALSE(t.Orders->GetDanger_Codes("AB"));
  t.Orders->SetDanger_Codes("AB", true);
  EXPECT_TRUE(t.Orders->GetDanger_Codes("ab"));
  EXPECT_EQ(t.Orders->GetDanger_Code_List()->CommaText(), "ABC,XY,AB");
  t.Orders->SetDanger_Codes("ab", true);
  EXPECT_EQ(t.Orders->GetDanger_Code_List()->Count(), 3) << "a code is not added twice";
  t.Orders->SetDanger_Codes("xy", false);
  EXPECT_EQ(t.Segment(), "OBR|1" + std::string(11, '|') + "^ABC,AB");
  t.Orders->SetDanger_Codes("HIGH RISK", true);
  EXPECT_TRUE(t.Orders->GetDanger_Codes("high risk"));
}

}  // namespace
}  // namespace kx
