// Table rows: RDT columns in the field and repetition layouts, the first
// write converting a repetition-layout row, word wrap left as it was, the
// column copy, and the drug-table rows an RDT hands out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DrugRows.h"
#include "hl7/HL7TableRows.h"

namespace kx {
namespace {

const std::string kDrugAnswerHeader = "MSH|^~\\&|DRUGS|HQ|GP|SOUTH|20240101||SPQ^Z25|7|P|2.3.1\r";

std::shared_ptr<THL7_Message> ParseRows(const std::string& rows) {
  auto message = THL7_Message::Create();
  message->SetHL7MessageString(kDrugAnswerHeader + rows);
  return message;
}

std::vector<std::string> Columns(IRDT& row) {
  std::vector<std::string> columns;
  const int32_t count = row.GetColumnCount();
  for (int32_t i = 0; i < count; ++i) columns.push_back(row.GetColumn(i));
  return columns;
}

struct TLayoutCase {
  const char* Name;
  const char* Row;
  std::vector<std::string> Columns;
};

TEST(HL7RDT, ReadsBothLayouts) {
  const TLayoutCase cases[] = {
      {"fields", "RDT|a|b|c\r", {"a", "b", "c"}},
      {"repetitions", "RDT|a~b~c\r", {"a", "b", "c"}},
      // Two repetitions are not more than two fields: the field layout.
      {"tie goes to fields", "RDT|a~b|c\r", {"a", "c"}},
      {"no fields", "RDT\r", {}},
      {"empty columns kept", "RDT|a||c\r", {"a", "", "c"}},
      {"escapes decoded", "RDT|a\\F\\b|c\\S\\d\r", {"a|b", "c^d"}},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto row = HL7SegmentAt<THL7RDTRow>(ParseRows(c.Row), 1);
    const std::vector<std::string> columns = Columns(*row);
    EXPECT_EQ(columns, c.Columns);
    EXPECT_EQ(row->GetColumn(static_cast<int32_t>(columns.size()) + 3), "");
  }
}

TEST(HL7RDT, ReadOrderDoesNotMatter) {
  for (const char* text : {"RDT|a|b|c\r", "RDT|a~b~c\r"}) {
    auto row = HL7SegmentAt<THL7RDTRow>(ParseRows(text), 1);
    EXPECT_EQ(row->GetColumn(2), "c");
    EXPECT_EQ(row->GetColumn(0), "a");
    EXPECT_EQ(row->GetColumn(1), "b");
  }
}

TEST(HL7RDT, FirstWriteToARepetitionRowConvertsItToFields) {
  auto message = ParseRows("RDT|a~b~c\r");
  auto row = HL7SegmentAt<THL7RDTRow>(message, 1);
  row->SetColumn(1, "x");
  EXPECT_EQ(Columns(*row), (std::vector<std::string>{"a", "x", "c"}));
  EXPECT_EQ(message->GetHL7SegmentString(1), "RDT|a|x|c");
  row->SetColumn(4, "e");
  EXPECT_EQ(Columns(*row), (std::vector<std::string>{"a", "x", "c", "", "e"}));
}

TEST(HL7RDT, WritesBuildARowInTheFieldLayout) {
  auto message = ParseRows("RDT\r");
  auto row = HL7SegmentAt<THL7RDTRow>(message, 1);
  row->SetColumn(0, "GENPREG");
  row->SetColumn(1, "G1");
  row->SetColumn(3, "a|b");
  EXPECT_EQ(message->GetHL7SegmentString(1), "RDT|GENPREG|G1||a\\F\\b");
  EXPECT_EQ(Columns(*row), (std::vector<std::string>{"GENPREG", "G1", "", "a|b"}));
}

TEST(HL7RDT, ReadingLeavesWordWrapAsItWas) {
  // A long formatted text: with word wrap on, the reader would break it.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word" + std::to_string(i) + " ";
  text += "\\.br\\end";
  auto message = ParseRows("RDT|NOTE|" + text + "\r");
  auto row = HL7SegmentAt<THL7RDTRow>(message, 1);
  message->SetWordWrap(true);
  const std::string column = row->GetColumn(1);
  EXPECT_TRUE(message->WordWrap());
  EXPECT_EQ(column.find('\n', 0), column.rfind('\n'));  // only the \.br\ break
  EXPECT_NE(column.find("word39 "), std::string::npos);
  EXPECT_EQ(column.substr(column.size() - 3), "end");
  message->SetWordWrap(false);
  EXPECT_EQ(row->GetColumn(1), column);
  EXPECT_FALSE(message->WordWrap());
}

TEST(HL7RDT, CopyMovesColumnsAndRefusesOtherSources) {
  auto message = ParseRows("RDT|a~b~c\rRDT|old|old|old|old\rRDF|1|A^ST^1\r");
  auto source = HL7SegmentAt<THL7RDTRow>(message, 1);
  auto dest = HL7SegmentAt<THL7RDTRow>(message, 2);
  dest->HL7Assign(source, true, THL7Version::vNone);
  EXPECT_EQ(message->GetHL7SegmentString(2), "RDT|a|b|c");

  // Without the flag the text is copied as it stands.
  dest->HL7Assign(source, false, THL7Version::vNone);
  EXPECT_EQ(message->GetHL7SegmentString(2), "RDT|a~b~c");

  dest->HL7Assign(nullptr, true, THL7Version::vNone);
  EXPECT_EQ(message->GetHL7SegmentString(2), "RDT|a~b~c");
  auto other = HL7SegmentAt(message, 3);
  try {
    dest->HL7Assign(other, false, THL7Version::vNone);
    ADD_FAILURE() << "accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "No IRDT interface");
  }
  EXPECT_EQ(message->GetHL7SegmentString(2), "RDT|a~b~c");
}

class HL7DrugRow : public ::testing::Test {
 protected:
  void SetUp() override { RegisterHL7DrugRows(); }
};

TEST_F(HL7DrugRow, ActiveCompositionReadsItsColumnsInBothLayouts) {
  for (const char* text :
       {"RDT|ACTIVECOMPOSITION|1234|5678|91011|3\r", "RDT|ACTIVECOMPOSITION~1234~5678~91011~3\r"}) {
    SCOPED_TRACE(text);
    IInterfacePtr rdt = HL7SegmentAt<THL7RDTRow>(ParseRows(text), 1);
    const auto row = Supports<IMims_AB_ACTIVECOMPOSITION>(rdt);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->prodcode(), "1234");
    EXPECT_EQ(row->formcode(), "5678");
    EXPECT_EQ(row->packcode(), "91011");
    EXPECT_EQ(row->ItemCode(), "3");
    EXPECT_EQ(row->GenericName(), "");
  }
}

TEST_F(HL7DrugRow, StreamlinedAuthorityAndPregnancyText) {
  IInterfacePtr authority =
      HL7SegmentAt<THL7RDTRow>(ParseRows("RDT|INKSTREAMLINEDAUTHORITY|1234X|Severe pain|M|Y|N\r"), 1);
  const auto indication = Supports<IMims_SUPP_StreamlinedAuthority>(authority);
  ASSERT_TRUE(indication);
  EXPECT_EQ(indication->PBSCode(), "1234X");
  EXPECT_EQ(indication->IndicationText(), "Severe pain");
  EXPECT_EQ(indication->DateRequired(), "Y");
  EXPECT_EQ(indication->TextRequired(), "N");

  IInterfacePtr genpreg =
      HL7SegmentAt<THL7RDTRow>(ParseRows("RDT|GENPREG|G77|Paracetamol|A|Adec text|General text\r"), 1);
  const auto pregnancy = Supports<IMims_PregnancyText>(genpreg);
  ASSERT_TRUE(pregnancy);
  EXPECT_EQ(pregnancy->Gencode(), "G77");
  EXPECT_EQ(pregnancy->Generic(), "Paracetamol");
  EXPECT_EQ(pregnancy->PregnancyCategory(), "A");
  EXPECT_EQ(pregnancy->ADECText(), "Adec text");
  EXPECT_EQ(pregnancy->GeneralText(), "General text");
}

TEST_F(HL7DrugRow, OneRowObjectPerKindThatKeepsItsRDTAlive) {
  std::weak_ptr<THL7RDTRow> watch;
  std::shared_ptr<IMims_PregnancyText> row;
  {
    auto rdt = HL7SegmentAt<THL7RDTRow>(ParseRows("RDT|GENPREG|G1|Aspirin|C\r"), 1);
    watch = rdt;
    IInterfacePtr asked = rdt;
    row = Supports<IMims_PregnancyText>(asked);
    ASSERT_TRUE(row);
    EXPECT_EQ(Supports<IMims_PregnancyText>(asked).get(), row.get());
    EXPECT_NE(static_cast<void*>(Supports<IMims_AB_ACTIVECOMPOSITION>(asked).get()),
              static_cast<void*>(row.get()));
  }
  // Every other reference is gone: the row still reads its RDT and message.
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(row->Generic(), "Aspirin");
  row.reset();
  EXPECT_TRUE(watch.expired());
}

TEST_F(HL7DrugRow, AnRDTAnswersNoUnregisteredInterface) {
  IInterfacePtr rdt = HL7SegmentAt<THL7RDTRow>(ParseRows("RDT|X\r"), 1);
  EXPECT_FALSE(Supports<IMims_Product_Lookup_Results>(rdt));
  EXPECT_TRUE(Supports<IRDT>(rdt));
  EXPECT_TRUE(Supports<IHL7Segment>(rdt));
}

// A row class registered from outside (as the drug library does) is made
// through its factory, once per RDT.
class TTestLookupRow : public TMimsBase, public IMims_Product_Lookup_Results {
 public:
  using TMimsBase::TMimsBase;
  std::string cmpabbrev() override { return Column(6); }
  std::string forms() override { return Column(3); }
  std::string generics() override { return Column(4); }
  std::string mancode() override { return Column(5); }
  std::string prodcode() override { return Column(1); }
  std::string product() override { return Column(2); }
  std::string SnomedExpression() override { return Column(7); }
};

TEST_F(HL7DrugRow, RowsOfOtherLibrariesRegisterByInterface) {
  int made = 0;
  THL7RDTRow::RegisterRowFactory(IMims_Product_Lookup_Results::IID, [&made](IRDT& controller) {
    ++made;
    return std::make_unique<TTestLookupRow>(controller);
  });
  IInterfacePtr rdt = HL7SegmentAt<THL7RDTRow>(ParseRows("RDT|PRODUCT|P9|Panadol|TAB\r"), 1);
  EXPECT_EQ(Supports<IMims_Product_Lookup_Results>(rdt)->product(), "Panadol");
  EXPECT_EQ(Supports<IMims_Product_Lookup_Results>(rdt)->forms(), "TAB");
  EXPECT_EQ(made, 1);
  // The registry is process-wide: leave it as it was found.
  THL7RDTRow::RegisterRowFactory(IMims_Product_Lookup_Results::IID, nullptr);
  IInterfacePtr fresh = HL7SegmentAt<THL7RDTRow>(ParseRows("RDT|PRODUCT\r"), 1);
  EXPECT_FALSE(Supports<IMims_Product_Lookup_Results>(fresh));
}

}  // namespace
}  // namespace kx
