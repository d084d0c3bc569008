// The executing message container: sends its message for processing, here,
// to a server configured by name or to the server an organisation's routing
// record names, and takes the reply in its place. Unless Exception_on_Error
// is off, the reply then goes through the acknowledgement check, so that a
// negative (or empty) reply becomes an exception.
//
// Local processing runs with the rights of the container's user, never as
// the server's root user: a message built from outside input must not gain
// rights on the way.
//
// Not locked: a container is used by one thread at a time; each exchange
// blocks its thread until the reply is there.
#pragma once

#include <string>

#include "hl7/HL7ComboBase.h"
#include "hl7/HL7Enums.h"
#include "hl7/HL7Exchange.h"

namespace kx {

class THL7Combo : public THL7ComboBase {
 public:
  // The name that stands for this server.
  static constexpr const char* DefaultServer = "DEFAULT";

  THL7Combo() = default;

  // When on, every message of the text is marked for a synchronous answer
  // before it is sent.
  bool Synchronous() const { return FSynchronous; }
  void SetSynchronous(bool Value) { FSynchronous = Value; }
  // The server used when Execute is given "DEFAULT".
  const std::string& DefaultServerName() const { return FDefaultServerName; }
  void SetDefaultServerName(const std::string& Value) { FDefaultServerName = Value; }
  // Whose rights local processing runs with.
  const std::string& UserName() const { return FUserName; }
  void SetUserName(const std::string& Value) { FUserName = Value; }
  // The services an exchange uses; the registered ones when not set.
  void SetExchangeService(IHL7ExchangeServicePtr Value) { FExchange = std::move(Value); }
  void SetRequestExecutor(IHL7RequestExecutorPtr Value) { FExecutor = std::move(Value); }

  // Runs the exchange by server type and name and answers the reply text,
  // which the container then holds. stRegistration is processed here;
  // stStaff goes to the configured staff server (SERVER/STF_SERVER).
  virtual std::string Execute(THL7ServerType ServerType, const std::string& ServerName);
  // Runs the exchange through the routing record of the organisation HD
  // names. After a PGP key failure this server registers with the destination
  // once more and sends once more; what that second attempt raises passes.
  virtual std::string Execute(const IHL7HDPtr& HD);

  static bool IsSyncControlID(const std::string& Text);
  // Puts "SYNC_" in front of every MSH-10 of the translator's message that
  // does not already begin with it.
  static void MarkSynchronous(THL7MsgTranslator& Translator);
  static std::string ReadStaffServerName();

 private:
  std::string ReplyByName(THL7ServerType ServerType, const std::string& ServerName,
                          const std::string& Text);
  std::string ReplyByHD(const IHL7HDPtr& HD, const std::string& Text);
  std::string ProcessHere(const std::string& Text);
  std::string Finish(const std::string& Reply);
  IHL7ExchangeServicePtr Exchange();

  bool FSynchronous = false;
  std::string FDefaultServerName = DefaultServer;
  std::string FUserName;
  IHL7ExchangeServicePtr FExchange;
  IHL7RequestExecutorPtr FExecutor;
};

}  // namespace kx
