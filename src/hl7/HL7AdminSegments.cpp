#include "hl7/HL7AdminSegments.h"

#include <cctype>

#include "core/errors/Exceptions.h"
#include "core/text/TextFilters.h"
#include "framework/Frame.h"
#include "framework/SecretProtection.h"
#include "framework/StoreIntf.h"
#include "platform/Files.h"
#include "platform/StringList.h"

namespace kx {

namespace {

// The running framework's store; none before the start and after the stop.
IkxStorePtr RunningStore() {
  if (!DefaultFrameworkRunning()) return nullptr;
  try {
    return GetFramework()->Store();
  } catch (const EFrameworkShutdown&) {
    return nullptr;
  }
}

bool IsDriveOrRoot(const std::string& Value) {
  if (!Value.empty() && (Value[0] == '/' || Value[0] == '\\')) return true;
  return Value.size() >= 2 && std::isalpha(static_cast<unsigned char>(Value[0])) && Value[1] == ':';
}

}  // namespace

void HL7FillZBUConfiguration(const IZBUPtr& Segment) {
  if (!Segment) return;
  const IkxStorePtr store = RunningStore();
  if (!store) throw EHL7ConfigError("No configuration store to send to the backup servers");
  TStringList lines;
  store->FormSettings()->ExportGlobalStore(lines, false);
  std::string text;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const size_t equals = line.find('=');
    // A sealed value under a key not (yet) known as protected stays home too.
    if (equals != std::string::npos && IsProtectedSecret(line.substr(equals + 1))) continue;
    text += line;
    text += "\r\n";
  }
  Segment->SetServer_INI_File(text);
}

void HL7CheckPlainName(const std::string& Value, const char* What) {
  if (Value.empty()) return;
  const bool unsafe = Value.find("..") != std::string::npos ||
                      Value.find_first_of("/\\") != std::string::npos || IsDriveOrRoot(Value) ||
                      MakeSafeFileName(Value).empty();
  if (unsafe) throw EHL7ParameterError(std::string(What) + " is not a plain name: " + Value);
}

void HL7CheckZMENames(const IZMEPtr& Rule) {
  if (!Rule) return;
  HL7CheckPlainName(Rule->GetSave_Path(), "Save_Path");
  HL7CheckPlainName(Rule->GetSave_Filename_Prefix(), "Save_Filename_Prefix");
}

std::string HL7ZMESaveFolder(const IZMEPtr& Rule, const std::string& BaseFolder) {
  if (!Rule) return {};
  const std::string path = Rule->GetSave_Path();
  HL7CheckPlainName(path, "Save_Path");
  if (path.empty()) return {};
  if (BaseFolder.empty()) throw EHL7ConfigError("No folder configured for message-source saves");
  return IncludeTrailingPathDelimiter(BaseFolder) + MakeSafeFileName(path);
}

std::string HL7ZMEFilenamePrefix(const IZMEPtr& Rule) {
  if (!Rule) return {};
  const std::string prefix = Rule->GetSave_Filename_Prefix();
  HL7CheckPlainName(prefix, "Save_Filename_Prefix");
  return MakeSafeFileName(prefix);
}

void THL7ZMERule::SetSave_Path(const std::string& Value) {
  HL7CheckPlainName(Value, "Save_Path");
  THL7ZME::SetSave_Path(Value);
}

void THL7ZMERule::SetSave_Filename_Prefix(const std::string& Value) {
  HL7CheckPlainName(Value, "Save_Filename_Prefix");
  THL7ZME::SetSave_Filename_Prefix(Value);
}

void RegisterHL7AdminSegments() {
  RegisterHL7SegmentClass<THL7ZMERule>("ZME");
}

}  // namespace kx
