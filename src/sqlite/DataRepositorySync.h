// The data repository's copy of the master's tables: SPQ^Z22 requests (query
// tag "DATA_REPOSITORY") ask the master for its tables and versions, fetch
// the rows of tables whose version moved, and hand over the user codes
// recorded here. Nothing is sent until a master is configured (SERVER/
// MASTER_FILES); table names from the master pass the naming rules before
// they are used. A reply row with a delete date is a deletion on the master
// and soft-deletes the key here.
//
// The request travels through IDataRepositoryMasterLink, which the program
// registers over the SPQ builder and the request executor; it answers the
// reply's text only when the reply is the master's accepting answer to that
// request, and raises otherwise.
//
// Thread safety: one producer per thread (it uses its repository instance).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DateTime.h"
#include "platform/Interface.h"
#include "sqlite/DataRepository.h"

namespace kx {

class IkxStorage;

inline constexpr const char* DataRepositoryQueryTag = "DATA_REPOSITORY";

struct TDataRepositoryRequest {
  std::string Operation;  // "DATA_UPDATE", "RETRIEVE_TABLE_META_DATA", "SendUserCodesToMaster"
  std::vector<std::pair<std::string, std::string>> Parameters;
  std::vector<std::string> Rows;  // RDT segment texts sent with the request
};

class IDataRepositoryMasterLink : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8D3F0B6A-41C2-4E97-A5D8-2B7E9C16F0A4}");
  static constexpr std::string_view RegistryName = "IDataRepositoryMasterLink";
  // Sends the request to the master (MASTER_FILES: an HD or a server name)
  // and answers the reply text; raises when the master refuses or the reply
  // does not answer the request.
  virtual std::string Exchange(const std::string& master,
                               const TDataRepositoryRequest& request) = 0;
};
using IDataRepositoryMasterLinkPtr = std::shared_ptr<IDataRepositoryMasterLink>;

class TDataRepositoryHL7Producer {
 public:
  // storage: where MASTER_FILES, MASTER_SERVER and the local versions
  // ("DATA_REPOSITORY", "table_<name>") live.
  TDataRepositoryHL7Producer(TDataRepositorySQLite& repository, IDataRepositoryMasterLinkPtr link,
                             IkxStorage& storage);

  // False when no master is configured, or this server is the master.
  bool SyncEnabled();
  void UpdateData(const std::string& table);
  TDataRepositoryTableMetaData RetrieveTableMetaData();
  // The number of codes the master took over (soft-deleted here).
  int SendUserCodes();
  // Every table whose version moved, then the user codes; answers the
  // number of tables updated (0 and nothing sent when sync is off).
  int UpdateAllTables();

 private:
  std::string Exchange(const TDataRepositoryRequest& request, const char* title);

  TDataRepositorySQLite& FRepository;
  IDataRepositoryMasterLinkPtr FLink;
  IkxStorage& FStorage;
};

// Due when never updated, or when the whole minutes since lastUpdated reach
// the interval (at least 1).
bool IsDataRepositoryUpdateDue(TDateTime lastUpdated, int32_t intervalMinutes, TDateTime now);
// The periodic check: when sync is on and an update is due, updates all
// tables; answers whether it ran.
bool CheckForDataRepositoryUpdates(TDataRepositoryHL7Producer& producer, IkxStorage& storage);
// The same on the running framework: its main folder's "data_repository.db3",
// its storage and the registered master link.
bool CheckForDataRepositoryUpdates();
std::string DataRepositoryFileName();

// Segments of a reply text (CR, LF or CRLF between them).
std::vector<std::string> SplitReplySegments(const std::string& text);

}  // namespace kx
