// The secure-message state managers ("SMD_IN", "SMD_OUT") and the
// endpoint-location manager ("ELS") on a real embedded database: what they
// wrote is read back by isql-fb once the pool is closed; racing connections
// run on real threads.
#include <gtest/gtest.h>

#include "MessageStoreFixture.h"
#include "core/text/DateTimeUtils.h"
#include "db/UIBSQLQuery.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/SecretProtection.h"
#include "server/HL7ELSManager.h"
#include "server/HL7SMDManager.h"
#include "support/Wait.h"

namespace kx::test {
namespace {

class TSecureMessageTest : public TMessageStoreTest {
 protected:
  TSMDSealedMessage Sealed(const std::string& invocation, int32_t uri) {
    TSMDSealedMessage m;
    m.InvocationId = invocation;
    m.ReceiverOrganisationKey = uri;
    m.SenderOrganisationKey = uri;
    m.ServiceCategoryKey = uri;
    m.ServiceInterfaceKey = uri;
    m.CreationTime = Now();
    m.MessageXML = "<sealed id=\"" + invocation + "\"/>";
    return m;
  }
  std::string Value(const std::string& sql) { return IsqlValueOf(FDatabase, sql); }
};

TEST_F(TSecureMessageTest, EachQueueWritesItsOwnTablesAndBothShareTheURIs) {
  Lend();
  auto in = Manager<ISMDDataQuery>("smd_in");
  auto out = Manager<ISMDDataQuery>("SMD_OUT");
  ASSERT_TRUE(in && out);
  EXPECT_EQ(in->Version(), 7);
  const int32_t uri = in->SaveURI("http://ns.example/org/1");
  EXPECT_EQ(out->SaveURI("http://ns.example/org/1"), uri);
  EXPECT_EQ(out->RetrieveURI("http://ns.example/org/1"), uri);
  EXPECT_EQ(out->RetrieveURI("http://ns.example/org/2"), -1);
  const int32_t inKey = in->QueueDeliver(Sealed("urn:uuid:in-1", uri));
  const int32_t outKey = out->QueueDeliver(Sealed("urn:uuid:out-1", uri));
  EXPECT_EQ(in->QueueGetInvocationKey("urn:uuid:in-1"), inKey);
  EXPECT_EQ(in->QueueGetInvocationKey("urn:uuid:out-1"), -1);
  EXPECT_EQ(out->QueueGetInvocationKey("urn:uuid:out-1"), outKey);
  out->MarkSealedMessageSent("urn:uuid:out-1");
  EXPECT_EQ(out->SealedMessageState("urn:uuid:out-1"), TSMDState::Sent);
  EXPECT_EQ(in->SealedMessageState("urn:uuid:in-1"), TSMDState::Queued);
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT INVOCATIONID FROM SMDI_SEALED_MESSAGE"), "urn:uuid:in-1");
  EXPECT_EQ(Value("SELECT INVOCATIONID FROM SMDO_SEALED_MESSAGE"), "urn:uuid:out-1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMD_URI"), "1");
  EXPECT_EQ(Value("SELECT STATUS FROM SMDO_SEALED_MESSAGE WHERE DELIVERY_TIME IS NOT NULL"), "1");
}

TEST_F(TSecureMessageTest, NullRulesOfQueuedMessagesAndResponses) {
  Lend();
  auto out = Manager<ISMDDataQuery>("SMD_OUT");
  const int32_t uri = out->SaveURI("http://ns.example/x");
  TSMDSealedMessage bare = Sealed("urn:uuid:bare", uri);
  out->QueueDeliver(bare);
  TSMDSealedMessage full = Sealed("urn:uuid:full", uri);
  full.ExpiryTime = Now() + 1;
  full.PayloadClear = "0123456789";
  full.Digest = "digest";
  full.RequestingIdentityKey = uri;
  full.EncryptedPayloadSize = 42;
  out->QueueDeliver(full);
  TSMDTransportResponse response;
  response.InvocationId = "urn:uuid:full";
  response.ResponseId = "urn:uuid:r1";
  response.TransportResponseTime = Now();
  response.ServiceCategoryKey = response.SourceOrganisationKey = uri;
  response.SenderOrganisationKey = response.ReceiverOrganisationKey = uri;
  response.TransportResponseXML = "<response/>";
  response.ServiceEndpointKey = uri;  // without a provider both stay null
  const int32_t responseKey = out->QueueTransportResponse(response);
  EXPECT_EQ(out->QueueGetTransportResponseIdKey("urn:uuid:r1", "urn:uuid:full"), responseKey);
  EXPECT_EQ(out->QueueGetTransportResponseIdKey("urn:uuid:r1", "urn:uuid:bare"), -1);
  out->MarkTransportResponseCompleted("urn:uuid:full", "urn:uuid:r1",
                                      EncodeDateTime(2026, 1, 2, 3, 4, 5, 0));
  out->MarkTransportResponseCompleted("urn:uuid:full", "urn:uuid:r1",
                                      EncodeDateTime(2027, 1, 2, 3, 4, 5, 0));
  Commit();
  Release();
  EXPECT_EQ(Trimmed(Value("SELECT COALESCE(EXPIRYTIME, 'N') || '/' || "
                          "COALESCE(PAYLOAD_SIZE, 'N') || '/' || "
                          "IIF(PAYLOAD_CLEAR IS NULL, 'N', 'Y') || '/' || "
                          "COALESCE(REQUESTING_IDENTITY, 'N') || '/' || "
                          "COALESCE(ENCRYPTED_PAYLOAD_SIZE, 'N') FROM SMDO_SEALED_MESSAGE "
                          "WHERE INVOCATIONID = 'urn:uuid:bare'")),
            "N/N/N/N/N");
  EXPECT_EQ(Value("SELECT PAYLOAD_SIZE || '/' || ENCRYPTED_PAYLOAD_SIZE FROM SMDO_SEALED_MESSAGE "
                  "WHERE INVOCATIONID = 'urn:uuid:full'"),
            "10/42");
  EXPECT_EQ(Value("SELECT IIF(SERVICE_PROVIDER IS NULL AND SERVICE_ENDPOINT IS NULL, 'both null', "
                  "'set') FROM SMDO_TRANSPORT_RESPONSE"),
            "both null");
  EXPECT_EQ(Value("SELECT EXTRACT(YEAR FROM COMPLETED_TIME) FROM SMDO_TRANSPORT_RESPONSE"), "2026");
}

// A decrypted payload never rests in clear: the column holds the sealed form,
// which only the installation key opens, and the first payload stays.
TEST_F(TSecureMessageTest, ClearPayloadsAreSealedWithTheInstallationKey) {
  const std::string payload =
      "MSH|^~\\&|LAB|NORTH|GP|SOUTH|20260101||ORU^R01|C1|P|2.3.1\r"
      "PID|1||999-SECRET-PATIENT";
  Lend();
  auto in = Manager<ISMDDataQuery>("SMD_IN");
  const int32_t uri = in->SaveURI("http://ns.example/y");
  in->QueueDeliver(Sealed("urn:uuid:p1", uri));
  in->StoreClearPayloadForSealedMessage("urn:uuid:p1", payload);
  in->StoreClearPayloadForSealedMessage("urn:uuid:p1", "a later payload");
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT PAYLOAD_SIZE FROM SMDI_SEALED_MESSAGE"), std::to_string(payload.size()));
  const std::string stored = Value(
      "SELECT CAST(PAYLOAD_CLEAR AS VARCHAR(8000) CHARACTER SET OCTETS) FROM "
      "SMDI_SEALED_MESSAGE");
  EXPECT_EQ(stored.find("SECRET"), std::string::npos);
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMDI_SEALED_MESSAGE WHERE PAYLOAD_CLEAR CONTAINING "
                  "'999-SECRET'"),
            "0");
  // isql prints octets as hexadecimal: turn them back into bytes.
  std::string bytes;
  for (size_t i = 0; i + 1 < stored.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(stored.substr(i, 2), nullptr, 16)));
  const std::string folder = GetFramework()->MainDirectory();
  EXPECT_EQ(OpenSealedPayload(bytes, folder, TSMDQueueType::In, "urn:uuid:p1"), payload);
  // bound to its place: another invocation's context does not open it
  EXPECT_THROW(OpenSealedPayload(bytes, folder, TSMDQueueType::In, "urn:uuid:p2"),
               ESecretProtection);
}

TEST_F(TSecureMessageTest, PurgeRemovesExpiredTransactionsOfTheChosenStatesOnly) {
  Lend();
  auto out = Manager<ISMDDataQuery>("SMD_OUT");
  const int32_t uri = out->SaveURI("http://ns.example/purge");
  const int32_t other = out->SaveURI("http://ns.example/other-interface");
  const TDateTime past = Now() - 2;
  struct TRow {
    const char* Invocation;
    TSMDState State;
    bool Expires;
    int32_t Interface;
  };
  const std::vector<TRow> rows = {{"failed", TSMDState::Failed, true, uri},
                                  {"expired", TSMDState::Expired, true, uri},
                                  {"sent", TSMDState::Sent, true, uri},
                                  {"no-expiry", TSMDState::Failed, false, uri},
                                  {"elsewhere", TSMDState::Failed, true, other}};
  for (const TRow& row : rows) {
    TSMDSealedMessage m = Sealed(row.Invocation, uri);
    m.ServiceInterfaceKey = row.Interface;
    if (row.Expires) m.ExpiryTime = past;
    const int32_t key = out->QueueDeliver(m);
    out->SetSealedMessageState(row.Invocation, row.State);
    out->SaveEvent(TSMDEventLevel::Information, key, Now(), -1, uri, uri, "<event/>");
    TSMDTransportResponse r;
    r.InvocationId = row.Invocation;
    r.ResponseId = std::string("r-") + row.Invocation;
    r.TransportResponseTime = Now();
    r.ServiceCategoryKey = r.SourceOrganisationKey = r.SenderOrganisationKey =
        r.ReceiverOrganisationKey = uri;
    r.TransportResponseXML = "<r/>";
    out->QueueTransportResponse(r);
  }
  TSMDPurgeCounts counts{7, 8, 9};
  out->PurgeOldTransactions(uri, 0, Now(), counts);
  EXPECT_EQ(counts.Events, 7);
  EXPECT_EQ(counts.SealedMessages, 9);
  out->PurgeOldTransactions(uri, SMDStateBit(TSMDState::Failed) | SMDStateBit(TSMDState::Expired),
                            Now(), counts);
  EXPECT_EQ(counts.Events, 2);
  EXPECT_EQ(counts.TransportResponses, 2);
  EXPECT_EQ(counts.SealedMessages, 2);
  Commit();
  Release();
  EXPECT_EQ(
      Trimmed(Value(
          "SELECT CAST(LIST(INVOCATIONID, ',') AS VARCHAR(2000)) FROM (SELECT INVOCATIONID FROM "
          "SMDO_SEALED_MESSAGE ORDER BY INVOCATIONID)")),
      "elsewhere,no-expiry,sent");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMDO_TRANSPORT_RESPONSE"), "3");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMDO_EVENTS"), "3");
}

TEST_F(TSecureMessageTest, ExpiryMovesOnlyQueuedMessagesPastTheirTime) {
  Lend();
  auto in = Manager<ISMDDataQuery>("SMD_IN");
  const int32_t uri = in->SaveURI("http://ns.example/expiry");
  EXPECT_FALSE(in->SealedMessagesForExpiration());
  TSMDSealedMessage late = Sealed("late", uri);
  late.ExpiryTime = LocalTimeToUTC(Now()) - 1.0 / 24;
  in->QueueDeliver(late);
  TSMDSealedMessage future = Sealed("future", uri);
  future.ExpiryTime = LocalTimeToUTC(Now()) + 1;
  in->QueueDeliver(future);
  in->QueueDeliver(Sealed("never", uri));
  EXPECT_TRUE(in->SealedMessagesForExpiration());
  in->UpdateStateForExpiredQueuedMessages();
  EXPECT_FALSE(in->SealedMessagesForExpiration());
  EXPECT_EQ(in->SealedMessageState("late"), TSMDState::Expired);
  EXPECT_EQ(in->SealedMessageState("future"), TSMDState::Queued);
  EXPECT_EQ(in->SealedMessageState("never"), TSMDState::Queued);
}

TEST_F(TSecureMessageTest, UnknownRowsAndBadArgumentsRaiseTheirTexts) {
  Lend();
  auto out = Manager<ISMDDataQuery>("SMD_OUT");
  std::string a, b;
  struct TCase {
    const char* Name;
    std::function<void()> Call;
    const char* Message;
  };
  const std::vector<TCase> cases = {
      {"sealed message", [&] { out->RetrieveSealedMessage(4711, a, b); },
       "THL7IBX_SMD_OUT.RetrieveSealedMessage unknown SealedMessageKey 4711"},
      {"interaction", [&] { out->RetrieveInteraction(4711, a); },
       "THL7IBX_SMD_OUT.RetrieveInteraction unknown SealedMessageKey 4711"},
      {"invocation", [&] { out->SealedMessageState("urn:x"); },
       "Invocation ID \"urn:x\" not found"},
      {"response", [&] { out->TransportResponseState("urn:r"); },
       "Transport Response ID \"urn:r\" not found"},
      {"empty interaction", [&] { out->UpdateSealedMessageInteraction("urn:x", "", 1); },
       "THL7IBX_SMD_OUT.UpdateSealedMessageInteraction"},
  };
  for (const TCase& c : cases) {
    try {
      c.Call();
      ADD_FAILURE() << c.Name << " did not raise";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.Message) << c.Name;
    }
  }
}

TEST(SMDQueuePrefix, RewritesThePlaceholderAndRefusesQueueNames) {
  struct TCase {
    const char* Sql;
    uint8_t Queue;
    const char* Result;  // nullptr: raises Error
    const char* Error;
  };
  const std::vector<TCase> cases = {
      {"SELECT * FROM SMDX_EVENTS JOIN SMDX_SEALED_MESSAGE ON 1=1 JOIN SMD_URI ON 1=1", 0,
       "SELECT * FROM SMDI_EVENTS JOIN SMDI_SEALED_MESSAGE ON 1=1 JOIN SMD_URI ON 1=1", nullptr},
      {"DELETE FROM SMDX_EVENTS", 1, "DELETE FROM SMDO_EVENTS", nullptr},
      {"select * from smdx_events", 1, "select * from smdx_events", nullptr},
      {"DELETE FROM SMDX_EVENTS", 2, nullptr, "Invalid SMD queue type"},
      {"DELETE FROM SMDI_EVENTS", 0, nullptr,
       "Tables common between In and Out SMD queues should be prefixed SMDX_"},
      {"SELECT * FROM SMDX_A, SMDO_B", 1, nullptr,
       "Tables common between In and Out SMD queues should be prefixed SMDX_"},
  };
  for (const TCase& c : cases) {
    auto query = std::make_unique<TkxUIBSQLQuery>(nullptr);
    query->SQL().SetText(c.Sql);
    if (c.Result) {
      ApplySMDQueuePrefix(*query, c.Queue);
      EXPECT_EQ(Trim(query->SQL().Text()), c.Result) << c.Sql;
    } else {
      try {
        ApplySMDQueuePrefix(*query, c.Queue);
        ADD_FAILURE() << c.Sql;
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), c.Error) << c.Sql;
      }
    }
  }
}

// A database whose secure-message schema stopped at step 6: the managers
// exist but refuse to work, and keep refusing once they read the version.
TEST_F(TSecureMessageTest, BelowSchemaSevenEveryOperationButVersionIsRefused) {
  Sql("DELETE FROM SMD_VERSION WHERE VERSION = 7; COMMIT;");
  Lend();
  for (const char* name : {"SMD_IN", "SMD_OUT"}) {
    auto smd = Manager<ISMDDataQuery>(name);
    EXPECT_EQ(smd->Version(), 6) << name;
    const std::vector<std::function<void()>> calls = {
        [&] { smd->SaveURI("http://ns.example/z"); },
        [&] { smd->EmptyTables(); },
        [&] { smd->SealedMessagesForExpiration(); },
        [&] { smd->RetrieveURI("http://ns.example/z"); },
    };
    for (const auto& call : calls) {
      try {
        call();
        ADD_FAILURE() << name << " worked below version 7";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  "SMD Agent cannot start, SMD DB version 7 required. Perform DB schema upgrade.");
      }
    }
  }
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMD_URI"), "0");
}

// Two connections intern one new URI at once: the second waits on the
// first's uncommitted row, finds it once committed, and both transactions
// commit with one row between them.
TEST_F(TSecureMessageTest, OneURISavedByTwoConnectionsAtOnceLeavesOneRow) {
  const std::string uri = "http://ns.example/raced";
  Lend();
  auto first = Manager<ISMDDataQuery>("SMD_OUT");
  const int32_t key = first->SaveURI(uri);
  int32_t otherKey = -2;
  // The other connection stands in the insert, held by this one's row.
  EXPECT_TRUE(RaceAgainstCommit(
      [&](TOtherConnection& other) {
        otherKey = other.Manager<ISMDDataQuery>("SMD_IN")->SaveURI(uri);
      },
      "SMD_SAVE_URI"));
  EXPECT_EQ(otherKey, key);
  Release();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMD_URI WHERE URI = '" + uri + "'"), "1");
}

// --- endpoint-location records

class TELSTest : public TSecureMessageTest {
 protected:
  struct TKeys {
    int32_t Target, Category, Interface, Provider;
  };
  TKeys Keys(IELSDataQuery& els) {
    return {els.SaveURI("http://ns.example/target"), els.SaveURI("http://ns.example/category"),
            els.SaveURI("http://ns.example/interface"), els.SaveURI("http://ns.example/provider")};
  }
};

TEST_F(TELSTest, PublishingKeepsOneLiveInteractionPerKeys) {
  Lend();
  auto els = Manager<IELSDataQuery>("els");
  ASSERT_NE(els, nullptr);
  const TKeys k = Keys(*els);
  const int32_t first = els->PublishInteraction(k.Target, k.Category, k.Interface, k.Provider,
                                                "<interaction v='1'/>");
  // the same interaction again changes nothing
  EXPECT_EQ(els->PublishInteraction(k.Target, k.Category, k.Interface, k.Provider,
                                    "<interaction v='1'/>"),
            first);
  const int32_t second = els->PublishInteraction(k.Target, k.Category, k.Interface, k.Provider,
                                                 "<interaction v='2'/>");
  EXPECT_NE(second, first);
  std::string xml;
  EXPECT_EQ(els->RetrieveInteraction(k.Target, k.Category, k.Interface, k.Provider, xml), second);
  EXPECT_EQ(xml, "<interaction v='2'/>");
  EXPECT_FALSE(els->RetrieveInteractionByKey(first, xml));
  EXPECT_EQ(xml, "");
  EXPECT_TRUE(els->HasTarget(k.Target));
  // a second live row for the keys is refused by the database itself
  EXPECT_ANY_THROW(els->StoreInteraction(k.Target, k.Category, k.Interface, k.Provider, "<x/>"));
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMD_ELS WHERE DELETE_DATE IS NULL"), "1");
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMD_ELS WHERE DELETE_DATE IS NOT NULL"), "1");
}

TEST_F(TELSTest, FilteredLookUpAppendsTheRowsOfEachFilter) {
  Lend();
  auto els = Manager<IELSDataQuery>("ELS");
  const TKeys k = Keys(*els);
  const int32_t otherTarget = els->SaveURI("http://ns.example/target-2");
  const int32_t live = els->StoreInteraction(k.Target, k.Category, k.Interface, k.Provider, "<a/>");
  const int32_t gone =
      els->StoreInteraction(k.Target, k.Category, k.Interface + 1000, k.Provider, "<b/>");
  els->MarkInteractionDeleted(gone);
  const int32_t elsewhere =
      els->StoreInteraction(otherTarget, k.Category, k.Interface, k.Provider, "<c/>");
  struct TCase {
    const char* Name;
    int32_t Target;
    std::vector<int32_t> Categories, Interfaces;
    int32_t QueryDeleted;
    std::vector<int32_t> Expected;
  };
  const std::vector<TCase> cases = {
      {"everything", -1, {}, {}, 2, {live, gone, elsewhere}},
      {"live", -1, {}, {}, 0, {live, elsewhere}},
      {"deleted", -1, {}, {}, 1, {gone}},
      {"one target, all states", k.Target, {}, {}, 2, {live, gone}},
      {"interface list", -1, {}, {k.Interface}, 2, {live, elsewhere}},
      {"no such category", -1, {k.Category + 5000}, {}, 2, {}},
  };
  for (const TCase& c : cases) {
    std::vector<int32_t> keys = {-99};
    const int32_t added =
        els->RetrieveInteractions(c.Target, c.Categories, c.Interfaces, keys, c.QueryDeleted);
    EXPECT_EQ(added, static_cast<int32_t>(c.Expected.size())) << c.Name;
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front(), -99) << c.Name;
    std::vector<int32_t> got(keys.begin() + 1, keys.end());
    std::vector<int32_t> expected = c.Expected;
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << c.Name;
  }
  std::vector<int32_t> keys = {1};
  EXPECT_THROW(els->RetrieveInteractions(-1, {}, {}, keys, 3), EELSDM_InvalidParameter);
  EXPECT_EQ(keys, std::vector<int32_t>{1});
  els->MarkInteractionDeleted(elsewhere);
  EXPECT_FALSE(els->HasTarget(otherTarget));
  Commit();
  Release();
  // a second delete keeps the first deletion time
  const std::string firstDeleted =
      Value("SELECT DELETE_DATE FROM SMD_ELS WHERE GUID_KEY = " + std::to_string(gone));
  Lend();
  Manager<IELSDataQuery>("ELS")->MarkInteractionDeleted(gone);
  Commit();
  Release();
  EXPECT_EQ(Value("SELECT DELETE_DATE FROM SMD_ELS WHERE GUID_KEY = " + std::to_string(gone)),
            firstDeleted);
}

// Two connections publish one interaction at once: one live row remains and
// neither transaction fails.
TEST_F(TELSTest, TwoConnectionsPublishingAtOnceLeaveOneLiveRow) {
  Lend();
  auto els = Manager<IELSDataQuery>("ELS");
  const TKeys k = Keys(*els);
  Commit();
  FConnection->StartTransaction(true, 0);
  const int32_t mine =
      els->PublishInteraction(k.Target, k.Category, k.Interface, k.Provider, "<same/>");
  int32_t theirs = -2;
  EXPECT_TRUE(RaceAgainstCommit(
      [&](TOtherConnection& other) {
        theirs = other.Manager<IELSDataQuery>("ELS")->PublishInteraction(
            k.Target, k.Category, k.Interface, k.Provider, "<same/>");
      },
      "SMD_ELS_PUBLISH"));
  EXPECT_EQ(theirs, mine);
  Release();
  EXPECT_EQ(Value("SELECT COUNT(*) FROM SMD_ELS WHERE DELETE_DATE IS NULL"), "1");
}

}  // namespace
}  // namespace kx::test
