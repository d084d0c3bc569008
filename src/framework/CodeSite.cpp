#include "framework/CodeSite.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/DateTime.h"
#include "platform/Files.h"
#include "platform/KernelObjects.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace codesite {

namespace {
constexpr int64_t kMsecsPerDay = 86400000;
// Days from 0001-01-01 to 1899-12-30, plus one.
constexpr int64_t kDateDelta = 693594;

int64_t TotalMilliseconds(double dateTime) {
  return std::llround(dateTime * static_cast<double>(kMsecsPerDay));
}
}  // namespace

int32_t TimeStampDate(double dateTime) {
  const int64_t total = TotalMilliseconds(dateTime);
  int64_t days = total / kMsecsPerDay;
  if (total % kMsecsPerDay < 0) --days;
  return static_cast<int32_t>(days + kDateDelta);
}

int32_t TimeStampTime(double dateTime) {
  int64_t ms = TotalMilliseconds(dateTime) % kMsecsPerDay;
  if (ms < 0) ms += kMsecsPerDay;
  return static_cast<int32_t>(ms);
}

}  // namespace codesite

namespace {

void PutRecord32(std::vector<uint8_t>& record, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Copies at most maxChars characters (the field keeps its terminating NUL).
void PutRecordText(std::vector<uint8_t>& record, size_t offset, const std::string& text,
                   size_t maxChars) {
  const size_t count = std::min(text.size(), maxChars);
  std::memcpy(record.data() + offset, text.data(), count);
}

// The text up to its first NUL character.
std::string TextUpToNul(const std::string& text) {
  const size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}

std::string GroupedFigure(double value) {
  return FormatFloat("#,#0", value);
}

struct TProcessMemInfo {
  double Total = 0, Available = 0, SwapTotal = 0, SwapFree = 0, ProcessVirtual = 0;
};

TProcessMemInfo ReadProcessMemInfo() {
  TProcessMemInfo info;
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  double value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    std::getline(meminfo, unit);
    const double bytes = value * 1024.0;
    if (key == "MemTotal:") info.Total = bytes;
    if (key == "MemAvailable:") info.Available = bytes;
    if (key == "SwapTotal:") info.SwapTotal = bytes;
    if (key == "SwapFree:") info.SwapFree = bytes;
  }
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0)
      info.ProcessVirtual = std::strtod(line.c_str() + 7, nullptr) * 1024.0;
  }
  return info;
}

// One character per 64 KiB of the low 4 GB: 'A' where the process has memory mapped.
std::string LowAddressMap() {
  std::string map(65536, ' ');
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) != 2) continue;
    for (unsigned long long chunk = from >> 16;
         chunk < std::min<unsigned long long>((to + 0xFFFF) >> 16, 65536); ++chunk)
      map[chunk] = 'A';
  }
  return map;
}

}  // namespace

// ---------------------------------------------------------------------------

TkxCodeSite::TkxCodeSite() {
  FComputerName = ComputerName();
  FApplicationName = ApplicationName();
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local)) FUtcBias = static_cast<int32_t>(-local.tm_gmtoff / 60);
}

void TkxCodeSite::SetCurrentDateTime(double dateTime) {
  FCurrentTime = codesite::TimeStampTime(dateTime);
  FCurrentDate = codesite::TimeStampDate(dateTime);
}

std::pair<int32_t, int32_t> TkxCodeSite::TimeStamp() {
  return {FCurrentTime, FCurrentDate};
}

uint32_t TkxCodeSite::ProcessId() {
  return GetCurrentProcessId();
}

uint32_t TkxCodeSite::ThreadId() {
  return FCurrentThreadId;
}

std::string TkxCodeSite::ComputerName() {
  char buffer[256] = {};
  if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
  return std::string(buffer).substr(0, codesite::kComputerNameSize - 1);
}

std::string TkxCodeSite::ApplicationName() {
  return ChangeFileExt(ExtractFileName(ProgramFileName()), "").substr(0, codesite::kNameSize - 1);
}

int TkxCodeSite::WriteMessage(int32_t, size_t, const uint8_t*) {
  return 0;
}

std::vector<uint8_t> TkxCodeSite::BuildRecord(int32_t kind, int32_t content,
                                              const std::string& typeName,
                                              const std::string& details, const std::string& text) {
  using namespace codesite;
  const auto [time, date] = TimeStamp();
  std::string message = TextUpToNul(text);
  if (message.size() >= 2 && message.compare(message.size() - 2, 2, "\r\n") == 0)
    message.resize(message.size() - 2);
  const std::string detail = TextUpToNul(details);
  std::vector<uint8_t> record(kHeaderSize + message.size() + detail.size() + 1, 0);
  PutRecord32(record, kKindOffset, static_cast<uint32_t>(kind));
  PutRecord32(record, kContentOffset, static_cast<uint32_t>(content));
  PutRecord32(record, kTimeOffset, static_cast<uint32_t>(time));
  PutRecord32(record, kDateOffset, static_cast<uint32_t>(date));
  PutRecord32(record, kUtcBiasOffset, static_cast<uint32_t>(FUtcBias));
  PutRecord32(record, kTextLengthOffset, static_cast<uint32_t>(message.size()));
  PutRecord32(record, kDetailsLengthOffset, static_cast<uint32_t>(detail.size()));
  PutRecord32(record, kProcessIdOffset, ProcessId());
  PutRecord32(record, kThreadIdOffset, ThreadId());
  PutRecordText(record, kDispatchIdOffset, FDispatchId, kDispatchIdSize - 1);
  PutRecordText(record, kComputerNameOffset, FComputerName, kComputerNameSize - 1);
  PutRecordText(record, kApplicationNameOffset, FApplicationName, kNameSize - 1);
  PutRecordText(record, kCategoryOffset, FCategory, kNameSize - 1);
  PutRecord32(record, kCategoryColorOffset, static_cast<uint32_t>(FCategoryColor));
  PutRecordText(record, kTypeNameOffset, typeName, kNameSize - 1);
  std::memcpy(record.data() + kHeaderSize, message.data(), message.size());
  std::memcpy(record.data() + kHeaderSize + message.size(), detail.data(), detail.size());
  return record;
}

int TkxCodeSite::SendMessage(int32_t kind, int32_t content, const std::string& typeName,
                             const std::string& details, const std::string& text) {
  const std::vector<uint8_t> record = BuildRecord(kind, content, typeName, details, text);
  return WriteMessage(kind, record.size(), record.data());
}

void TkxCodeSite::Send(int32_t kind, const std::string& text) {
  if (!FEnabled) return;
  SendMessage(kind, codesite::kContentText, "", "", text);
}

void TkxCodeSite::SendError(const std::string& text) {
  Send(lmkError, text);
}

void TkxCodeSite::SendSeparator() {
  Send(lmkSeparator, "");
}

template <class F>
void TkxCodeSite::SendFormatted(int32_t kind, const F& format) {
  if (!FEnabled) return;
  std::string text;
  try {
    text = format();
  } catch (const EConvertError& e) {
    SendError(e.Message().substr(0, 1024));
    return;
  }
  Send(kind, text);
}

void TkxCodeSite::SendBoolean(int32_t kind, const std::string& name, bool value) {
  if (!FEnabled) return;
  std::string text = name;
  if (!name.empty() && name.back() != ':' && name.back() != '=') text += " =";
  text += value ? " True" : " False";
  Send(kind, text);
}

void TkxCodeSite::SendFloat(int32_t kind, const std::string& name, long double value) {
  SendFormatted(kind, [&] { return Format("%s = %n", {name, static_cast<double>(value)}); });
}

void TkxCodeSite::SendInteger(int32_t kind, const std::string& name, int32_t value) {
  SendFormatted(kind, [&] { return Format("%s = %d", {name, value}); });
}

void TkxCodeSite::SendString(int32_t kind, const std::string& name, const std::string& value) {
  if (!FEnabled) return;
  Send(kind, name + " = " + FQuoteChar + value + FQuoteChar);
}

void TkxCodeSite::SendFmt(int32_t kind, const std::string& format, const TLogFormatArgs& args) {
  SendFormatted(kind, [&] { return FormatLogText(format, args); });
}

void TkxCodeSite::EnterMethod(const std::string& text) {
  Send(lmkEnter, text);
}

void TkxCodeSite::ExitMethod(const std::string& text) {
  Send(lmkExit, text);
}

void TkxCodeSite::EnterMethod(const TObject* object, const std::string& text) {
  EnterMethod(object ? object->ClassName() + "." + text : text);
}

void TkxCodeSite::ExitMethod(const TObject* object, const std::string& text) {
  ExitMethod(object ? object->ClassName() + "." + text : text);
}

void TkxCodeSite::EnterMethod(const std::string& text, const std::string& format,
                              const TLogFormatArgs& args) {
  SendFormatted(lmkEnter, [&] { return text + " - " + FormatLogText(format, args); });
}

void TkxCodeSite::ExitMethod(const std::string& text, const std::string& format,
                             const TLogFormatArgs& args) {
  SendFormatted(lmkExit, [&] { return text + " - " + FormatLogText(format, args); });
}

void TkxCodeSite::SendXml(const std::string& text, const std::string& xml) {
  if (!FEnabled) return;
  SendMessage(lmkInfo, codesite::kContentXml, "Xml Data", xml, text);
}

void TkxCodeSite::SendObject(const std::string& source, const TObject* object) {
  if (!FEnabled) return;
  if (!object) {
    SendError(source + ": Call to SendObject with nil object");
    return;
  }
  const auto* published = dynamic_cast<const ICodeSitePublished*>(object);
  if (!published) {
    SendError(source + ": Object has no RTTI");
    return;
  }
  auto properties = published->PublishedProperties();
  std::sort(properties.begin(), properties.end(),
            [](const auto& a, const auto& b) { return CompareText(a.first, b.first) < 0; });
  TStringList lines;
  for (const auto& [name, value] : properties) lines.Add(name + "=" + value);
  SendMessage(lmkInfo, codesite::kContentObject, object->ClassName(), lines.Text(), source);
}

void TkxCodeSite::MemoryReport(TStringList& lines, bool withMap) {
  const TProcessMemInfo memory = ReadProcessMemInfo();
  const struct mallinfo2 heap = mallinfo2();
  const double totalVirtual = 140737488355328.0;  // the user address space of the platform
  const double committed = static_cast<double>(heap.arena + heap.hblkhd);
  const double allocated = static_cast<double>(heap.uordblks + heap.hblkhd);
  auto add = [&](const std::string& label, const std::string& value) {
    lines.Add(label + "=" + value);
  };
  auto title = [&](const std::string& text) { lines.Add(text); };

  title("Global Memory Status");
  title("--------------------");
  add("Memory Load", GroupedFigure(memory.Total > 0 ? std::floor((memory.Total - memory.Available) *
                                                                 100.0 / memory.Total)
                                                    : 0) +
                         "%");
  add("Total Physical Memory", GroupedFigure(memory.Total));
  add("Avail Physical Memory", GroupedFigure(memory.Available));
  add("Total Page File", GroupedFigure(memory.SwapTotal));
  add("Avail Page File", GroupedFigure(memory.SwapFree));
  add("Total Virtual Memory", GroupedFigure(totalVirtual));
  add("Avail Virtual Memory", GroupedFigure(totalVirtual - memory.ProcessVirtual));
  title("");
  title("Heap Status");
  title("-----------");
  add("Total Address Space", GroupedFigure(committed));
  add("Total Uncommitted", GroupedFigure(0));
  add("Total Committed", GroupedFigure(committed));
  add("Total Allocated", GroupedFigure(allocated));
  add("TotalFree", GroupedFigure(static_cast<double>(heap.fordblks)));
  add("FreeSmall", GroupedFigure(static_cast<double>(heap.fsmblks)));
  add("FreeBig", GroupedFigure(static_cast<double>(heap.fordblks - heap.fsmblks)));
  add("Unused", GroupedFigure(static_cast<double>(heap.keepcost)));
  add("Overhead", GroupedFigure(0));
  add("Heap Error Code", GroupedFigure(0));
  title("");
  title("FastMM Memory Manager Usage Summary");
  title("-----------------------------------");
  add("AllocatedBytes", GroupedFigure(allocated));
  add("OverheadBytes", GroupedFigure(committed - allocated));
  add("EfficiencyPercentage",
      GroupedFigure(committed > 0 ? std::floor(allocated * 100.0 / committed) : 0));
  title("");
  title("FastMM Memory Manager State");
  title("---------------------------");
  add("AllocatedMediumBlockCount", GroupedFigure(static_cast<double>(heap.ordblks)));
  add("TotalAllocatedMediumBlockSize", GroupedFigure(static_cast<double>(heap.uordblks)));
  add("ReservedMediumBlockAddressSpace", GroupedFigure(static_cast<double>(heap.arena)));
  add("AllocatedLargeBlockCount", GroupedFigure(static_cast<double>(heap.hblks)));
  add("TotalAllocatedLargeBlockSize", GroupedFigure(static_cast<double>(heap.hblkhd)));
  add("ReservedLargeBlockAddressSpace", GroupedFigure(static_cast<double>(heap.hblkhd)));
  title("");
  if (withMap) {
    title("FastMM Memory Manager Map of low 4GB");
    title("------------------------------------");
    add("64K block map", LowAddressMap());
    add("Legend", "<space>=Unallocated, A=Allocated, .=Reserved, s=SysAllocated,  r=SysReserved");
  }
  for (int i = 0; i < lines.Count(); ++i)
    if (lines[i].find('=') == std::string::npos) lines.SetStrings(i, lines[i] + "=");
}

void TkxCodeSite::SendMemoryStatus() {
  if (!FEnabled) return;
  TStringList lines;
  MemoryReport(lines, false);
  SendMessage(lmkInfo, codesite::kContentMemStatus, "", lines.Text(), "Memory Status");
}

}  // namespace kx
