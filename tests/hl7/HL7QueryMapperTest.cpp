// Received queries become statements that name only listed tables, fields,
// operators and procedures, with every value bound; anything else is refused
// before a statement is formed, and statement text from the sender is never
// taken.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hl7/HL7Decoder.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7QueryMapper.h"
#include "hl7/HL7SegmentClasses.h"
#include "support/Files.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

const THL7QueryMapper& Mapper() {
  static const THL7QueryMapper mapper(
      {{"PROVIDERS", "HL7XCN", {{"SURNAME", "FAMILY_NAME"}, {"GIVEN", "GIVEN_NAME"}}},
       {"POSTCODES", "POSTCODE", {{"Postal_Code", "CODE"}, {"Suburb", "LOCALITY"}}}},
      {{"GetLocation", {"Country", "Postal_Code"}}, {"Get_Config_Section", {"Codeset"}}});
  return mapper;
}

struct TQuery {
  std::shared_ptr<THL7_Message> Message = THL7_Message::Create();
  THL7MsgTranslator Translator;
  explicit TQuery(const std::string& segment) {
    Message->SetHL7MessageString("MSH|^~\\&|GP|EAST|KESTRIN|HQ|20240101||VQQ^Q01|1|P|2.3.1\r" +
                                 segment + "\r");
    Translator.SetMessage(Message);
  }
  template <class I>
  std::shared_ptr<I> At1() {
    return Supports<I>(IInterfacePtr(Translator.SegmentAt(1)));
  }
};

TEST(HL7QueryMapper, ASelectionBecomesBoundConditionsOnListedColumns) {
  TQuery q(
      "VTQ|T1||VIRTUAL_TABLE_QUERY^^L|providers^^L|surname^EQ^O'Brien^OR~GIVEN^CT^50%_x~"
      "Surname^>=^M");
  const THL7BoundQuery bound = Mapper().MapVTQ(*q.At1<IVTQ>());
  EXPECT_EQ(bound.Table, "PROVIDERS");
  EXPECT_EQ(bound.SQL,
            "SELECT * FROM HL7XCN WHERE FAMILY_NAME = :P1 OR GIVEN_NAME LIKE :P2 ESCAPE '\\' AND "
            "FAMILY_NAME >= :P3");
  const std::vector<std::pair<std::string, std::string>> parameters = {
      {"P1", "O'Brien"}, {"P2", "%50\\%\\_x%"}, {"P3", "M"}};
  EXPECT_EQ(bound.Parameters, parameters);

  TQuery all("VTQ|T2||VIRTUAL_TABLE_QUERY^^L|POSTCODES^^L");
  EXPECT_EQ(Mapper().MapVTQ(*all.At1<IVTQ>()).SQL, "SELECT * FROM POSTCODE");
  EXPECT_TRUE(Mapper().MapVTQ(*all.At1<IVTQ>()).Parameters.empty());
}

struct TRefusal {
  const char* Name;
  const char* Segment;
  const char* Message;
};

// Each segment of the table, mapped by Map, is refused with its message.
template <class I, size_t N, class F>
void ExpectRefusals(const TRefusal (&refusals)[N], F Map) {
  for (const TRefusal& r : refusals) {
    SCOPED_TRACE(r.Name);
    TQuery q(r.Segment);
    try {
      Map(*q.At1<I>());
      ADD_FAILURE() << "mapped";
    } catch (const EHL7QueryRefused& e) {
      EXPECT_EQ(e.Message(), r.Message);
    }
  }
}

TEST(HL7QueryMapper, AnythingUnlistedIsRefusedBeforeAStatementIsFormed) {
  const TRefusal refusals[] = {
      {"unknown operator", "VTQ|T||Q^^L|PROVIDERS^^L|SURNAME^EQ^A^AND~GIVEN^=1 OR 1^B",
       "The operator \"=1 OR 1\" is not supported"},
      {"SQL keyword as operator", "VTQ|T||Q^^L|PROVIDERS^^L|SURNAME^UNION^A",
       "The operator \"UNION\" is not supported"},
      {"empty operator", "VTQ|T||Q^^L|PROVIDERS^^L|SURNAME^^A",
       "The operator \"\" is not supported"},
      {"unlisted field", "VTQ|T||Q^^L|PROVIDERS^^L|PASSWORD^EQ^x",
       "The field \"PASSWORD\" cannot be queried in PROVIDERS"},
      {"field with SQL text", "VTQ|T||Q^^L|PROVIDERS^^L|SURNAME=1--^EQ^x",
       "The field \"SURNAME=1--\" cannot be queried in PROVIDERS"},
      {"another table's field", "VTQ|T||Q^^L|PROVIDERS^^L|Suburb^EQ^x",
       "The field \"Suburb\" cannot be queried in PROVIDERS"},
      {"unlisted table", "VTQ|T||Q^^L|RDB$USERS^^L|SURNAME^EQ^x",
       "The virtual table \"RDB$USERS\" is not available"},
      {"no table", "VTQ|T||Q^^L", "The virtual table \"\" is not available"},
      {"unknown conjunction", "VTQ|T||Q^^L|PROVIDERS^^L|SURNAME^EQ^A^XOR~GIVEN^EQ^B",
       "The conjunction \"XOR\" is not supported"},
  };
  ExpectRefusals<IVTQ>(refusals, [](IVTQ& query) { (void)Mapper().MapVTQ(query); });
}

TEST(HL7QueryMapper, AStoredProcedureRequestNamesAListedProcedure) {
  TQuery request("NTE|1");
  // The fixture is a whole message: its SPR follows the MSH.
  request.Message->SetHL7MessageString(
      test::ReadFileBytes((fs::path(KX_TEST_DATA_DIR) / "hl7" / "spq-z01.hl7").string()));
  const THL7ProcedureCall call = Mapper().MapSPR(*request.At1<ISPR>());
  EXPECT_EQ(call.Procedure, "GetLocation");
  ASSERT_EQ(call.Parameters.size(), 2u);
  EXPECT_EQ(call.Parameters[0].first, "Country");
  EXPECT_EQ(call.Parameters[0].second, std::vector<std::string>{"AUS"});
  EXPECT_EQ(call.Parameters[1].first, "Postal_Code");
  EXPECT_EQ(call.Parameters[1].second, std::vector<std::string>{"3121"});

  TQuery several("SPR|T||Get_Config_Section^^L|Codeset^A&B");
  EXPECT_EQ(Mapper().MapSPR(*several.At1<ISPR>()).Parameters[0].second,
            (std::vector<std::string>{"A", "B"}));

  const TRefusal refusals[] = {
      {"unlisted procedure", "SPR|T||DropTables^^L",
       "The stored procedure \"DropTables\" is not available"},
      {"statement as procedure", "SPR|T||GetLocation;DELETE^^L",
       "The stored procedure \"GetLocation;DELETE\" is not available"},
      {"no procedure", "SPR|T", "The stored procedure \"\" is not available"},
      {"unlisted parameter", "SPR|T||GetLocation^^L|Country^AUS~Where^1=1",
       "The parameter \"Where\" is not taken by GetLocation"},
  };
  ExpectRefusals<ISPR>(refusals, [](ISPR& request) { (void)Mapper().MapSPR(request); });
}

TEST(HL7QueryMapper, EmbeddedStatementsAreNeverTaken) {
  TQuery q("EQL|T9||Q^^L|SELECT * FROM HL7XPN");
  try {
    THL7QueryMapper::RefuseEQL(*q.At1<IEQL>());
    ADD_FAILURE() << "accepted";
  } catch (const EHL7QueryRefused& e) {
    EXPECT_EQ(e.Message(),
              "Embedded query language statements are not accepted (query tag \"T9\")");
  }
}

}  // namespace
}  // namespace kx
