#include "framework/AppEditions.h"

#include <array>
#include <initializer_list>
#include <string_view>

#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/ServiceIntf.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TAppEdition {
  TAppId Id;
  std::initializer_list<std::string_view> Names;  // upper-case program names
  std::string_view LongName;
  std::string_view ShortName;
};

// In table order: the first matching name wins. Identifier 12 takes every
// name that matches none; 13 is unused.
const std::array<TAppEdition, 18>& AppEditions() {
  static const std::array<TAppEdition, 18> table = {{
      {0, {"ANY"}, "", ""},
      {1, {"QUILLET"}, "Orvane Lumivo", "Quillet"},
      {2, {"VOSKEL", "XVOSKEL", "XVOSKELU"}, "Orvane Voskel Download Client", "Voskel"},
      {3, {}, "Kestrin Backup", ""},
      {4, {"UMBREL"}, "Orvane Umbrel - Messaging Adapter", "Umbrel"},
      {5,
       {"KESTRINTRAY", "KESTRIN", "KESTRINTRAY_STF", "KESTRINTRAY_SNOMED", "KESTRINTRAY_VA",
        "BACKUPSERVER"},
       "Orvane Kestrin Application Server",
       "Kestrin"},
      {6, {"ZENTAROCM", "ZENTARO"}, "Orvane Zentaro Real-Time Messenger", "Zentaro"},
      {7, {"ORVANE", "Vuzi Dorude"}, "Orvane Word Processor Plugin", "Vuzi Dorude"},
      {8, {"BRANTLE"}, "Brantle", "Brantle"},
      {9, {"DELLACK"}, "Dellack", "Dellack"},
      {10, {"OVSNOMED", "TERMINOLOGY LUMIVO"}, "Orvane Terminology Lumivo", "Terminology Lumivo"},
      {11, {"TARNWELL"}, "Orvane GP Referral Messenger", "Tarnwell"},
      {12, {}, "[Unknown]", ""},
      {14, {"FOSSET"}, "Orvane Archetype Editor", "Fosset"},
      {15, {"MARROWBY"}, "Orvane Marrowby", "Marrowby"},
      {16, {"TAVVIK"}, "Orvane Gello IDE", "TAVVIK"},
      {17, {"TARNWELLPLUS"}, "Orvane Tarnwell Plus GP Referral Messenger", "Tarnwell Plus"},
      {18, {"PELLMOOR"}, "Orvane Allied Health", "Pellmoor"},
  }};
  return table;
}

// The running program's file name without folder and extension.
std::string ProgramNameWithoutExtension() {
  return ChangeFileExt(ExtractFileName(ProgramFileName()), "");
}

const TAppEdition* FindEdition(TAppId id) {
  for (const TAppEdition& edition : AppEditions())
    if (edition.Id == id) return &edition;
  return nullptr;
}

}  // namespace

TAppId AppIdFromName(const std::string& name) {
  std::string_view rest = name;
  if (rest.size() >= 2 && rest[0] == 'a' && rest[1] == 'p') rest.remove_prefix(2);
  const std::string upper = UpperCase(rest);
  for (const TAppEdition& edition : AppEditions()) {
    for (std::string_view candidate : edition.Names) {
      // The one mixed-case name compares without regard to case.
      const bool match =
          candidate == "Vuzi Dorude" ? SameText(rest, candidate) : upper == candidate;
      if (match) return edition.Id;
    }
  }
  return appUnknown;
}

TAppId AppIdFromExeName() {
  return AppIdFromName(UpperCase(ProgramNameWithoutExtension()));
}

bool IsApp(TAppId id) {
  return id == AppIdFromExeName();
}

TAppId AppIdFromRegistrar() {
  auto registrar = GetFramework()->HL7Registrar();
  return AppIdFromName(registrar->ApplicationNamespaceID());
}

std::string AppLongName(TAppId id) {
  const TAppEdition* edition = FindEdition(id);
  return edition ? std::string(edition->LongName) : std::string();
}

std::string AppShortName(TAppId id) {
  const TAppEdition* edition = FindEdition(id);
  return edition ? std::string(edition->ShortName) : std::string();
}

std::string AppDataFolderName(TAppId id) {
  if (id == 2) return "Voskel";
  return ProgramNameWithoutExtension();
}

}  // namespace kx
