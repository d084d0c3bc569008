// The import of server-watch reports: small XML documents (root
// "serverReport") that watched servers send about themselves, stored in the
// SW_ tables of the store.
//
// An importer belongs to one pooled connection and is used by the thread that
// holds it; it keeps its statements prepared between reports. A report is
// stored in one transaction: when the importer started it, a failure rolls
// everything of that report back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "db/DBInterface.h"
#include "db/SQLQuery.h"
#include "platform/DateTime.h"
#include "platform/Exception.h"

namespace kx {

class EDBImportException : public Exception {
 public:
  using Exception::Exception;
};

// The identity of a server as reports carry it.
struct TServerIdentity {
  std::string NamespaceID;
  std::string UniversalID;
  std::string UniversalIDType;
};

class TdmoImportXML {
 public:
  // Reports longer than this are refused before they are parsed.
  static constexpr std::size_t MaxReportSize = 4u * 1024u * 1024u;

  // Creates and binds every statement; dbVersion chooses the name of the
  // error-hash column (ReportHash from 54 on).
  TdmoImportXML(const TSQLQueryClass& queryClass, TDBObject* database, int32_t dbVersion);
  ~TdmoImportXML();
  TdmoImportXML(const TdmoImportXML&) = delete;
  TdmoImportXML& operator=(const TdmoImportXML&) = delete;

  // Stores one report sent by the authenticated sender. The report's own
  // "serverID" must name that sender: a server reports for itself only.
  // A text that is not well-formed fails with the XML model's parse error;
  // every later failure raises EDBImportException and stores nothing.
  void ImportReportFromXML(const std::string& text, const TServerIdentity& sender);

  // The step under way, or the last one started.
  const std::string& Step() const;

  // A display age ("1y 2M 3d 4h 5m 6s ") as days; a token counts only when
  // a blank follows it. A number that is not an integer raises EConvertError.
  static double DisplayAgeToAgeInDays(const std::string& age);
  // An HL7 date or time stamp (yyyy[mm[dd[hh[nn[ss]]]]], trailing fraction
  // and zone ignored) with its time of day; day -30000 (10 November 1817)
  // for an empty text, a year that is not a number or an impossible date.
  static TDateTime ReportDateTime(const std::string& text);

 private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

}  // namespace kx
