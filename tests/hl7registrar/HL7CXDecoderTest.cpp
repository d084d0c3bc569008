// The identifier decoder's operations by kind, which ask the registrar for
// this server's home identifiers, and the one rule for a list's provider ID.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RegistrarFixture.h"
#include "hl7/HL7CXTypeChecks.h"
#include "hl7/HL7DTDecoder.h"

namespace kx::test {
namespace {

class THL7CXDecoderTest : public TRegistrarFixture {
 protected:
  void SetUp() override {
    TRegistrarFixture::SetUp();
    StartDefaultFramework();
    IkxStoragePtr storage = GetFramework()->Storage();
    storage->WriteString("MASTER IDENTIFIERS", "AA_NAMESPACEID", "NETAA");
    storage->WriteString("MASTER IDENTIFIERS", "AA_UNIVERSALID", "1.2.36.9");
    storage->WriteString("MASTER IDENTIFIERS", "AA_UNIVERSALID_TYPE", "ISO");
    storage->UpdateFile();
  }
  static std::string ProviderID(const std::string& text, TCXType& kind) {
    std::string id = "unchanged";
    kind = TCXType::cxMedicare;
    const bool found = TkxInterfacedObject::Create<TCXDecoder>(text)->GetProviderID(id, kind);
    return found ? id : "none:" + id;
  }
};

TEST_F(THL7CXDecoderTest, IdentifierKindsFindDeleteAndAppendPresets) {
  auto cx = TkxInterfacedObject::Create<TCXDecoder>("1^^^OTHER^UR~222^^^AUSHICPR~333^^^AUSHICPR");
  EXPECT_EQ(cx->FindCompatibleItem(TCXType::cxProviderNumber)->GetIDNumber(), "333");
  EXPECT_EQ(cx->GetSpecificItem(TCXType::cxProviderNumber)->GetIDNumber(), "222");
  std::string id;
  TCXType kind = TCXType::cxNone;
  EXPECT_TRUE(cx->GetProviderID(id, kind));
  EXPECT_EQ(id, "222");
  EXPECT_EQ(kind, TCXType::cxProviderNumber);

  cx->DeleteSpecificItem(TCXType::cxProviderNumber);
  EXPECT_EQ(cx->GetasText(), "1^^^OTHER^UR");
  EXPECT_FALSE(cx->ItemExists(TCXType::cxMedicare));
  const IHL7CXPtr medicare = cx->GetSpecificItem(TCXType::cxMedicare);
  EXPECT_EQ(cx->GetCount(), 2);
  EXPECT_EQ(medicare->GetAssigningAuthority()->GetNameSpaceID(), "AUSHIC");
  EXPECT_FALSE(cx->GetProviderID(id, kind));
  EXPECT_EQ(id, "");
  EXPECT_EQ(kind, TCXType::cxNone);

  const IHL7CXPtr detached = TextToCX("9^^^AUSHICPR");
  ASSERT_NE(detached, nullptr);
  EXPECT_EQ(CXToText(detached), "9^^^AUSHICPR");
  EXPECT_EQ(TextToCX(""), nullptr);
}

TEST_F(THL7CXDecoderTest, AProviderNumberWinsElseAValidOwnNetworkNumber) {
  const std::string home = "^^^NETAA&1.2.36.9&ISO^L";
  struct TCase {
    std::string Name, Text, ID;
    TCXType Kind;
  };
  const std::vector<TCase> cases = {
      {"provider number anywhere", "1" + home + "~222^^^AUSHICPR~2123456Y" + home, "222",
       TCXType::cxProviderNumber},
      {"a valid own number before an invalid one", "2123456Y" + home + "~111" + home, "2123456Y",
       TCXType::cxOrvane},
      {"own numbers that are no provider identifier", "111" + home + "~333" + home,
       "none:", TCXType::cxNone},
      {"empty list", "", "none:", TCXType::cxNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TCXType kind;
    EXPECT_EQ(ProviderID(c.Text, kind), c.ID);
    EXPECT_EQ(kind, c.Kind);
  }
}

}  // namespace
}  // namespace kx::test
