#include "core/text/TextFiles.h"

#include <algorithm>

#include "core/text/TextDetail.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace kx {

namespace textfiles {

struct TNumberedName {
  std::string Base;    // without its trailing digits
  std::string Digits;  // the trailing digits ("" when none)
  std::string Extension;
};

TNumberedName SplitNumberedName(const std::string& FileName) {
  TNumberedName name;
  const size_t dot = FileName.find('.');
  name.Base = dot == std::string::npos ? FileName : FileName.substr(0, dot);
  name.Extension = dot == std::string::npos ? std::string() : FileName.substr(dot + 1);
  size_t digits = name.Base.size();
  while (digits > 0 && textdetail::IsAsciiDigit(name.Base[digits - 1])) --digits;
  if (digits > 0) {  // a base made only of digits has no number
    name.Digits = name.Base.substr(digits);
    name.Base.resize(digits);
  }
  return name;
}

// Decimal digits plus one, without leading zeros ("" counts as 0).
std::string IncrementDigits(const std::string& Digits) {
  std::string number = Digits.substr(std::min(Digits.find_first_not_of('0'), Digits.size()));
  for (size_t i = number.size(); i-- > 0;) {
    if (number[i] != '9') {
      ++number[i];
      return number;
    }
    number[i] = '0';
  }
  return "1" + number;
}

std::string ReadWholeStream(TStream& Stream) {
  std::string result;
  char chunk[65536];
  for (;;) {
    const int64_t read = Stream.Read(chunk, sizeof chunk);
    if (read <= 0) break;
    result.append(chunk, static_cast<size_t>(read));
  }
  return result;
}

std::string ReadWholeFile(const std::string& Filename, uint16_t ShareMode) {
  TFileStream stream(Filename, fmOpenRead | ShareMode);
  const int64_t expected = stream.Size();
  std::string content = ReadWholeStream(stream);
  // A failing read looks like the end of the file: a file that comes out shorter
  // than it was when opened was not read whole.
  if (static_cast<int64_t>(content.size()) < expected) throw EReadError("Stream read error");
  return content;
}

void WriteWholeFile(const std::string& Filename, const void* Data, size_t Count) {
  TFileStream stream(Filename, fmCreate | fmShareExclusive);
  if (Count > 0) stream.WriteBuffer(Data, static_cast<int64_t>(Count));
}

}  // namespace textfiles

// --- File names -------------------------------------------------------------

std::string ExtractFilenameWithoutExtension(const std::string& Filename) {
  const std::string name = ExtractFileName(Filename);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string MakeFileExt(const std::string& FileName, const std::string& NewExt) {
  if (NewExt.empty()) return FileName.substr(0, FileName.find('.'));
  size_t nameStart = FileName.size();
  while (nameStart > 0 && !IsPathDelimiter(FileName[nameStart - 1])) --nameStart;
  const size_t dot = FileName.rfind('.');
  if (dot == std::string::npos || dot < nameStart) return FileName + "." + NewExt;
  return FileName.substr(0, dot) + "." + NewExt;
}

std::string IncrementFileName(const std::string& FileName) {
  const textfiles::TNumberedName name = textfiles::SplitNumberedName(FileName);
  return name.Base + textfiles::IncrementDigits(name.Digits) + "." + name.Extension;
}

std::string NumberedFileName(const std::string& FileName, int Number) {
  const textfiles::TNumberedName name = textfiles::SplitNumberedName(FileName);
  return name.Base + std::to_string(Number) + "." + name.Extension;
}

std::string UnNumberedFileName(const std::string& FileName) {
  const textfiles::TNumberedName name = textfiles::SplitNumberedName(FileName);
  return name.Base + "." + name.Extension;
}

// --- Files and streams --------------------------------------------------------

std::string LoadFileAsString(const std::string& Filename) {
  return textfiles::ReadWholeFile(Filename, fmShareDenyWrite);
}

TBytes LoadFileToBytes(const std::string& Filename) {
  const std::string content = textfiles::ReadWholeFile(Filename, fmShareDenyWrite);
  return TBytes(content.begin(), content.end());
}

std::string ReadFileAsString(const std::string& Filename) {
  return textfiles::ReadWholeFile(Filename, fmShareExclusive);
}

void SaveStringAsFile(const std::string& Filename, const std::string& S) {
  textfiles::WriteWholeFile(Filename, S.data(), S.size());
}

void WriteStringToFile(const std::string& Filename, const std::string& S) {
  SaveStringAsFile(Filename, S);
}

void SaveBytesToFile(const std::string& Filename, const TBytes& Bytes) {
  textfiles::WriteWholeFile(Filename, Bytes.data(), Bytes.size());
}

void WriteStringToStream(const std::string& S, TStream& Stream) {
  Stream.SetSize(0);
  Stream.SetPosition(0);
  if (!S.empty()) Stream.WriteBuffer(S);
}

std::string StreamToString(TStream& Stream) {
  if (const auto* strings = dynamic_cast<const TStringStream*>(&Stream))
    return strings->DataString();
  Stream.SetPosition(0);
  return textfiles::ReadWholeStream(Stream);
}

TBytes StreamToBytes(TStream& Stream) {
  Stream.SetPosition(0);
  const std::string content = textfiles::ReadWholeStream(Stream);
  return TBytes(content.begin(), content.end());
}

}  // namespace kx
