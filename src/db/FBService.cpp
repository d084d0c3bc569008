#include "db/FBService.h"

#include <ibase.h>

#include <type_traits>
#include <vector>

#include "db/FBClient.h"
#include "platform/Exception.h"

namespace kx {

static_assert(std::is_same_v<isc_svc_handle, unsigned int>,
              "the header keeps the service handle as the engine's handle type");

namespace {

void SetDatabaseMode(const TFBServiceLogin& login, const std::string& path, bool shutdown) {
  TFBServiceBlock action({isc_action_svc_properties});
  action.Text(isc_spb_dbname, path);
  if (shutdown) {
    action.Byte(isc_spb_prp_shutdown_mode, isc_spb_prp_sm_multi);
    action.Integer(isc_spb_prp_force_shutdown, 0);
  } else {
    action.Byte(isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
  }
  RunServiceAction(login, action);
}

}  // namespace

void TFBServiceBlock::ShortText(char tag, const std::string& value) {
  if (value.size() > 255) throw EUIBError("Service parameter too long", EUIBError::ClientErrorCode);
  FBytes.push_back(tag);
  FBytes.push_back(static_cast<char>(value.size()));
  FBytes.insert(FBytes.end(), value.begin(), value.end());
}

void TFBServiceBlock::Text(char tag, const std::string& value) {
  if (value.size() > 0xFFFF)
    throw EUIBError("Service parameter too long", EUIBError::ClientErrorCode);
  FBytes.push_back(tag);
  FBytes.push_back(static_cast<char>(value.size() & 0xFF));
  FBytes.push_back(static_cast<char>(value.size() >> 8));
  FBytes.insert(FBytes.end(), value.begin(), value.end());
}

void TFBServiceBlock::Integer(char tag, uint32_t value) {
  FBytes.push_back(tag);
  for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void TFBServiceBlock::Byte(char tag, char value) {
  FBytes.push_back(tag);
  FBytes.push_back(value);
}

TFBServiceAttachment::TFBServiceAttachment(const TFBServiceLogin& login) {
  TFBServiceBlock block({isc_spb_version, isc_spb_current_version});
  block.ShortText(isc_spb_user_name, login.UserName.empty() ? "SYSDBA" : login.UserName);
  // The embedded engine trusts the user name; a password only goes to a server.
  if (!login.Host.empty() && !login.Password.empty())
    block.ShortText(isc_spb_password, login.Password);
  block.ShortText(isc_spb_config, login.Host.empty() ? "Providers=Engine12" : "Providers=Remote");
  const std::string name = login.Host.empty() ? "service_mgr" : login.Host + ":service_mgr";
  ISC_STATUS_ARRAY status{};
  CheckEngineStatus(
      isc_service_attach(status, 0, name.c_str(), &FHandle, block.Size(), block.Data()), status);
}

TFBServiceAttachment::~TFBServiceAttachment() {
  ISC_STATUS_ARRAY status{};
  if (FHandle) isc_service_detach(status, &FHandle);
}

std::string TFBServiceAttachment::Query(const TFBServiceBlock& items, size_t answerSize) {
  std::string answer(answerSize, '\0');
  ISC_STATUS_ARRAY status{};
  CheckEngineStatus(
      isc_service_query(status, &FHandle, nullptr, 0, nullptr, items.Size(), items.Data(),
                        static_cast<unsigned short>(answer.size()), answer.data()),
      status);
  return answer;
}

void TFBServiceAttachment::Start(const TFBServiceBlock& action) {
  ISC_STATUS_ARRAY status{};
  CheckEngineStatus(isc_service_start(status, &FHandle, nullptr, action.Size(), action.Data()),
                    status);
}

void TFBServiceAttachment::ReadLines(const TFBServiceLineHandler& onLine) {
  const TFBServiceBlock items({isc_info_svc_line});
  for (;;) {
    const std::string answer = Query(items, 16384);
    if (answer[0] != isc_info_svc_line) return;
    const auto length = static_cast<size_t>(isc_vax_integer(answer.data() + 1, 2) & 0xFFFF);
    if (length == 0) return;
    if (length + 3 > answer.size())
      throw EUIBError("Service output line too long", EUIBError::ClientErrorCode);
    if (onLine) onLine(answer.substr(3, length));
  }
}

void RunServiceAction(const TFBServiceLogin& login, const TFBServiceBlock& action,
                      const TFBServiceLineHandler& onLine) {
  TFBServiceAttachment service(login);
  service.Start(action);
  service.ReadLines(onLine);
}

TFBVersionInfo ParseVersionAnswer(const std::string& answer) {
  TFBVersionInfo info;
  size_t i = 0;
  const auto byteAt = [&](size_t at) { return static_cast<unsigned char>(answer[at]); };
  const auto text = [&]() {
    if (i + 2 > answer.size())
      throw EUIBError("Service answer ends early", EUIBError::ClientErrorCode);
    const size_t length = byteAt(i) | (byteAt(i + 1) << 8);
    i += 2;
    if (i + length > answer.size())
      throw EUIBError("Service answer ends early", EUIBError::ClientErrorCode);
    std::string value = answer.substr(i, length);
    i += length;
    return value;
  };
  while (i < answer.size()) {
    const unsigned char tag = byteAt(i++);
    if (tag == isc_info_end) break;
    if (tag == isc_info_truncated)
      throw EUIBError("Buffer too small - Data Truncated", EUIBError::ClientErrorCode);
    if (tag == isc_info_svc_version) {
      if (i + 4 > answer.size())
        throw EUIBError("Service answer ends early", EUIBError::ClientErrorCode);
      info.ServiceVersion =
          static_cast<int32_t>(byteAt(i) | (byteAt(i + 1) << 8) | (byteAt(i + 2) << 16) |
                               (static_cast<uint32_t>(byteAt(i + 3)) << 24));
      i += 4;
    } else if (tag == isc_info_svc_server_version) {
      info.ServerVersion = text();
    } else if (tag == isc_info_svc_implementation) {
      info.Implementation = text();
    }
  }
  return info;
}

TFBVersionInfo QueryServerVersion(const TFBServiceLogin& login) {
  TFBServiceAttachment service(login);
  return ParseVersionAnswer(service.Query(TFBServiceBlock(
      {isc_info_svc_server_version, isc_info_svc_implementation, isc_info_svc_version})));
}

void ShutDownDatabaseService(const TFBServiceLogin& login, const std::string& path) {
  SetDatabaseMode(login, path, true);
}

void BringDatabaseOnlineService(const TFBServiceLogin& login, const std::string& path) {
  SetDatabaseMode(login, path, false);
}

}  // namespace kx
