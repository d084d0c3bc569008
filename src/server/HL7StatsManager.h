// The statistics data manager ("HL7STATS"): the daily statistics records of
// the servers this server watches (ZSS segments in HL7ZSSRECORDS), their
// uptime report, the store's user tables with their row counts, and the
// daily delivery report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hl7/HL7Fwd.h"
#include "platform/DateTime.h"
#include "platform/Interface.h"

namespace kx {

class ITabularResponse;
class THL7MsgTranslator;
class TStrings;
class IZSS;

// The query types of the daily delivery report.
enum TDeliveryQueryType : int32_t {
  dqAll = 0,
  dqDelivered = 1,
  dqError = 2,
  dqUndeliverable = 3,
  dqDeliverable = 4,
};
// The type named by text ("dqError"); a value outside the enumeration for
// any other text.
TDeliveryQueryType DeliveryQueryTypeFromName(const std::string& name);

// Whether a provider ID is one of the IDs of a filter text (IDs separated by
// commas, blanks or semicolons), compared whole: "A12" is not in "A123".
bool ProviderIDListed(const std::string& ids, const std::string& id);

class ISTATSDataQuery : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{4B1E8D2A-6C3F-4A57-9E10-8D2C7B5A3F61}");
  // One RDT of name and row count per name; only names of the store's own
  // tables are counted (another name raises EHL7ParameterError).
  virtual int32_t TableRecordCount(ITabularResponse& response,
                                   const std::vector<std::string>& tableNames) = 0;
  virtual void TableNames(std::vector<std::string>& names) = 0;
  // Loads the stored live record of the segment's server for the day into it.
  virtual void ReloadExistingZSS(IZSS& zss, TDateTime checkDate) = 0;
  // Stores (or replaces) the day's record of the segment's server; its check
  // date becomes checkDate. Answers the record key.
  virtual int32_t SaveZSSRecord(IZSS& zss, const std::string& segmentText, TDateTime checkDate) = 0;
  virtual void UptimeRecords(const std::string& startDate, const std::string& endDate,
                             bool zeroOnly, float below, float above,
                             ITabularResponse& response) = 0;
  virtual void ZSSRecordsForDate(THL7MsgTranslator& translator, const std::string& checkDate) = 0;
  virtual void ZSSRecordsForPractice(THL7MsgTranslator& translator, const std::string& startDate,
                                     const std::string& endDate, int32_t serverHDKey) = 0;
  // The daily delivery report of the copies sent between the times; the
  // query type is the parameter QUERYTYPE (dqAll without it).
  virtual void DailyDeliveryReport(const std::vector<int32_t>* providerKeys,
                                   ITabularResponse& response, TDateTime startTime,
                                   TDateTime endTime, const TStrings* parameters,
                                   bool withAcks) = 0;
  virtual void DailyDeliveryReport(const std::vector<int32_t>* providerKeys,
                                   ITabularResponse& response, TDateTime startTime,
                                   TDateTime endTime, TDeliveryQueryType queryType,
                                   const TStrings* parameters, bool withAcks) = 0;
};

// Appends the row of the statistics manager to the data-manager registry.
void RegisterStatsManager();

}  // namespace kx
