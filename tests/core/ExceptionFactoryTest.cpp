#include "core/errors/ExceptionFactory.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "core/system/ModuleVersion.h"
#include "platform/StringList.h"

namespace kx::excfactory_test {

// Runs the action, which must raise an exception of exactly class E, and
// answers a copy of it.
template <class E, class F>
E CaptureExact(F action) {
  try {
    action();
  } catch (const E& e) {
    EXPECT_EQ(typeid(e), typeid(E)) << "raised " << e.ClassName();
    return e;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "raised " << ExceptionClassName(e) << ": " << ExceptionMessage(e);
    throw;
  }
  ADD_FAILURE() << "nothing raised";
  throw std::logic_error("nothing raised");
}

std::vector<std::string> RecordLines(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

// The value of the first line of that name; "<absent>" when there is none.
std::string RecordValue(const std::string& text, const std::string& name) {
  for (const auto& line : RecordLines(text))
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return "<absent>";
}

std::vector<std::string> RecordNames(const std::string& text) {
  std::vector<std::string> names;
  for (const auto& line : RecordLines(text)) names.push_back(line.substr(0, line.find('=')));
  return names;
}

class TSenderObject : public TObject {};

// The ERR segment of a reply as the HL7 layer presents it to the factory.
class TErrorCodes : public IHL7ErrorCodes {
 public:
  explicit TErrorCodes(std::vector<std::pair<std::string, std::string>> codes)
      : FCodes(std::move(codes)) {}
  int ErrorCodeCount() override { return static_cast<int>(FCodes.size()); }
  std::string ErrorCodeIdentifier(int index) override {
    return FCodes.at(static_cast<size_t>(index)).first;
  }
  std::string ErrorCodeText(int index) override {
    return FCodes.at(static_cast<size_t>(index)).second;
  }

 private:
  std::vector<std::pair<std::string, std::string>> FCodes;
};

TEST(ExceptionFactoryTest, RecordRoundTripKeepsClassMessageAndLocation) {
  struct TCase {
    const TExceptionClass* Class;
    const char* Message;
  };
  const TCase cases[] = {
      {ExceptionClassOf<EHL7Overloaded>(), "server busy"},
      {ExceptionClassOf<EHL7AccessException>(), "Access Denied"},
      {ExceptionClassOf<EHL7RoutingCommandFailed>(), "route failed: exit 3"},
      {ExceptionClassOf<EHL7PoolShutdownErorrConnectionInUse>(), "in use"},
      {ExceptionClassOf<EPGP_DKError>(), "bad key"},
  };
  TE_Factory& factory = ExceptionFactory();
  TSenderObject sender;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Class->ClassName());
    std::string text;
    try {
      factory.RaiseError(&sender, c.Class, c.Message);
    } catch (const EHL7Exception& e) {
      EXPECT_EQ(e.ClassName(), c.Class->ClassName());
      EXPECT_EQ(e.RaisedBy(), "TSenderObject");
      EXPECT_EQ(e.Location(), elApplicationServer);
      text = factory.ExceptionToText(e);
    }
    try {
      factory.RaiseFromText(text);
      ADD_FAILURE() << "nothing raised";
    } catch (const EHL7Exception& back) {
      EXPECT_EQ(back.ClassName(), c.Class->ClassName());
      EXPECT_TRUE(c.Class->IsInstance(back));
      EXPECT_EQ(back.Message(), std::string("Error in Application Server\r\n") + c.Message);
      EXPECT_EQ(back.Location(), elApplicationServer);
      EXPECT_EQ(back.RaisedBy(), "TSenderObject");
      EXPECT_EQ(back.Version(), factory.Version());
      EXPECT_EQ(back.InstanceID().size(), 36u);
    }
  }
}

TEST(ExceptionFactoryTest, RecordFieldsComeInTheirOrder) {
  EHL7ConfigError e("missing key");
  e.SetRaisedBy("TStore");
  e.SetErrorCode(42);
  e.SetNativeClassName("EOriginal");
  const std::string text = ExceptionFactory().ExceptionToText(e);
  EXPECT_EQ(RecordNames(text),
            (std::vector<std::string>{"MESSAGE", "LOCATION", "VERSION", "RAISEDBY", "ERRORCODE",
                                      "DELPHICLASSNAME", "CLASSNAME", "INSTANCEID"}));
  const auto lines = RecordLines(text);
  EXPECT_EQ(lines[0], "MESSAGE=missing key");
  EXPECT_EQ(lines[1], "LOCATION=1");
  EXPECT_EQ(lines[3], "RAISEDBY=TStore");
  EXPECT_EQ(lines[4], "ERRORCODE=42");
  EXPECT_EQ(lines[5], "DELPHICLASSNAME=EOriginal");
  EXPECT_EQ(lines[6], "CLASSNAME=EHL7ConfigError");
  // Every record gets an instance id of its own.
  EXPECT_NE(RecordLines(ExceptionFactory().ExceptionToText(e))[7], lines[7]);
}

TEST(ExceptionFactoryTest, PlatformExceptionTravelsAsEDelphiError) {
  const std::string text = ExceptionFactory().ExceptionToText(EDivByZero("Division by zero"));
  const auto lines = RecordLines(text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "RAISEDBY=UNKNOWN"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ERRORCODE=-1"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "DELPHICLASSNAME=EDivByZero"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "CLASSNAME=EDelphiError"), lines.end());
  const auto back = CaptureExact<EDelphiError>([&] { ExceptionFactory().RaiseFromText(text); });
  EXPECT_EQ(back.Message(), "Error in Application Server\r\nDivision by zero");
  EXPECT_EQ(back.NativeClassName(), "EDivByZero");
  EXPECT_EQ(back.ErrorCode(), -1);
}

TEST(ExceptionFactoryTest, ClassNamesResolveThroughTheMap) {
  auto overloaded = CaptureExact<EHL7Overloaded>(
      [] { ExceptionFactory().RaiseFromText("MESSAGE=busy\r\nCLASSNAME=EHL7Overloaded\r\n"); });
  EXPECT_EQ(overloaded.ErrorCode(), -1);
  // A class of the tree that is not in the map, and a name of no class at all.
  CaptureExact<EHL7Exception>([] {
    ExceptionFactory().RaiseFromText(
        "MESSAGE=x\r\nCLASSNAME=EHL7ParserTooFewSegmentsException\r\n");
  });
  CaptureExact<EHL7Exception>(
      [] { ExceptionFactory().RaiseFromText("MESSAGE=x\r\nCLASSNAME=ENoSuchClass\r\n"); });
  // Names compare without regard to case.
  CaptureExact<EHL7Overloaded>(
      [] { ExceptionFactory().RaiseFromText("CLASSNAME=ehl7overloaded\r\n"); });
}

TEST(ExceptionFactoryTest, ReceivedLocationAndItsRewriting) {
  const auto received = CaptureExact<EHL7Exception>(
      [] { ExceptionFactory().RaiseFromText("MESSAGE=deadlock\r\nLOCATION=0\r\n"); });
  EXPECT_EQ(received.Location(), elDatabaseLayer);
  EXPECT_EQ(received.Message(), "Error in Database Layer\r\ndeadlock");
  // Written again it is no database error of this program.
  const std::string again = ExceptionFactory().ExceptionToText(received);
  EXPECT_EQ(RecordValue(again, "LOCATION"), "1");
  EXPECT_EQ(RecordValue(again, "MESSAGE"), "Error in Database Layer");
  EXPECT_EQ(
      RecordValue(ExceptionFactory().ExceptionToText(EDatabaseError("lock conflict")), "LOCATION"),
      "0");

  const std::pair<const char*, uint8_t> locations[] = {{"LOCATION=2", elClientApplication},
                                                       {"LOCATION=1", elApplicationServer},
                                                       {"LOCATION=7", elUnknown},
                                                       {"LOCATION=abc", elApplicationServer},
                                                       {"", elApplicationServer}};
  for (const auto& [line, location] : locations) {
    const auto e = CaptureExact<EHL7Exception>(
        [&] { ExceptionFactory().RaiseFromText(std::string("MESSAGE=m\r\n") + line + "\r\n"); });
    EXPECT_EQ(e.Location(), location) << line;
  }
}

TEST(ExceptionFactoryTest, RecordWithoutMessageCarriesTheWholeText) {
  const std::string text = "CLASSNAME=EHL7Overloaded\r\nERRORCODE=17\r\n";
  const auto e = CaptureExact<EHL7Overloaded>([&] { ExceptionFactory().RaiseFromText(text); });
  EXPECT_EQ(e.Message(), "Error in Application Server\r\n" + text);
  EXPECT_EQ(e.ErrorCode(), 17);
}

TEST(ExceptionFactoryTest, EmptyValuesAreLeftOut) {
  EHL7Exception e("no raiser");
  const auto names = RecordNames(ExceptionFactory().ExceptionToText(e));
  EXPECT_EQ(std::find(names.begin(), names.end(), "RAISEDBY"), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "DELPHICLASSNAME"), names.end());
}

// A message of several lines comes back whole, and none of its lines can pose
// as another field of the record.
TEST(ExceptionFactoryTest, MultiLineMessageStaysOneValue) {
  const std::string message = "segment rejected:\r\nCLASSNAME=EHL7AccessException\nLOCATION=0\rend";
  const std::string text = ExceptionFactory().ExceptionToText(EHL7ValidationError(message));
  EXPECT_EQ(RecordLines(text)[0], "MESSAGE=segment rejected:");
  const auto back =
      CaptureExact<EHL7ValidationError>([&] { ExceptionFactory().RaiseFromText(text); });
  EXPECT_EQ(back.Message(), "Error in Application Server\r\n" + message);
  EXPECT_EQ(back.Location(), elApplicationServer);

  // Field values other than the message are kept on one line.
  EHL7Exception raiser("x");
  raiser.SetRaisedBy("TA\r\nCLASSNAME=EHL7AccessException");
  const auto names = RecordNames(ExceptionFactory().ExceptionToText(raiser));
  EXPECT_EQ(std::count(names.begin(), names.end(), "CLASSNAME"), 1);
}

TEST(ExceptionFactoryTest, CreateErrorWrapsPlatformExceptions) {
  TSenderObject sender;
  auto e = ExceptionFactory().CreateError(&sender, ExceptionClassOf<EDivByZero>(), "");
  EXPECT_EQ(typeid(*e), typeid(EDelphiError));
  EXPECT_EQ(e->Message(), "Unknown Error (Type: EDivByZero)");
  EXPECT_EQ(e->NativeClassName(), "EDivByZero");
  EXPECT_EQ(e->RaisedBy(), "TSenderObject");
  EXPECT_EQ(e->Location(), elApplicationServer);

  auto db = ExceptionFactory().CreateError(nullptr, ExceptionClassOf<EDatabaseError>(), "deadlock");
  EXPECT_EQ(typeid(*db), typeid(EDelphiError));
  EXPECT_EQ(db->Message(), "deadlock");
  EXPECT_EQ(db->Location(), elDatabaseLayer);
  EXPECT_EQ(db->RaisedBy(), "Unknown");

  const auto formatted = CaptureExact<EHL7ConfigError>([&] {
    ExceptionFactory().RaiseErrorFmt(&sender, ExceptionClassOf<EHL7ConfigError>(),
                                     "key %s missing in %d files", {"PORT", 2});
  });
  EXPECT_EQ(formatted.Message(), "key PORT missing in 2 files");
  EXPECT_EQ(formatted.RaisedBy(), "TSenderObject");

  auto hl7 = ExceptionFactory().CreateError(nullptr, ExceptionClassOf<EHL7ConfigError>(), "");
  EXPECT_EQ(typeid(*hl7), typeid(EHL7ConfigError));
  EXPECT_EQ(hl7->Message(), "");
}

TEST(ExceptionFactoryTest, ReRaiseCarriesClassMessageAndRaiserChain) {
  TSenderObject sender;
  EHL7RoutingServerIsInactive original("server down");
  original.SetRaisedBy("TRouter");
  original.SetErrorCode(5);
  const auto again = CaptureExact<EHL7RoutingServerIsInactive>(
      [&] { ExceptionFactory().ReRaiseFrom(&sender, original); });
  EXPECT_EQ(again.Message(), "server down");
  EXPECT_EQ(again.RaisedBy(), "TRouter, TSenderObject");
  EXPECT_EQ(again.ErrorCode(), 0);
  EXPECT_EQ(again.Location(), elApplicationServer);

  const auto wrapped = CaptureExact<EDelphiError>(
      [&] { ExceptionFactory().ReRaiseFrom(&sender, EConvertError("not a number")); });
  EXPECT_EQ(wrapped.Message(), "not a number");
  // A class of the tree that the map does not know comes out as EHL7Exception.
  CaptureExact<EHL7Exception>(
      [] { ExceptionFactory().RaiseAsMapped(EHL7ParserNoMSHFHSException("no MSH")); });
}

TEST(ExceptionFactoryTest, ERRSegmentsBecomeResponseExceptions) {
  auto mapped = std::make_shared<TErrorCodes>(std::vector<std::pair<std::string, std::string>>{
      {"EHL7Overloaded", "server overloaded"}, {"207", "application internal error"}});
  const auto response = CaptureExact<EHL7ResponseException>(
      [&] { ExceptionFactory().RaiseHL7Response(nullptr, mapped); });
  EXPECT_EQ(response.Message(), "server overloaded");
  EXPECT_EQ(response.ErrorCode(), 0);
  ASSERT_NE(response.InnerException(), nullptr);
  EXPECT_EQ(typeid(*response.InnerException()), typeid(EHL7Overloaded));
  EXPECT_EQ(response.InnerException()->Message(), "server overloaded");
  EXPECT_EQ(response.Errors(), (std::vector<std::pair<std::string, int32_t>>{
                                   {"server overloaded", 0}, {"application internal error", 207}}));

  auto numbered = std::make_shared<TErrorCodes>(
      std::vector<std::pair<std::string, std::string>>{{"207", "boom"}});
  const auto coded = CaptureExact<EHL7ResponseException>(
      [&] { ExceptionFactory().RaiseHL7Response(nullptr, numbered); });
  EXPECT_EQ(coded.ErrorCode(), 207);
  EXPECT_EQ(coded.InnerException(), nullptr);
  EXPECT_EQ(ExceptionFactory().CreateFromERR(numbered), nullptr);

  auto none = std::make_shared<TErrorCodes>(std::vector<std::pair<std::string, std::string>>{});
  const auto unknown = CaptureExact<EHL7ResponseException>(
      [&] { ExceptionFactory().RaiseHL7Response(nullptr, none); });
  EXPECT_EQ(unknown.Message(), "Unknown HL7 Error");
  EXPECT_TRUE(unknown.Errors().empty());

  EXPECT_THROW(ExceptionFactory().RaiseHL7Response(nullptr, nullptr), EAssertionFailed);
}

class EKestrinTestError : public EHL7Exception {
  using EHL7Exception::EHL7Exception;
};

TEST(ExceptionFactoryTest, UnitsAddAndRemoveClasses) {
  TE_Factory& factory = ExceptionFactory();
  const std::string text = "MESSAGE=m\r\nCLASSNAME=EKestrinTestError\r\n";
  CaptureExact<EHL7Exception>([&] { factory.RaiseFromText(text); });
  factory.RegisterExceptionClasses({ExceptionClassOf<EKestrinTestError>()});
  CaptureExact<EKestrinTestError>([&] { factory.RaiseFromText(text); });
  factory.UnregisterExceptionClasses({ExceptionClassOf<EKestrinTestError>()});
  CaptureExact<EHL7Exception>([&] { factory.RaiseFromText(text); });
  EXPECT_THROW(factory.UnregisterExceptionClasses({ExceptionClassOf<EKestrinTestError>()}),
               EClassMapException);
}

TEST(ExceptionFactoryTest, RecordsFromParts) {
  const std::string text = ExceptionFactory().ErrorToText("EHL7Overloaded", "busy",
                                                          elClientApplication, "TClient", "12");
  EXPECT_EQ(RecordNames(text),
            (std::vector<std::string>{"MESSAGE", "LOCATION", "RAISEDBY", "ERRORCODE", "CLASSNAME",
                                      "VERSION", "INSTANCEID"}));
  const auto lines = RecordLines(text);
  EXPECT_EQ(lines[1], "LOCATION=2");
  const auto back = CaptureExact<EHL7Overloaded>([&] { ExceptionFactory().RaiseFromText(text); });
  EXPECT_EQ(back.Location(), elClientApplication);
  EXPECT_EQ(back.ErrorCode(), 12);
  EXPECT_EQ(back.RaisedBy(), "TClient");
  EXPECT_EQ(back.Message(), "Error in Client Application\r\nbusy");

  const std::string fromClass = ExceptionFactory().ErrorClassToText(
      ExceptionClassOf<EHL7SocketError>(), "reset", elDatabaseLayer, "", "");
  const auto classLines = RecordLines(fromClass);
  EXPECT_EQ(classLines[1], "LOCATION=0");
  EXPECT_EQ(RecordNames(fromClass)[2], "CLASSNAME");
  EXPECT_EQ(classLines[2], "CLASSNAME=EHL7SocketError");
}

TEST(ExceptionFactoryTest, VersionNamesTheProgramAndItsBuild) {
  const std::string& version = ExceptionFactory().Version();
  EXPECT_EQ(version.rfind("kx_core_tests : ", 0), 0u) << version;
  EXPECT_EQ(version, "kx_core_tests : " + TModuleVersion::CreateForProgram().GetVersionText());
}

TEST(ExceptionFactoryTest, EPGPErrorCarriesItsNumbers) {
  EPGP_DKError e("bad passphrase", 11, 22, 33);
  EXPECT_EQ(e.ErrorCode(), 11);
  EXPECT_EQ(e.Value2(), 22);
  EXPECT_EQ(e.Value3(), 33);
  EXPECT_EQ(e.Location(), elApplicationServer);
  EXPECT_EQ(e.ClassName(), "EPGP_DKError");
}

TEST(ExceptionFactoryTest, SmallTables) {
  EXPECT_EQ(LocationName(elClientApplication), "Client Application");
  EXPECT_EQ(LocationName(elApplicationServer), "Application Server");
  EXPECT_EQ(LocationName(elDatabaseLayer), "Database Layer");
  EXPECT_EQ(LocationName(9), "Unknown");
  EXPECT_EQ(SeverityText(0), "Normal");
  EXPECT_EQ(SeverityText(0x80 | 3), "Critical");
  EXPECT_EQ(SeverityText(4), "System");
  EXPECT_EQ(SeverityText(5), "Other");
  EXPECT_EQ(FrameworkTypeText(0x82), "Server");
  EXPECT_EQ(FrameworkTypeText(4), "Simple");
  EXPECT_THROW(
      {
        try {
          FrameworkTypeText(5);
        } catch (const Exception& e) {
          EXPECT_EQ(e.Message(), "Unknown Framework Type");
          throw;
        }
      },
      Exception);
  EXPECT_EQ(EncryptionContentTypes[0], "application/hl7");
  EXPECT_EQ(EncryptionContentTypes[2], "");
  EXPECT_EQ(EncryptionContentTypes[6], "application/pki-encrypted");
}

// A storage of sections and keys with protected items, as the configuration
// store presents itself to the export.
class TIniSource : public IkxIniSource {
 public:
  bool IsKeyProtected(const std::string& section, const std::string& key) override {
    return section == "DATABASE" && key == "password";
  }
  bool IsSectionProtected(const std::string& section) override { return section == "SECRETS"; }
  void ReadSections(TStringList& names) override {
    names.Add("GENERAL");
    names.Add("SECRETS");
    names.Add("DATABASE");
  }
  void ReadSectionValues(const std::string& section, TStringList& lines) override {
    if (section == "GENERAL") lines.Add("LOGLEVEL=3");
    if (section == "SECRETS") lines.Add("seed=abc");
    if (section == "DATABASE") {
      lines.Add("server=localhost");
      lines.Add("password=hunter2");
    }
  }
};

TEST(ExceptionFactoryTest, StorageAsIni) {
  TIniSource source;
  TStringList lines;
  lines.Add("; export");
  WriteStorageAsIni(lines, source, false);
  EXPECT_EQ(lines.Text(),
            "; export\r\n[GENERAL]\r\nLOGLEVEL=3\r\n\r\n[DATABASE]\r\nserver=localhost\r\n\r\n");
  TStringList all;
  WriteStorageAsIni(all, source, true);
  EXPECT_EQ(all.Text(),
            "[GENERAL]\r\nLOGLEVEL=3\r\n\r\n[SECRETS]\r\nseed=abc\r\n\r\n[DATABASE]\r\nserver="
            "localhost\r\n"
            "password=hunter2\r\n\r\n");
}

}  // namespace kx::excfactory_test
