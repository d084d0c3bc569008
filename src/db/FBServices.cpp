#include "db/FBServices.h"

#include <ibase.h>

#include "db/FBClient.h"
#include "db/FBService.h"

namespace kx {

namespace {

using TStatus = ISC_STATUS_ARRAY;

void CheckRequestStatus(ISC_STATUS result, const ISC_STATUS* status) {
  CheckEngineStatus(result, status);
}

// Service parameter blocks: one-byte tags; attach texts carry a one-byte
// length, request texts a two-byte length.
class TRequestBlock {
 public:
  explicit TRequestBlock(std::vector<char> start) : FBytes(std::move(start)) {}
  void ShortText(char tag, const std::string& value) {
    if (value.size() > 255)
      throw EUIBError("Service parameter too long", EUIBError::ClientErrorCode);
    FBytes.push_back(tag);
    FBytes.push_back(static_cast<char>(value.size()));
    FBytes.insert(FBytes.end(), value.begin(), value.end());
  }
  void Text(char tag, const std::string& value) {
    if (value.size() > 65535)
      throw EUIBError("Service parameter too long", EUIBError::ClientErrorCode);
    FBytes.push_back(tag);
    FBytes.push_back(static_cast<char>(value.size() & 0xFF));
    FBytes.push_back(static_cast<char>(value.size() >> 8));
    FBytes.insert(FBytes.end(), value.begin(), value.end());
  }
  void Integer(char tag, uint32_t value) {
    FBytes.push_back(tag);
    for (int i = 0; i < 4; ++i) FBytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
  void Byte(char tag, char value) {
    FBytes.push_back(tag);
    FBytes.push_back(value);
  }
  void Tag(char tag) { FBytes.push_back(tag); }
  const char* Data() const { return FBytes.data(); }
  unsigned short Size() const { return static_cast<unsigned short>(FBytes.size()); }

 private:
  std::vector<char> FBytes;
};

// One attachment to a service manager, detached with the object.
class TRequestAttachment {
 public:
  explicit TRequestAttachment(const TFBServiceTarget& target) {
    TRequestBlock block({isc_spb_version, isc_spb_current_version});
    block.ShortText(isc_spb_user_name, target.UserName.empty() ? "SYSDBA" : target.UserName);
    if (!target.Host.empty() && !target.Password.empty())
      block.ShortText(isc_spb_password, target.Password);
    block.ShortText(isc_spb_config,
                    target.Host.empty() ? "Providers=Engine12" : "Providers=Remote");
    const std::string name =
        target.Host.empty() ? std::string("service_mgr") : target.Host + ":service_mgr";
    TStatus status{};
    CheckRequestStatus(
        isc_service_attach(status, 0, name.c_str(), &FHandle, block.Size(), block.Data()), status);
  }
  ~TRequestAttachment() {
    TStatus status{};
    if (FHandle) isc_service_detach(status, &FHandle);
  }
  TRequestAttachment(const TRequestAttachment&) = delete;
  TRequestAttachment& operator=(const TRequestAttachment&) = delete;

  void Start(const TRequestBlock& request) {
    TStatus status{};
    CheckRequestStatus(isc_service_start(status, &FHandle, nullptr, request.Size(), request.Data()),
                       status);
  }

  // Reads the service's output line by line until it ends; an error of the
  // service arrives with the read that follows its last line.
  void ReadLines(const TFBVerboseHandler& onLine) {
    const char items[] = {isc_info_svc_line};
    std::vector<char> buffer(16384);
    for (;;) {
      TStatus status{};
      CheckRequestStatus(
          isc_service_query(status, &FHandle, nullptr, 0, nullptr, sizeof items, items,
                            static_cast<unsigned short>(buffer.size()), buffer.data()),
          status);
      if (buffer[0] != isc_info_svc_line) return;
      const auto length = static_cast<size_t>(isc_vax_integer(buffer.data() + 1, 2) & 0xFFFF);
      if (length == 0) return;
      if (length + 3 > buffer.size())
        throw EUIBError("Service output line too long", EUIBError::ClientErrorCode);
      if (onLine) onLine(std::string(buffer.data() + 3, length));
    }
  }

 private:
  isc_svc_handle FHandle = 0;
};

void RunServiceRequest(const TFBServiceTarget& target, const TRequestBlock& request,
                       const TFBVerboseHandler& onLine = {}) {
  TRequestAttachment service(target);
  service.Start(request);
  service.ReadLines(onLine);
}

}  // namespace

void FBServiceBackup(const TFBServiceTarget& target, const std::string& backupFile,
                     bool skipGarbageCollection, const TFBVerboseHandler& onLine) {
  TRequestBlock request({isc_action_svc_backup});
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  request.Text(isc_spb_bkp_file, backupFile);
  request.Tag(isc_spb_verbose);
  if (skipGarbageCollection) request.Integer(isc_spb_options, isc_spb_bkp_no_garbage_collect);
  RunServiceRequest(target, request, onLine);
}

void FBServiceRestore(const TFBServiceTarget& target, const std::string& backupFile,
                      int32_t pageSize, const TFBVerboseHandler& onLine) {
  TRequestBlock request({isc_action_svc_restore});
  request.Text(isc_spb_bkp_file, backupFile);
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  request.Tag(isc_spb_verbose);
  request.Integer(isc_spb_options, isc_spb_res_create);
  if (pageSize > 0) request.Integer(isc_spb_res_page_size, static_cast<uint32_t>(pageSize));
  RunServiceRequest(target, request, onLine);
}

void FBServiceIncrementalBackup(const TFBServiceTarget& target, const std::string& backupFile,
                                int32_t level) {
  TRequestBlock request({isc_action_svc_nbak});
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  request.Text(isc_spb_nbk_file, backupFile);
  request.Integer(isc_spb_nbk_level, static_cast<uint32_t>(level));
  RunServiceRequest(target, request);
}

void FBServiceIncrementalRestore(const TFBServiceTarget& target,
                                 const std::vector<std::string>& backupFiles) {
  TRequestBlock request({isc_action_svc_nrest});
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  for (const std::string& file : backupFiles) request.Text(isc_spb_nbk_file, file);
  RunServiceRequest(target, request);
}

// The database's mode goes through the service requests of db/FBService.h.
void FBServiceShutdown(const TFBServiceTarget& target) {
  ShutDownDatabaseService({target.Host, target.UserName, target.Password}, target.DatabaseFileName);
}

void FBServiceOnline(const TFBServiceTarget& target) {
  try {
    BringDatabaseOnlineService({target.Host, target.UserName, target.Password},
                               target.DatabaseFileName);
  } catch (const EUIBError& error) {
    // Already online: the engine refuses the change of mode, which is what
    // was asked for.
    if (error.ErrorCode() != isc_bad_shutdown_mode) throw;
  }
}

}  // namespace kx
