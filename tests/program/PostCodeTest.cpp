// The postcode client against a server on 127.0.0.1: the SPQ^Z01 request it
// sends, the answers it reads from the RDT row, and empty answers with one
// log entry per call when the server cannot be reached.
#include <gtest/gtest.h>

#include <mutex>

#include "HL7FieldReader.h"
#include "ProgramFixture.h"
#include "connection/HL7HttpRequestExecutor.h"
#include "hl7/HL7Decoder.h"
#include "program/PostCode.h"
#include "transport/HTTPServer.h"

namespace kx::test {
namespace {

// The server side of the call: answers every request with the RDT row it is
// given and keeps the requests.
class TPostCodeServer {
 public:
  TPostCodeServer() {
    FServer.SetBindings("127.0.0.1");
    FServer.SetOnCommandGet([this](TtslTCPServerSession&, TtslHTTPRequestInfo& request,
                                   TtslHTTPResponseInfo& response) {
      std::lock_guard guard(FLock);
      FRequests.push_back(request.ContentString());
      FContentTypes.push_back(request.ContentType);
      response.ContentText = "MSH|^~\\&|||||||TBR^R08\rMSA|AA\rRDT|" + FRow + "\r";
    });
    FServer.SetActive(true);
  }
  std::string Url() const {
    return "http://127.0.0.1:" + std::to_string(FServer.ListeningPort()) + "/hl7/";
  }
  void SetRow(const std::string& row) {
    std::lock_guard guard(FLock);
    FRow = row;
  }
  std::string LastRequest() {
    std::lock_guard guard(FLock);
    return FRequests.empty() ? std::string() : FRequests.back();
  }
  std::string LastContentType() {
    std::lock_guard guard(FLock);
    return FContentTypes.empty() ? std::string() : FContentTypes.back();
  }

 private:
  std::mutex FLock;
  std::string FRow;
  std::vector<std::string> FRequests;
  std::vector<std::string> FContentTypes;
  TtslSyncHTTPServer FServer;
};

class TPostCodeTest : public TProgramFixture {
 protected:
  void SetUp() override {
    TProgramFixture::SetUp();
    StartFramework();
    FPostCode = TkxInterfacedObject::Create<TkxPostCode>(
        TkxInterfacedObject::Create<THL7HttpRequestExecutor>(FServer.Url()));
  }
  TPostCodeServer FServer;
  std::shared_ptr<TkxPostCode> FPostCode;
};

TEST_F(TPostCodeTest, TheRequestIsAStoredProcedureQueryWithNamedParameters) {
  FServer.SetRow("Melbourne|VIC");
  std::string city, state;
  EXPECT_TRUE(FPostCode->GetCityStateForPostcode("AUS", "3000", city, state));
  EXPECT_EQ(city, "Melbourne");
  EXPECT_EQ(state, "VIC");
  const std::string request = FServer.LastRequest();
  EXPECT_EQ(FServer.LastContentType(), "x-application/hl7-v2+er7");
  EXPECT_EQ(Field(request, "MSH", 8, 0, 1), "SPQ");
  EXPECT_EQ(Field(request, "MSH", 8, 0, 2), "Z01");
  EXPECT_EQ(Field(request, "SPR", 1, 0, 0), "IPOSTCODE");
  EXPECT_EQ(Field(request, "SPR", 3, 0, 1), "GetCityStateForPostcode");
  EXPECT_EQ(Field(request, "SPR", 3, 0, 3), "L");
  // Parameters in the order of the call: the postcode first, then the country.
  EXPECT_EQ(Field(request, "SPR", 4, 1, 1), "PostalCode");
  EXPECT_EQ(Field(request, "SPR", 4, 1, 2), "3000");
  EXPECT_EQ(Field(request, "SPR", 4, 2, 1), "Country");
  EXPECT_EQ(Field(request, "SPR", 4, 2, 2), "AUS");
}

TEST_F(TPostCodeTest, EachOperationReadsItsColumns) {
  TStringList first, second;
  std::string state;

  FServer.SetRow("VIC|Melbourne\\X0D0A\\Southbank");
  EXPECT_TRUE(FPostCode->GetLocation("AUS", "3000", state, first));
  EXPECT_EQ(state, "VIC");
  EXPECT_EQ(first.Text(), "Melbourne\r\nSouthbank\r\n");
  EXPECT_EQ(Field(FServer.LastRequest(), "SPR", 4, 3, 1), "TheState");
  EXPECT_EQ(Field(FServer.LastRequest(), "SPR", 4, 3, 2), "") << "the state sent is always empty";

  FServer.SetRow("|");  // a postcode the server does not know
  first.Add("stale");
  EXPECT_FALSE(FPostCode->GetLocation("AUS", "0000", state, first));
  EXPECT_EQ(state, "");
  EXPECT_EQ(first.Count(), 0);

  FServer.SetRow("3000\\X0D0A\\3001|");  // postcodes, but no state
  EXPECT_FALSE(FPostCode->GetPostcodesforCity("AUS", "Melbourne", first, second));
  EXPECT_EQ(first.Count(), 2);
  FServer.SetRow("3000|VIC");
  EXPECT_TRUE(FPostCode->GetPostcodesforCity("AUS", "Melbourne", first, second));
  EXPECT_EQ(second.Text(), "VIC\r\n");

  std::string city;
  FServer.SetRow("Melbourne|");  // the city is known, the state is not
  EXPECT_FALSE(FPostCode->GetCityStateForPostcode("AUS", "3000", city, state));
  EXPECT_EQ(city, "Melbourne");

  FServer.SetRow("3000");
  EXPECT_EQ(FPostCode->GetPostCode("AUS", "VIC", "Melbourne"), "3000");
  EXPECT_EQ(Field(FServer.LastRequest(), "SPR", 4, 2, 1), "TheState");

  FServer.SetRow("Melton\\X0D0A\\Melbourne");
  FPostCode->GetMatchingCities("AUS", "VIC", "Mel", first);
  EXPECT_EQ(first.Text(), "Melton\r\nMelbourne\r\n");
  EXPECT_EQ(Field(FServer.LastRequest(), "SPR", 4, 3, 1), "CityFilter");
}

TEST_F(TPostCodeTest, AnUnreachableServerGivesEmptyAnswersAndOneLogEntryPerCall) {
  auto unreachable = TkxInterfacedObject::Create<TkxPostCode>(
      TkxInterfacedObject::Create<THL7HttpRequestExecutor>("http://127.0.0.1:1/hl7/"));
  // Without any executor the registrar has nothing to give either.
  auto unconfigured = TkxInterfacedObject::Create<TkxPostCode>();
  for (auto& postCode : {unreachable, unconfigured}) {
    TRecordingLog::Clear();
    TStringList first, second;
    first.Add("stale");
    std::string city = "stale", state = "stale";
    EXPECT_EQ(postCode->GetPostCode("AUS", "VIC", "Melbourne"), "");
    EXPECT_FALSE(postCode->GetLocation("AUS", "3000", state, first));
    EXPECT_FALSE(postCode->GetPostcodesforCity("AUS", "Melbourne", first, second));
    EXPECT_FALSE(postCode->GetCityStateForPostcode("AUS", "3000", city, state));
    postCode->GetMatchingCities("AUS", "VIC", "Mel", first);
    EXPECT_EQ(first.Count(), 0);
    EXPECT_EQ(city, "");
    EXPECT_EQ(state, "");
    std::vector<std::string> where;
    for (const TLogEntry& e : LogEntries("SendExceptionText"))
      where.push_back(e.Text.substr(0, e.Text.find('|')));
    EXPECT_EQ(where, (std::vector<std::string>{"TkxPostCode.GetPostCode", "TkxPostCode.GetLocation",
                                               "TkxPostCode.GetPostcodesforCity",
                                               "TkxPostCode.GetCityStateForPostcode",
                                               "TkxPostCode.GetMatchingCities"}));
  }
}

}  // namespace
}  // namespace kx::test
