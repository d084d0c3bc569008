#include "core/errors/ErrorBase.h"

#include <gtest/gtest.h>

#include "ConcurrencyTestSupport.h"

namespace kx {
namespace {

using testing::TScopedRecorder;

struct TErrorStateCase {
  std::vector<uint8_t> Kinds;
  int32_t State;
};

class ServerErrorState : public ::testing::TestWithParam<TErrorStateCase> {};

TEST_P(ServerErrorState, SummarisesWarningsAndErrors) {
  TScopedRecorder recorder;
  auto handler = TInterfacedComponent::Create<TServerError>();
  for (uint8_t kind : GetParam().Kinds) handler->AddError("m", kind);
  EXPECT_EQ(handler->ErrorState(), GetParam().State);
  EXPECT_EQ(handler->ErrorFree(), GetParam().State == 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ServerErrorState,
                         ::testing::Values(TErrorStateCase{{}, 1}, TErrorStateCase{{ekNormal}, 1},
                                           TErrorStateCase{{ekWarning}, 1},
                                           TErrorStateCase{{ekValidation, ekValidation}, 0},
                                           TErrorStateCase{{ekWarning, ekValidation}, 2},
                                           TErrorStateCase{{ekWarning, 5}, 2},
                                           TErrorStateCase{{0x82}, 0},  // top bit ignored
                                           TErrorStateCase{{6}, 1}));

TEST(ServerError, AddErrorRecordsTheSectionMessageAndKindAndLogsIt) {
  TScopedRecorder recorder;
  auto handler = TInterfacedComponent::Create<TServerError>();
  handler->SetHL7Section("PID");
  handler->AddError("bad date", ekValidation);
  ASSERT_EQ(handler->Messages().Count(), 1);
  EXPECT_EQ(handler->Messages()[0], "PID: bad date (Validation)");
  auto logged = recorder->EntriesOf("Log");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].Level, 2);
  EXPECT_EQ(logged[0].Message, "ErrorMsg: PID");
  EXPECT_EQ(logged[0].Details, "bad date (Validation)");
}

TEST(ServerError, EmptiesItselfOnBeginTransactionOfItsSignalServer) {
  TScopedRecorder recorder;
  TkxServerError base;
  base.SetHL7Section("OBX");
  auto server = TkxInterfacedObject::Create<TSignalServer>();
  base.SetSignalServer(server);
  IdbErrorHandlerPtr handler = base.ErrorHandler();
  handler->AddError("w", ekWarning);
  handler->AddError("e", ekCritical);
  EXPECT_EQ(handler->ErrorState(), 2);
  server->TriggerEvent("begintransaction", nullptr);  // the key compares exactly
  EXPECT_EQ(handler->Messages().Count(), 2);
  server->TriggerEvent("BEGINTRANSACTION", nullptr);
  EXPECT_EQ(handler->Messages().Count(), 0);
  EXPECT_EQ(handler->ErrorState(), 1);
  EXPECT_EQ(base.HL7Section(), "OBX") << "the section stays";
}

TEST(NullErrorHandler, IsOneObjectThatOnlyLogs) {
  TScopedRecorder recorder;
  IdbErrorHandlerPtr handler = GetNullErrorHandler();
  EXPECT_EQ(handler, GetNullErrorHandler());
  handler->SetHL7Section("PID");
  handler->AddError("lost", ekCritical);
  EXPECT_EQ(handler->ErrorState(), 1);
  EXPECT_EQ(handler->Messages().Count(), 0);
  EXPECT_EQ(handler->GetHL7Section(), "");
  auto logged = recorder->EntriesOf("Log");
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].Message, "Null Error handler Message is:");
  EXPECT_EQ(logged[0].Details, "lost");
  std::weak_ptr<IdbErrorHandler> old = handler;
  handler.reset();
  DropNullErrorHandler();
  EXPECT_TRUE(old.expired());
}

TEST(ErrorBase, WithoutAHandlerTheAccessorFails) {
  TkxErrorBase base;
  EXPECT_THROW(base.ErrorHandler(), EAssertionFailed);
}

}  // namespace
}  // namespace kx
