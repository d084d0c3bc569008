// HL7 result messages (ORU, ORF, REF; single or batched) to a PIT listing:
// the listing header, the surgery doctor list, the report list and one
// report block per message, with the result lines of each report written by
// the OBX line factory (PITLineFactory.h).
//
// The converter reads the received text through the string-level message
// (HL7Decoder.h): message i of a batch is the segments from its MSH up to the
// next MSH or the batch trailer; each report reads the first patient and the
// first order of its message.
//
// Thread safety: one converter serves one thread at a time.
#pragma once

#include <memory>
#include <string>

#include "hl7/SpecificFormatting.h"
#include "platform/Exception.h"
#include "platform/Interface.h"

namespace kx {

class THL7SeriesFormatter;

class EHL72PIT : public Exception {
  using Exception::Exception;
};

class IHL72PIT : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{8A65F638-6C67-4738-929D-2DF2B86DAD42}");
  // The whole listing and its file name. Settings may be null (defaults).
  // Raises EHL72PIT for a text without MSH, a message type other than ORU,
  // ORF or REF, or an ORU or REF message without PV1; nothing is returned
  // then. A batch without messages gives two empty texts.
  virtual void ConvertMessage(const std::string& Text, std::string& FileName, std::string& PIT,
                              const IPITSettingsPtr& Settings) = 0;
  // The first report block only: its lines from 100 up to 390 or 399.
  virtual void ConvertMessageReport(const std::string& Text, std::string& PIT) = 0;
  // The formatter of the cumulative section that a single result message
  // gets when the settings carry a cumulative view with test codes; without
  // one there is no section.
  virtual void SetSeriesFormatter(const std::shared_ptr<THL7SeriesFormatter>& Formatter) = 0;
  virtual std::shared_ptr<THL7SeriesFormatter> GetSeriesFormatter() = 0;
};
using IHL72PITPtr = std::shared_ptr<IHL72PIT>;

// LaboratoryName goes into line 001; RunNumber -1 takes the run number from
// the file header (FHS-11). DoctorNameStyle is the configured style of
// doctor names (0 to 7, see PITDoctorName).
IHL72PITPtr HL72PITIntf(const std::string& LaboratoryName, int RunNumber, int DoctorNameStyle = 0);

}  // namespace kx
