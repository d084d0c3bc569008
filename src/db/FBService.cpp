#include "db/FBService.h"

#include <ibase.h>

#include <vector>

#include "db/FBClient.h"
#include "platform/Exception.h"

namespace kx {

namespace {

constexpr size_t AnswerSize = 2046;
// How many answers a finished request may still owe before it reports its end.
constexpr int MaxDrainQueries = 10000;

void AddServiceText(std::vector<char>& block, char tag, const std::string& value) {
  if (value.size() > 255) throw EUIBError("Service parameter too long", EUIBError::ClientErrorCode);
  block.push_back(tag);
  block.push_back(static_cast<char>(value.size()));
  block.insert(block.end(), value.begin(), value.end());
}

void AddRequestText(std::vector<char>& block, char tag, const std::string& value) {
  if (value.size() > 0xFFFF)
    throw EUIBError("Service parameter too long", EUIBError::ClientErrorCode);
  block.push_back(tag);
  block.push_back(static_cast<char>(value.size() & 0xFF));
  block.push_back(static_cast<char>(value.size() >> 8));
  block.insert(block.end(), value.begin(), value.end());
}

void AddRequestInteger(std::vector<char>& block, char tag, int32_t value) {
  block.push_back(tag);
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An attachment to a service manager, detached with the object.
class TServiceAttachment {
 public:
  explicit TServiceAttachment(const TFBServiceLogin& login) {
    const std::string name = login.Host.empty() ? "service_mgr" : login.Host + ":service_mgr";
    std::vector<char> block{isc_spb_version, isc_spb_current_version};
    if (!login.UserName.empty()) AddServiceText(block, isc_spb_user_name, login.UserName);
    if (!login.Host.empty() && !login.Password.empty())
      AddServiceText(block, isc_spb_password, login.Password);
    ISC_STATUS_ARRAY status{};
    CheckEngineStatus(isc_service_attach(status, 0, name.c_str(), &FHandle,
                                         static_cast<unsigned short>(block.size()), block.data()),
                      status);
  }
  ~TServiceAttachment() {
    ISC_STATUS_ARRAY status{};
    if (FHandle) isc_service_detach(status, &FHandle);
  }
  TServiceAttachment(const TServiceAttachment&) = delete;
  TServiceAttachment& operator=(const TServiceAttachment&) = delete;

  std::string Query(const std::vector<char>& request) {
    std::string answer(AnswerSize, '\0');
    ISC_STATUS_ARRAY status{};
    CheckEngineStatus(isc_service_query(status, &FHandle, nullptr, 0, nullptr,
                                        static_cast<unsigned short>(request.size()), request.data(),
                                        static_cast<unsigned short>(answer.size()), answer.data()),
                      status);
    return answer;
  }

  // Starts the action and reads its output until the engine reports its end,
  // so that the change is in place when this returns.
  void Run(const std::vector<char>& action) {
    ISC_STATUS_ARRAY status{};
    CheckEngineStatus(isc_service_start(status, &FHandle, nullptr,
                                        static_cast<unsigned short>(action.size()), action.data()),
                      status);
    const std::vector<char> request{isc_info_svc_line};
    for (int i = 0; i < MaxDrainQueries; ++i) {
      const std::string answer = Query(request);
      if (answer[0] != isc_info_svc_line) return;
      const int length =
          static_cast<unsigned char>(answer[1]) | (static_cast<unsigned char>(answer[2]) << 8);
      if (length == 0) return;
    }
    throw EUIBError("The service request did not end", EUIBError::ClientErrorCode);
  }

 private:
  isc_svc_handle FHandle = 0;
};

void SetDatabaseMode(const TFBServiceLogin& login, const std::string& path, bool shutdown) {
  std::vector<char> action{isc_action_svc_properties};
  AddRequestText(action, isc_spb_dbname, path);
  if (shutdown) {
    action.push_back(isc_spb_prp_shutdown_mode);
    action.push_back(isc_spb_prp_sm_multi);
    AddRequestInteger(action, isc_spb_prp_force_shutdown, 0);
  } else {
    action.push_back(isc_spb_prp_online_mode);
    action.push_back(isc_spb_prp_sm_normal);
  }
  TServiceAttachment service(login);
  service.Run(action);
}

}  // namespace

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
  TServiceAttachment service(login);
  return ParseVersionAnswer(service.Query(
      {isc_info_svc_server_version, isc_info_svc_implementation, isc_info_svc_version}));
}

void ShutDownDatabaseService(const TFBServiceLogin& login, const std::string& path) {
  SetDatabaseMode(login, path, true);
}

void BringDatabaseOnlineService(const TFBServiceLogin& login, const std::string& path) {
  SetDatabaseMode(login, path, false);
}

}  // namespace kx
