#include <gtest/gtest.h>

#include <string>

#include "HL7Oracle.h"
#include "core/errors/Exceptions.h"
#include "hl7/HL7Assign.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7Defaults.h"
#include "support/Exceptions.h"

namespace kx {
namespace detached_values_test {

template <class T, class... Args>
std::shared_ptr<T> Make(Args&&... args) {
  return TkxInterfacedObject::Create<T>(std::forward<Args>(args)...);
}

TEST(HL7DetachedValues, CompositeSettersCopyAndNeverAdopt) {
  auto name = Make<TDefaultXPN>();
  auto given = Make<TDefaultFN>();
  given->SetSurname("Citizen");
  name->SetFamilyNameEx(given);
  given->SetSurname("Changed later");
  EXPECT_EQ(name->GetFamilyName(), "Citizen");
  EXPECT_NE(name->GetFamilyNameEx().get(), static_cast<IHL7FN*>(given.get()));

  name->SetFamilyName("Smith");
  EXPECT_EQ(name->GetFamilyNameEx()->GetSurname(), "Smith");
  EXPECT_EQ(given->GetSurname(), "Changed later");

  // Nothing given empties the held name and leaves it usable.
  name->SetFamilyNameEx(nullptr);
  EXPECT_EQ(name->GetFamilyName(), "");
  name->SetNameContext(nullptr);
  name->SetNameValidityRange(nullptr);
  name->SetFamilyName("Again");
  EXPECT_EQ(name->GetFamilyName(), "Again");
}

TEST(HL7DetachedValues, HeldDesignatorsAreStableAndEmptiedByNothing) {
  auto doctor = Make<TDefaultXCN>();
  IHL7HDPtr authority = doctor->GetAssigningAuthority();
  EXPECT_EQ(authority->GetNameSpaceID(), "");
  EXPECT_EQ(doctor->GetAssigningAuthority().get(), authority.get());
  doctor->SetAssigningAuthority(Make<TDefaultHD>("AUSHIC", "1.2.36", "ISO"));
  EXPECT_EQ(authority->GetUniversalIDType(), "ISO");
  doctor->SetAssigningAuthority(nullptr);
  EXPECT_EQ(authority->GetNameSpaceID(), "");
  EXPECT_EQ(authority->GetUniversalID(), "");

  auto place = Make<TDefaultPL>();
  place->SetFacility(Make<TDefaultHD>("WARD", "", ""));
  EXPECT_EQ(place->GetFacility()->GetNameSpaceID(), "WARD");

  auto address = Make<TDefaultXAD>();
  address->SetStreetAddress("1 Main St");
  EXPECT_EQ(address->GetStreetAddressEx()->GetStreetAddress(), "1 Main St");
}

TEST(HL7DetachedValues, ConstructorsStoreTheirArguments) {
  auto ce = Make<TDefaultCE>("ABN", "Abnormal", "L", "A", "Alt", "LN");
  EXPECT_EQ(ce->GetNameOfAlternateCodingSystem(), "LN");
  EXPECT_EQ(ce->GetCodingSystemVersionID(), "");
  EXPECT_EQ(ce->GetOriginalText(), "");
  ce->SetCodingSystemVersionID("2.1");
  EXPECT_EQ(ce->GetCodingSystemVersionID(), "2.1");

  auto ei = Make<TDefaultEI>("ACC9", "LAB", "1.2.3", "ISO");
  EXPECT_EQ(ei->GetEntityIdentifier(), "ACC9");
  EXPECT_EQ(ei->GetUniversalIDType(), "ISO");

  auto rp = Make<TDefaultRP>("docs/r.pdf", "APP", "1.2", "ISO", "AP", "PDF");
  EXPECT_EQ(rp->GetApplicationID()->GetUniversalID(), "1.2");
  EXPECT_EQ(rp->GetData_Type(), THL7ED_Type::edApplication);
  EXPECT_EQ(rp->GetData_SubType(), THL7ED_SubType::stPDF);
  EXPECT_THROW(rp->SetData_Type(THL7ED_Type::edNone), EHL7ParameterError);
  EXPECT_EQ(rp->GetTypeOfData(), "AP");
}

class TTaggedHD : public TDefaultHD {};

TEST(HL7DetachedValues, CopyOfMakesTheClassItIsAskedFor) {
  auto source = Make<TDefaultHD>("LAB", "1.2.3", "ISO");
  std::shared_ptr<TTaggedHD> copy = TDefaultHD::CopyOf<TTaggedHD>(source);
  EXPECT_EQ(copy->GetNameSpaceID(), "LAB");
  EXPECT_EQ(copy->GetUniversalIDType(), "ISO");
  EXPECT_NE(static_cast<IHL7HD*>(copy.get()), static_cast<IHL7HD*>(source.get()));
  EXPECT_EQ(TDefaultHD::CopyOf(nullptr)->GetUniversalID(), "");
}

TEST(HL7DetachedValues, TelecomPresetOfAKind) {
  auto mobile = Make<TDefaultXTN>(TXTNType::xtHomeMobile);
  EXPECT_EQ(mobile->GetTelecommunicationUseCode(), "PRN");
  EXPECT_EQ(mobile->GetTelecommunicationEquipmentType(), "CP");
  EXPECT_EQ(mobile->GetCountryCode(), "61");
  EXPECT_EQ(mobile->GetAreaCode(), "04");
  EXPECT_EQ(Make<TDefaultXTN>(TXTNType::xtHomePhone)->GetAreaCode(), "07");
  EXPECT_EQ(Make<TDefaultXTN>()->GetTelecommunicationUseCode(), "");
  EXPECT_THROW(Make<TDefaultXTN>(TXTNType::xtNone), EHL7Exception);
}

TEST(HL7DetachedValues, NameKinds) {
  EXPECT_EQ(Make<TSpecificXPN>(TXPNType::xpnMaiden)->GetNameTypeCode(), "M");
  EXPECT_EQ(Make<TSpecificXPN>(TXPNType::xpnNone)->GetNameTypeCode(), "");
  auto legal = Make<TDefaultXPN>();
  legal->SetNameTypeCode("l");
  EXPECT_TRUE(TSpecificXPN::IsCompatibleXPN(legal, TXPNType::xpnLegal));
  EXPECT_FALSE(TSpecificXPN::IsCompatibleXPN(legal, TXPNType::xpnAlias));
  EXPECT_FALSE(TSpecificXPN::IsCompatibleXPN(Make<TDefaultXPN>(), TXPNType::xpnNone));
  EXPECT_EQ(
      test::MessageOf<EHL7FailedMethod>([] { Make<TSpecificXPN>(static_cast<TXPNType>(40)); }),
      "Implementation of TSpecificXPN.Create needs updating");
}

TEST(HL7DetachedValues, AddressKinds) {
  struct {
    const char* Type;
    TXADType Kind;
    bool Compatible;
  } cases[] = {
      {"c", TXADType::xadCurrent, true},  {"P", TXADType::xadCurrent, true},
      {"H", TXADType::xadCurrent, true},  {"", TXADType::xadCurrent, true},
      {"h", TXADType::xadCurrent, false}, {"M", TXADType::xadCurrent, false},
      {"h", TXADType::xadHome, true},     {"bdl", TXADType::xadBirthDelivery, true},
      {"", TXADType::xadNone, false},     {"B", TXADType::xadBusiness, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Type);
    auto address = Make<TDefaultXAD>();
    address->SetAddressType(c.Type);
    EXPECT_EQ(TSpecificXAD::IsCompatibleXAD(address, c.Kind), c.Compatible);
  }
  EXPECT_EQ(Make<TSpecificXAD>(TXADType::xadRegistryHome)->GetAddressType(), "RH");
  EXPECT_EQ(test::MessageOf<EHL7FailedMethod>([] {
              TSpecificXAD::IsCompatibleXAD(Make<TDefaultXAD>(), static_cast<TXADType>(40));
            }),
            "Implementation of TSpecificXAD.IsCompatibleXAD needs updating");
}

TEST(HL7DetachedValues, BuiltInCodeThenCopiedIntoAMessage) {
  auto doctor = Make<TDefaultXCN>();
  doctor->SetIDNumber("0123456A");
  doctor->SetFamilyName("Smith");
  doctor->SetGivenName("Ann");
  doctor->SetAssigningAuthority(Make<TDefaultHD>("AUSHICPR", "", ""));
  auto message = THL7_Message::Create();
  message->SetHL7MessageString("MSH|^~\\&|A\rPV1|1\r");
  HL7AssignXCN(doctor, HL7DataTypeAt<IHL7XCN>(HL7SegmentAt(message, 1), 7));
  EXPECT_EQ(test::OracleField(message->GetHL7MessageString(), "PV1", 7, 0),
            "0123456A^Smith^Ann^^^^^^AUSHICPR");
}

}  // namespace detached_values_test
}  // namespace kx
