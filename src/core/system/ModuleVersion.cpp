#include "core/system/ModuleVersion.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/SysUtils.h"

#ifndef KX_VERSION
#error "KX_VERSION (the project version) must be defined for the core library"
#endif

namespace kx {

namespace modversion_detail {

uint16_t Load16(const uint8_t* p, bool bigEndian) {
  return bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1])
                   : static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Load32(const uint8_t* p, bool bigEndian) {
  return bigEndian ? (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]
                   : uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
                         (uint32_t{p[3]} << 24);
}
uint32_t Swap32(uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

struct TElfMachine {
  uint16_t Code;
  const char* Name;
};

// Machine names of the ELF header's machine field.
constexpr TElfMachine kElfMachines[] = {
    {0, "No machine"},
    {1, "AT&T WE 32100"},
    {2, "SPARC"},
    {3, "i386"},
    {4, "m68k"},
    {5, "m88k"},
    {7, "i80860"},
    {8, "MIPS R3000 big-endian"},
    {9, "IBM System/370"},
    {10, "MIPS R3000 little-endian"},
    {15, "HPPA"},
    {17, "Fujitsu VPP500"},
    {18, "Sun's \"v8plus\""},
    {19, "Intel 80960"},
    {20, "ppc"},
    {21, "ppc_64"},
    {22, "IBM S390"},
    {36, "NEC V800 series"},
    {37, "Fujitsu FR20"},
    {38, "TRW RH-32"},
    {39, "Motorola RCE"},
    {40, "ARM"},
    {41, "Digital Alpha"},
    {42, "Hitachi SH"},
    {43, "SPARC v9 64-bit"},
    {44, "Siemens Tricore"},
    {45, "Argonaut RISC Core"},
    {46, "Hitachi H8/300"},
    {47, "Hitachi H8/300H"},
    {48, "Hitachi H8S"},
    {49, "Hitachi H8/500"},
    {50, "Intel Merced"},
    {51, "Stanford MIPS-X"},
    {52, "Motorola Coldfire"},
    {53, "Motorola M68HC12"},
    {54, "Fujitsu MMA Multimedia Accelerato"},
    {55, "Siemens PCP"},
    {56, "Sony nCPU embeeded RISC"},
    {57, "Denso NDR1 microprocessor"},
    {58, "Motorola Start*Core processor"},
    {59, "Toyota ME16 processor"},
    {60, "STMicroelectronic ST100 processor"},
    {61, "Advanced Logic Corp. Tinyj emb.fa"},
    {62, "x86_64"},
    {63, "Sony DSP Processor"},
    {66, "Siemens FX66 microcontroller"},
    {67, "STMicroelectronics ST9+ 8/16 mc"},
    {68, "STmicroelectronics ST7 8 bit mc"},
    {69, "Motorola MC68HC16 microcontroller"},
    {70, "Motorola MC68HC11 microcontroller"},
    {71, "Motorola MC68HC08 microcontroller"},
    {72, "Motorola MC68HC05 microcontroller"},
    {73, "Silicon Graphics SVx"},
    {74, "STMicroelectronics ST19 8 bit mc"},
    {75, "Digital VAX"},
    {76, "Axis Communications 32-bit embedded processor"},
    {77, "Infineon Technologies 32-bit embedded processor"},
    {78, "Element 14 64-bit DSP Processor"},
    {79, "LSI Logic 16-bit DSP Processor"},
    {80, "Donald Knuth's educational 64-bit processor"},
    {81, "Harvard University machine-independent object files"},
    {82, "SiTera Prism"},
    {83, "Atmel AVR 8-bit microcontroller"},
    {84, "Fujitsu FR30"},
    {85, "Mitsubishi D10V"},
    {86, "Mitsubishi D30V"},
    {87, "NEC v850"},
    {88, "Mitsubishi M32R"},
    {89, "Matsushita MN10300"},
    {90, "Matsushita MN10200"},
    {91, "picoJava"},
    {92, "OpenRISC 32-bit embedded processor"},
    {93, "ARC Cores Tangent-A5"},
    {94, "Tensilica Xtensa Architecture"},
    {0x9026, "ALPHA"},
};

std::string ElfAbiName(uint8_t abi) {
  switch (abi) {
    case 0:
      return "SysV";
    case 1:
      return "HPUX";
    case 2:
      return "NetBSD";
    case 3:
      return "Linux";
    case 6:
      return "Solaris";
    case 7:
      return "IBM_AIX";
    case 8:
      return "SGI_Irix";
    case 9:
      return "FreeBSD";
    case 10:
      return "Compaq_TRU64_UNIX";
    case 11:
      return "Novell_Modesto";
    case 12:
      return "OpenBSD";
    case 97:
      return "ARM";
    case 255:
      return "Standalone_(embedded)_application";
    default:
      return {};
  }
}

std::string ElfMachineName(uint16_t machine) {
  for (const auto& entry : kElfMachines)
    if (entry.Code == machine) return entry.Name;
  return {};
}

// A decimal part of a version text; 0 when empty or not a number.
uint16_t VersionPart(const std::string& text) {
  if (text.empty()) return 0;
  uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(c - '0'), 0xFFFFFFu);
  }
  return static_cast<uint16_t>(value);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace modversion_detail

// ---- Header readers ----------------------------------------------------------

void TModuleHeaderReader::Open(const std::string& fileName) {
  FStream.reset();
  FStream = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
}

int64_t TModuleHeaderReader::ReadAt(int64_t offset, void* buffer, int64_t count) {
  if (FStream->Seek(offset, soBeginning) != offset) return 0;
  int64_t done = 0;
  while (done < count) {
    const int64_t got = FStream->Read(static_cast<uint8_t*>(buffer) + done, count - done);
    if (got <= 0) break;
    done += got;
  }
  return done;
}

std::string TPEFile::PlatformText(const std::string& fileName) {
  using modversion_detail::Load16;
  using modversion_detail::Load32;
  Open(fileName);
  uint8_t dos[64];
  if (ReadAt(0, dos, sizeof dos) != sizeof dos) return {};
  const uint32_t headerOffset = Load32(dos + 60, false);
  if (Load16(dos, false) != 23117 || headerOffset >= 1024) return {};
  uint8_t header[52];
  if (ReadAt(headerOffset, header, sizeof header) != sizeof header ||
      Load32(header, false) != 0x00004550)  // "PE" 0 0
    throw Exception("Invalild EXE File PE signature not found");
  std::string processor = "unknown";
  std::string system = "unknownOSplatform";
  switch (Load16(header + 4, false)) {
    case 0x014C:
      processor = "i386";
      system = "win32";
      break;
    case 0x0200:
      processor = "IA64";
      system = "win64";
      break;
    case 0x8664:
      processor = "x64";
      system = "win64";
      break;
    default:
      break;
  }
  // The optional header's magic (PE32 or PE32+) at offset 24 does not enter the text.
  return system + "-" + processor;
}

std::string TMachOFile::PlatformTextAt(const std::string& fileName, int64_t offset) {
  using modversion_detail::Load32;
  Open(fileName);
  uint8_t header[28];
  if (ReadAt(offset, header, sizeof header) != sizeof header) return {};
  const uint32_t magic = Load32(header, false);
  bool is64, swapped;
  switch (magic) {
    case 0xFEEDFACE:
      is64 = false;
      swapped = false;
      break;
    case 0xCEFAEDFE:
      is64 = false;
      swapped = true;
      break;
    case 0xFEEDFACF:
      is64 = true;
      swapped = false;
      break;
    case 0xCFFAEDFE:
      is64 = true;
      swapped = true;
      break;
    default:
      return {};
  }
  // The file type at offset 12 (executable, library) does not enter the text.
  const uint32_t cpu = Load32(header + 4, swapped);
  std::string processor;
  switch (cpu) {
    case 7:
      processor = "i386";
      break;
    case 0x01000007:
      processor = "X86_64";
      break;
    case 18:
      processor = "ppc";
      break;
    case 0x01000012:
      processor = "ppc64";
      break;
    default:
      processor = "unknown";
      break;
  }
  return std::string(is64 ? "darwin64" : "darwin32") + "-" + processor;
}

std::string TFATFile::PlatformText(const std::string& fileName) {
  using modversion_detail::Load32;
  Open(fileName);
  uint8_t header[8];
  if (ReadAt(0, header, sizeof header) != sizeof header) return {};
  const uint32_t magic = Load32(header, false);
  bool swapped;
  if (magic == 0xCAFEBABE)
    swapped = false;
  else if (magic == 0xBEBAFECA)
    swapped = true;  // the usual big-endian fat file
  else
    return {};
  const uint32_t count = Load32(header + 4, swapped);
  std::vector<std::string> texts;
  TMachOFile machO;
  // An entry that lies past the end of the file ends the list: a damaged or
  // foreign file (Java class files share the magic) cannot make this run long.
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t entry[20];
    if (ReadAt(8 + 20 * int64_t{i}, entry, sizeof entry) != sizeof entry) break;
    const std::string text = machO.PlatformTextAt(fileName, Load32(entry + 8, swapped));
    if (!text.empty()) texts.push_back(text);
  }
  std::sort(texts.begin(), texts.end());
  std::string joined;
  for (const auto& text : texts) joined += (joined.empty() ? "" : "/") + text;
  return joined;
}

std::string TElfFile::PlatformText(const std::string& fileName) {
  using modversion_detail::Load16;
  using modversion_detail::Load32;
  Open(fileName);
  uint8_t header[64];
  const int64_t got = ReadAt(0, header, sizeof header);
  if (got < 24 || header[0] != 0x7F || header[1] != 'E' || header[2] != 'L' || header[3] != 'F')
    return {};
  const uint8_t elfClass = header[4];
  if (elfClass != 1 && elfClass != 2) return {};
  const bool bigEndian = header[5] == 2;
  if (header[6] == 0 || Load32(header + 20, bigEndian) == 0) return {};
  return modversion_detail::ElfAbiName(header[7]) + (elfClass == 2 ? "-64" : "-32") + "-" +
         modversion_detail::ElfMachineName(Load16(header + 18, bigEndian));
}

std::string ModulePlatformText(const std::string& fileName) {
  std::string text = TPEFile().PlatformText(fileName);
  if (text.empty()) text = TMachOFile().PlatformText(fileName);
  if (text.empty()) text = TFATFile().PlatformText(fileName);
  if (text.empty()) text = TElfFile().PlatformText(fileName);
  return text;
}

bool ReadModuleVersion(const std::string& fileName, uint16_t& major, uint16_t& minor,
                       uint16_t& release, uint16_t& build, std::string& platformText) {
  platformText = ModulePlatformText(fileName);
  major = minor = release = build = 0;
  if (!modversion_detail::SameFile(fileName, "/proc/self/exe")) return false;
  const TModuleVersion own = TModuleVersion::CreateFromText(KX_VERSION);
  major = own.Major();
  minor = own.Minor();
  release = own.Release();
  build = own.Build();
  return true;
}

TDateTime FileLastWriteTime(const std::string& path) {
  TSearchRec rec;
  const int error = FindFirst(path, faAnyFile, rec);
  if (error != 0) RaiseLastOSError(error);
  const TDateTime stamp = rec.TimeStamp;
  FindClose(rec);
  return stamp;
}

// ---- TModuleVersion ------------------------------------------------------------

TModuleVersion TModuleVersion::CreateForFile(const std::string& fileName) {
  TModuleVersion version;
  version.FFileName = fileName;
  ReadModuleVersion(fileName, version.FMajor, version.FMinor, version.FRelease, version.FBuild,
                    version.FPlatformText);
  return version;
}

TModuleVersion TModuleVersion::CreateForProgram() {
  return CreateForFile(ProgramFileName());
}

TModuleVersion TModuleVersion::CreateFromText(const std::string& text) {
  using modversion_detail::VersionPart;
  std::string work = StringReplace(text, " (Build ", ".", rfReplaceAll);
  work = StringReplace(work, ")", "", rfReplaceAll);
  TModuleVersion version;
  const int bracket = Pos(" [", work);
  if (bracket > 0) {
    std::string rest = Copy(work, bracket + 2);
    const int close = Pos("]", rest);
    version.FPlatformText = close > 0 ? Copy(rest, 1, close - 1) : rest;
    work = Copy(work, 1, bracket - 1);
  }
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = work.find('.', start);
    parts.push_back(work.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos || parts.size() == 4) break;
    start = dot + 1;
  }
  parts.resize(4);
  version.FMajor = VersionPart(parts[0]);
  version.FMinor = VersionPart(parts[1]);
  version.FRelease = VersionPart(parts[2]);
  version.FBuild = VersionPart(parts[3]);
  return version;
}

std::string TModuleVersion::GetVersionText() const {
  std::string text = std::to_string(FMajor) + "." + std::to_string(FMinor);
  if (FRelease != 0) text += "." + std::to_string(FRelease);
  if (FBuild != 0) text += " (Build " + std::to_string(FBuild) + ")";
  return text + " [" + FPlatformText + "]";
}

int TModuleVersion::Compare(uint16_t major, uint16_t minor, uint16_t release,
                            uint16_t build) const {
  const uint16_t mine[4] = {FMajor, FMinor, FRelease, FBuild};
  const uint16_t theirs[4] = {major, minor, release, build};
  for (int i = 0; i < 4; ++i) {
    if (mine[i] < theirs[i]) return -1;
    if (mine[i] > theirs[i]) return 1;
  }
  return 0;
}

bool TModuleVersion::IsNewerThan(const TModuleVersion& other) const {
  if (IsZero()) return false;
  return Compare(other.FMajor, other.FMinor, other.FRelease, other.FBuild) > 0;
}

bool TModuleVersion::IsAtLeast(uint16_t major, uint16_t minor, uint16_t release,
                               uint16_t build) const {
  if (IsZero()) return false;
  return Compare(major, minor, release, build) >= 0;
}

std::string TModuleVersion::BuildDescription() {
  try {
    if (auto text = TryFindResource("Text", "BUILD_DESC")) return std::string(*text);
  } catch (...) {
  }
  return {};
}

}  // namespace kx
