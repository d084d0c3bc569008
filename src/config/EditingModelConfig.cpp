#include <algorithm>
#include <array>
#include <string_view>

#include "config/ConfigAreaClasses.h"

namespace kx {

namespace {

// The report areas by ordinal.
constexpr std::array<std::string_view, 16> ReportAreaNames = {
    "raPhysician",       "raSurgical",     "raEndoscopy",   "raCardiology",
    "raOncology",        "raPathology",    "raRadiology",   "raNursing",
    "raNuclearMedicine", "raPhysio",       "raPsychology",  "raAnaesthetic",
    "raAdministrative",  "raAlliedHealth", "raGynaecology", "raPsychiatry"};

// Known areas of the names, in ordinal order, each once.
std::vector<std::string> KnownAreas(const std::vector<std::string>& names) {
  std::vector<std::string> areas;
  for (const std::string_view area : ReportAreaNames)
    if (std::find(names.begin(), names.end(), area) != names.end()) areas.emplace_back(area);
  return areas;
}

}  // namespace

std::vector<std::string> TEditingModelConfig::AreasOfInterest() {
  auto guard = AcquireReadLock();
  return KnownAreas(config::CommaText::Read(*MainStorage(), "COMSERVER", "AREAS_OF_INTEREST",
                                            {"raSurgical", "raPhysician"}));
}

void TEditingModelConfig::SetAreasOfInterest(const std::vector<std::string>& value) {
  auto guard = AcquireWriteLock();
  const std::vector<std::string> areas = KnownAreas(value);
  std::string text;
  for (const std::string& area : areas) text += (text.empty() ? "" : ",") + area;
  MainStorage()->WriteString("COMSERVER", "AREAS_OF_INTEREST", text);
}

std::vector<std::pair<std::string, int32_t>> TEditingModelConfig::GetClinicalAreaList() {
  // Gynaecology is listed before Allied Health, whose ordinal is lower.
  return {{"Physician", 0},        {"Surgical", 1},     {"Endoscopy", 2},      {"Cardiology", 3},
          {"Oncology", 4},         {"Pathology", 5},    {"Radiology", 6},      {"Nursing", 7},
          {"Nuclear Medicine", 8}, {"Physio", 9},       {"Psychology", 10},    {"Anaesthetic", 11},
          {"Administrative", 12},  {"Gynaecology", 14}, {"Allied Health", 13}, {"Psychiatry", 15}};
}

}  // namespace kx
