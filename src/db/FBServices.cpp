#include "db/FBServices.h"

#include <ibase.h>

#include "db/FBClient.h"
#include "db/FBService.h"

namespace kx {

namespace {

TFBServiceLogin Login(const TFBServiceTarget& target) {
  return {target.Host, target.UserName, target.Password};
}

}  // namespace

void FBServiceBackup(const TFBServiceTarget& target, const std::string& backupFile,
                     bool skipGarbageCollection, const TFBVerboseHandler& onLine) {
  TFBServiceBlock request({isc_action_svc_backup});
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  request.Text(isc_spb_bkp_file, backupFile);
  request.Tag(isc_spb_verbose);
  if (skipGarbageCollection) request.Integer(isc_spb_options, isc_spb_bkp_no_garbage_collect);
  RunServiceAction(Login(target), request, onLine);
}

void FBServiceRestore(const TFBServiceTarget& target, const std::string& backupFile,
                      int32_t pageSize, const TFBVerboseHandler& onLine) {
  TFBServiceBlock request({isc_action_svc_restore});
  request.Text(isc_spb_bkp_file, backupFile);
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  request.Tag(isc_spb_verbose);
  request.Integer(isc_spb_options, isc_spb_res_create);
  if (pageSize > 0) request.Integer(isc_spb_res_page_size, static_cast<uint32_t>(pageSize));
  RunServiceAction(Login(target), request, onLine);
}

void FBServiceIncrementalBackup(const TFBServiceTarget& target, const std::string& backupFile,
                                int32_t level) {
  TFBServiceBlock request({isc_action_svc_nbak});
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  request.Text(isc_spb_nbk_file, backupFile);
  request.Integer(isc_spb_nbk_level, static_cast<uint32_t>(level));
  RunServiceAction(Login(target), request);
}

void FBServiceIncrementalRestore(const TFBServiceTarget& target,
                                 const std::vector<std::string>& backupFiles) {
  TFBServiceBlock request({isc_action_svc_nrest});
  request.Text(isc_spb_dbname, target.DatabaseFileName);
  for (const std::string& file : backupFiles) request.Text(isc_spb_nbk_file, file);
  RunServiceAction(Login(target), request);
}

// The database's mode goes through the service requests of db/FBService.h.
void FBServiceShutdown(const TFBServiceTarget& target) {
  ShutDownDatabaseService(Login(target), target.DatabaseFileName);
}

void FBServiceOnline(const TFBServiceTarget& target) {
  try {
    BringDatabaseOnlineService(Login(target), target.DatabaseFileName);
  } catch (const EUIBError& error) {
    // Already online: the engine refuses the change of mode, which is what
    // was asked for.
    if (error.ErrorCode() != isc_bad_shutdown_mode) throw;
  }
}

}  // namespace kx
