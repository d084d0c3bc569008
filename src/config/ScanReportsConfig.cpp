#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>

#include "config/ConfigAreaClasses.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "platform/IniFiles.h"

namespace kx {

namespace {

// The legacy scanner settings, kept in the main folder.
constexpr const char* LegacyScannerFile = "OV_Twain";
constexpr const char* LegacyScannerSection = "TWAIN";

constexpr std::array<std::string_view, 5> ScanReportTypeNames = {
    "srtNone", "srtImageReports", "srtClinicalAndImage", "srtAllReports", "srtImagesLink"};

// Only these output formats are in effect; the others read as PDF.
constexpr std::array<std::string_view, 3> EffectiveTargetTypes = {"tfPDF", "tfHTML", "tfMHTML"};

constexpr const char* PDFALevelA = "PDFA-LEVEL_A";

std::string EffectiveTargetType(const std::string& name) {
  return std::find(EffectiveTargetTypes.begin(), EffectiveTargetTypes.end(), name) !=
                 EffectiveTargetTypes.end()
             ? name
             : std::string("tfPDF");
}

}  // namespace

std::string TScanReportsConfig::ScanFolder(const char* key, const char* legacyKey, bool archive) {
  std::string folder;
  {
    auto guard = AcquireReadLock();
    folder = MainStorage()->ReadString("SCAN_SECTION", key, "");
  }
  if (!folder.empty()) return folder;
  TMemIniFile legacy(Framework()->MainDirectory() + LegacyScannerFile);
  folder = legacy.ReadString(LegacyScannerSection, legacyKey, "");
  if (!folder.empty()) return folder;
  folder = MainFolderWith("SCAN");
  if (archive) folder += std::string("OLD") + PathDelimiter();
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder;
}

void TScanReportsConfig::WriteScanFolder(const char* key, const char* legacyKey,
                                         const std::string& value) {
  {
    auto guard = AcquireWriteLock();
    MainStorage()->WriteString("SCAN_SECTION", key, value);
  }
  TMemIniFile legacy(Framework()->MainDirectory() + LegacyScannerFile);
  legacy.WriteString(LegacyScannerSection, legacyKey, value);
  legacy.UpdateFile();
}

std::string TScanReportsConfig::ScanSavePath() {
  return ScanFolder("SCAN_SAVE_PATH", "IN DIRECTORY", false);
}
void TScanReportsConfig::SetScanSavePath(const std::string& value) {
  WriteScanFolder("SCAN_SAVE_PATH", "IN DIRECTORY", value);
}
std::string TScanReportsConfig::ScanArchivePath() {
  return ScanFolder("SCAN_ARCHIVE_PATH", "ARCHIVE DIRECTORY", true);
}
void TScanReportsConfig::SetScanArchivePath(const std::string& value) {
  WriteScanFolder("SCAN_ARCHIVE_PATH", "ARCHIVE DIRECTORY", value);
}

std::string TScanReportsConfig::ScanReportType() {
  std::string name;
  {
    auto guard = AcquireReadLock();
    name = MainStorage()->ReadString("SCAN_SECTION", "SCAN_REPORT_TYPES", "srtImagesLink");
  }
  if (std::find(ScanReportTypeNames.begin(), ScanReportTypeNames.end(), name) !=
      ScanReportTypeNames.end())
    return name;
  if (const auto log = Framework()->Log())
    log->Log(llError, "TScanReportsConfig.GetScanReportType",
             "\"" + name + "\" is not a kind of scanned report");
  return "srtImagesLink";
}

std::string TScanReportsConfig::ScanTargetType() {
  auto guard = AcquireReadLock();
  return EffectiveTargetType(
      MainStorage()->ReadString("SCAN_SECTION", "SCAN_TARGET_TYPE", "tfPDF"));
}
void TScanReportsConfig::SetScanTargetType(const std::string& value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString("SCAN_SECTION", "SCAN_TARGET_TYPE", EffectiveTargetType(value));
}

bool TScanReportsConfig::ReportScanningPDFConformance() {
  auto guard = AcquireReadLock();
  return MainStorage()->ReadString("GENERAL", "REPORT_SCANNING_PDF_CONFORMANCE", PDFALevelA) ==
         PDFALevelA;
}
void TScanReportsConfig::SetReportScanningPDFConformance(bool value) {
  auto guard = AcquireWriteLock();
  MainStorage()->WriteString("GENERAL", "REPORT_SCANNING_PDF_CONFORMANCE",
                             value ? PDFALevelA : "NONE");
}

}  // namespace kx
