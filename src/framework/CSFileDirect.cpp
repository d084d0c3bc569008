#include "framework/CSFileDirect.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/Files.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

int32_t ReadRecord32(const uint8_t* record, size_t offset) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(record[offset + i]) << (8 * i);
  return static_cast<int32_t>(value);
}

// A NUL-terminated text of at most size - 1 characters in a fixed field.
std::string ReadRecordField(const uint8_t* record, size_t offset, size_t size) {
  const char* start = reinterpret_cast<const char*>(record + offset);
  return std::string(start, strnlen(start, size - 1));
}

bool RecordKindIsWritten(int32_t kind) {
  return (kind >= 0 && kind <= 11) || (kind >= 16 && kind <= 44);
}

}  // namespace

TkxCSFileDirect::~TkxCSFileDirect() {
  FFile.Reset();
}

void TkxCSFileDirect::SetPath(const std::string& value) {
  if (value == FPath) return;
  Close();
  std::string path = ChangeFileExt(value, ".csl");
  if (path.size() > 1 && path.front() == '"' && path.back() == '"')
    path = path.substr(1, path.size() - 2);
  FPath = path;
  const std::string folder = ExtractFilePath(path);
  if (!folder.empty() && !DirectoryExists(folder)) {
    FPath.clear();
    if (!FSilentErrors) throw ECSFileDirect(Format("Invalid Log file path: %s", {path}));
  }
}

std::string TkxCSFileDirect::PartName(int32_t part) const {
  if (FMaxParts <= 1) return FPath;
  std::string extension = ExtractFileExt(FPath);
  if (extension.empty()) extension = ".csl";
  const size_t at = FPath.find(extension);
  const std::string stem = at == std::string::npos ? FPath : FPath.substr(0, at);
  const size_t width = static_cast<size_t>(std::floor(std::log10(static_cast<double>(FMaxParts))));
  std::string number = std::to_string(part);
  if (number.size() < width) number.insert(0, width - number.size(), ' ');
  return stem + number + extension;
}

bool TkxCSFileDirect::OpenFile(const std::string& fileName) {
  const std::string name = NormalizePath(fileName);
  if (FileExists(name)) {
    FFile.Reset(open(name.c_str(), O_RDWR | O_CLOEXEC));
  } else {
    const std::string folder = ExtractFilePath(name);
    if (!folder.empty() && !DirectoryExists(folder)) {
      if (!FSilentErrors) throw ECSFileDirect(Format("Log file path is invalid: %s", {fileName}));
      return false;
    }
    FFile.Reset(name.empty() ? -1 : open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640));
  }
  if (!FFile.Valid()) {
    if (!FSilentErrors) throw ECSFileDirect(Format("Log file could not be opened: %s", {fileName}));
    return false;
  }
  FOpen = true;
  return true;
}

void TkxCSFileDirect::Close() {
  FFile.Reset();
  FOpen = false;
}

std::string TkxCSFileDirect::RecordText(const uint8_t* record, size_t size) {
  using namespace codesite;
  if (size < kHeaderSize + 1) throw ECSFileDirect("Message record too short");
  const int32_t textLength = ReadRecord32(record, kTextLengthOffset);
  const int32_t detailsLength = ReadRecord32(record, kDetailsLengthOffset);
  if (textLength < 0 || detailsLength < 0 ||
      kHeaderSize + static_cast<size_t>(textLength) + static_cast<size_t>(detailsLength) + 1 > size)
    throw ECSFileDirect("Message record lengths do not fit the record");
  const char* textStart = reinterpret_cast<const char*>(record + kHeaderSize);
  const std::string dispatchId = ReadRecordField(record, kDispatchIdOffset, kDispatchIdSize);
  const std::string typeName = ReadRecordField(record, kTypeNameOffset, kNameSize);
  const std::string category = ReadRecordField(record, kCategoryOffset, kNameSize);
  const int32_t color = ReadRecord32(record, kCategoryColorOffset);

  TStringList items;
  items.Add("MsgType=" + std::to_string(ReadRecord32(record, kKindOffset)));
  items.Add("MsgContent=" + std::to_string(ReadRecord32(record, kContentOffset)));
  if (!dispatchId.empty()) items.Add("DispatchID=" + dispatchId);
  items.Add("MsgText=" + std::string(textStart, static_cast<size_t>(textLength)));
  if (detailsLength > 0)
    items.Add("Details=" + std::string(textStart + textLength, static_cast<size_t>(detailsLength)));
  items.Add("TimeStamp=" + std::to_string(ReadRecord32(record, kDateOffset)) + "." +
            std::to_string(ReadRecord32(record, kTimeOffset)));
  items.Add("ProcessID=" +
            std::to_string(static_cast<uint32_t>(ReadRecord32(record, kProcessIdOffset))));
  items.Add("ThreadName=" +
            std::to_string(static_cast<uint32_t>(ReadRecord32(record, kThreadIdOffset))));
  items.Add("AppName=" + ReadRecordField(record, kApplicationNameOffset, kNameSize));
  items.Add("ComputerName=" + ReadRecordField(record, kComputerNameOffset, kComputerNameSize));
  if (!typeName.empty()) items.Add("TypeName=" + typeName);
  if (!category.empty()) items.Add("Category=" + category);
  if ((color & 0xFFFFFF) != 0xFFFFFF) items.Add("CategoryColor=" + std::to_string(color));
  items.SetDelimiter('|');
  items.SetQuoteChar('"');
  items.SetStrictDelimiter(false);
  return "<BOM>" + items.DelimitedText() + "<EOM>";
}

int TkxCSFileDirect::WriteMessage(int32_t kind, size_t size, const uint8_t* record) {
  if (kind == 91 || kind == 92) return 1;
  if (size < codesite::kHeaderSize ||
      !RecordKindIsWritten(ReadRecord32(record, codesite::kKindOffset)))
    return 1;
  if (!FKeepOpen || !FOpen) {
    FCurrentFileName = PartName(1);
    if (!OpenFile(FCurrentFileName)) return 1;
  }
  off_t fileSize = lseek(FFile.Get(), 0, SEEK_END);
  if (fileSize < 0) throw EInOutError("Log file seek failed: " + std::string(std::strerror(errno)));
  if (FMaxSize > 0 && fileSize >= static_cast<off_t>(FMaxSize) * 1024) {
    Close();
    for (int32_t n = FMaxParts - 1; n >= 1; --n) {
      const std::string next = NormalizePath(PartName(n + 1));
      if (FileExists(next)) DeleteFile(next);
      (void)RenameFile(NormalizePath(PartName(n)), next);
    }
    DeleteFile(NormalizePath(PartName(1)));
    FCurrentFileName = PartName(1);
    if (!OpenFile(FCurrentFileName)) return 1;
  }
  const std::string text = RecordText(record, size);
  std::string buffer(8, '\0');
  const uint32_t length = static_cast<uint32_t>(text.size());
  for (int i = 0; i < 4; ++i) {
    buffer[i] = static_cast<char>((codesite::kRecordMarker >> (8 * i)) & 0xFF);
    buffer[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  }
  buffer += text;
  const ssize_t written = write(FFile.Get(), buffer.data(), buffer.size());
  if (written < static_cast<ssize_t>(buffer.size())) {
    FOpen = false;
    FFile.Reset();
    throw ECSFileDirect(Format("Incomplete messages written to log file: %s", {FCurrentFileName}));
  }
  if (!FKeepOpen) Close();
  return 1;
}

}  // namespace kx
