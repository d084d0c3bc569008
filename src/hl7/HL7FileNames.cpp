#include "hl7/HL7FileNames.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/system/TempFiles.h"
#include "core/text/TextFilters.h"
#include "hl7/HL7RegistrarIntf.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

std::string WithTrailingSlash(std::string folder) {
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// The last path element of a name given with "/" or "\" separators.
std::string BaseNameOf(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  return base == "." || base == ".." ? std::string() : base;
}

// Creates the file when no file of that name exists; raises on errors other
// than an existing name.
bool CreateExclusively(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  if (errno == EEXIST) return false;
  throw EInOutError("Cannot create file '" + path + "': " + std::strerror(errno));
}

// A suffix names no folder.
std::string WithoutSeparators(const std::string& text) {
  std::string kept;
  for (char c : text)
    if (c != '/' && c != '\\') kept += c;
  return kept;
}

[[noreturn]] void RaiseNoUniqueName(const std::string& path) {
  throw EInOutError("No unique name left for '" + path + "'");
}

// folder + base + extension, then base + "_n" + extension; the number added
// (0 for none).
std::string CreateNumbered(const std::string& folder, const std::string& base,
                           const std::string& extension, int& added) {
  for (added = 0; added < kMaxUniqueNameAttempts; ++added) {
    const std::string path =
        folder + base + (added ? "_" + std::to_string(added) : std::string()) + extension;
    if (CreateExclusively(path)) return path;
  }
  RaiseNoUniqueName(folder + base + extension);
}

// Extension and base of a base name: the extension from the last "."; the
// base is the name cut before the first occurrence of the extension text.
void SplitName(const std::string& name, std::string& base, std::string& extension) {
  const size_t dot = name.rfind('.');
  extension = dot == std::string::npos ? std::string() : name.substr(dot);
  base = extension.empty() ? name : name.substr(0, name.find(extension));
}

}  // namespace

std::string UniqueFileNameInDir(const std::string& folder, const std::string& suffix) {
  const std::string directory = WithTrailingSlash(folder);
  const std::string process = std::to_string(::getpid());
  for (int attempt = 0; attempt < kMaxUniqueNameAttempts; ++attempt) {
    const std::string path = directory +
                             Format("%.8d", {GetHL7Registrar()->NewCDSSequenceNumber()}) + "-" +
                             process + WithoutSeparators(suffix);
    if (CreateExclusively(path)) return path;
  }
  RaiseNoUniqueName(directory + suffix);
}

std::string GetUniqueTempFileName(const std::string& suffix) {
  return UniqueFileNameInDir(GetTempDir(), suffix);
}

std::string GetUniqueHL7FileName(const std::string& fileName, const std::string& folder) {
  const std::string name = BaseNameOf(fileName);
  if (name.empty()) return UniqueFileNameInDir(folder, ".HL7");
  std::string base, extension;
  SplitName(name, base, extension);
  if (base.empty()) base = "HL7data";
  int added;
  return CreateNumbered(WithTrailingSlash(folder), base, extension, added);
}

bool GetUniqueFileName(const std::string& fileName, const std::string& folder, std::string& name) {
  std::string base, extension;
  SplitName(BaseNameOf(fileName), base, extension);
  if (base.empty()) base = "NoFilenameSupplied";
  int added;
  name = CreateNumbered(WithTrailingSlash(folder), base, extension, added);
  return added > 0;
}

std::string CreateUniqueDir(const std::string& path) {
  std::string base = path;
  for (char& c : base)
    if (c == '\\') c = '/';
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  for (int added = 0; added < kMaxUniqueNameAttempts; ++added) {
    const std::string candidate = added ? base + "_" + std::to_string(added) : base;
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate + "/";
    if (errno != EEXIST) throw Exception("Cannot create directory '" + path + "'");
  }
  throw Exception("Cannot create directory '" + path + "'");
}

std::string SafeFileNameWithExt(const std::string& name, const std::string& extension) {
  std::string safe = Trim(name).empty() ? std::string() : MakeSafeFileName(name);
  if (safe.empty()) safe = MakeSafeFileName(GetHL7Registrar()->NewMessageControlID());
  return safe + extension;
}

}  // namespace kx
