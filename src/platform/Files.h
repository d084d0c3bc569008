// Files, folders and paths. The path delimiter is '/', but every routine here
// (and the file streams) accepts both '\' and '/' as separators, because paths
// arrive from configuration, messages and older installations in either form:
// routines that touch the file system use the name with '\' turned into '/'.
//
// All routines are thread safe except SetCommandLine, which main calls once
// before any thread starts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FileHandle.h"

namespace kx {

inline constexpr char PathDelim = '/';
inline constexpr char DriveDelim = '\0';
inline constexpr char PathSep = ':';

// Whether c is '/' or '\'.
bool IsPathDelimiter(char c);
// Every '\' becomes '/'.
std::string NormalizePath(std::string_view path);

// The folder part with its trailing separator ("/a/b/" of "/a/b/c.txt"); "" when none.
std::string ExtractFilePath(std::string_view fileName);
// The folder part without a trailing separator (a root keeps its "/").
std::string ExtractFileDir(std::string_view fileName);
// The part after the last separator.
std::string ExtractFileName(std::string_view fileName);
// The extension with its dot (".txt"); "" when the name part has no dot.
std::string ExtractFileExt(std::string_view fileName);
// Replaces (or adds, or with "" removes) the extension of the name part.
std::string ChangeFileExt(std::string_view fileName, std::string_view extension);
// Appends '/' unless the path ends in a separator already ("" stays "").
std::string IncludeTrailingPathDelimiter(std::string_view path);
// Removes one trailing separator unless the path is the root "/".
std::string ExcludeTrailingPathDelimiter(std::string_view path);
// An absolute, normalised form ('/' separators, "." and ".." resolved as text,
// relative names taken from the current folder). Symbolic links are not resolved.
std::string ExpandFileName(std::string_view fileName);

bool FileExists(const std::string& fileName);      // a regular file (links followed)
bool DirectoryExists(const std::string& dirName);  // a folder (links followed)
// Creates the folder and every missing parent; true when the folder exists
// afterwards. An empty name raises EInOutError "Unable to create directory".
bool ForceDirectories(const std::string& dirName);
bool CreateDir(const std::string& dirName);
bool RemoveDir(const std::string& dirName);
bool DeleteFile(const std::string& fileName);
// Fails (false) when newName exists already, as the run time does.
bool RenameFile(const std::string& oldName, const std::string& newName);
// Replaces newName when it exists (atomic within one file system).
bool RenameFileReplacing(const std::string& oldName, const std::string& newName);

// The modification time as Unix seconds, or -1 when the file does not exist.
int64_t FileAge(const std::string& fileName);
// The modification time as a local date-time; false when the file does not exist.
[[nodiscard]] bool FileAge(const std::string& fileName, TDateTime& value);
// Unix seconds (as FileAge answers) to a local date-time.
TDateTime FileDateToDateTime(int64_t fileDate);
// Size in bytes, or -1 when the file does not exist.
int64_t FileSize(const std::string& fileName);

std::string GetCurrentDir();
bool SetCurrentDir(const std::string& dirName);

// The command line: main calls SetCommandLine once. ParamStr(0) is the
// program's own path; 1..ParamCount() the arguments; "" beyond.
void SetCommandLine(int argc, const char* const* argv);
int ParamCount();
std::string ParamStr(int index);
// The absolute path of the running program (from /proc/self/exe).
std::string ProgramFileName();

// Directory listing. Attributes as the run time has them; on this platform a
// name starting with '.' counts as hidden, a file without write permission as
// read-only. "." and ".." are never listed.
inline constexpr int faReadOnly = 0x01;
inline constexpr int faHidden = 0x02;
inline constexpr int faSysFile = 0x04;
inline constexpr int faDirectory = 0x10;
inline constexpr int faArchive = 0x20;
inline constexpr int faSymLink = 0x40;
inline constexpr int faNormal = 0x80;
inline constexpr int faAnyFile = 0x1FF;

struct TSearchRec {
  std::string Name;  // the name within the folder
  int64_t Size = 0;
  int Attr = 0;
  TDateTime TimeStamp = 0;  // local modification time
  int64_t Time = 0;         // modification time, Unix seconds
  // Listing state (owned; released by FindClose or when the record goes).
  std::shared_ptr<void> FindHandle;
  std::string FindMask;
  std::string FindFolder;
  int FindAttr = 0;
};

// Wildcard match of a name: '*' any run, '?' one character, ASCII case ignored;
// "*.*" matches every name, also one without a dot.
bool MatchesMask(std::string_view name, std::string_view mask);

// path is a folder and a mask ("/data/in/*.hl7"). Files are listed always;
// folders, hidden and system entries only when attr asks for them
// (faDirectory, faHidden, faSysFile). Answers 0 on success and an errno value
// (ENOENT when nothing matches) otherwise.
int FindFirst(const std::string& path, int attr, TSearchRec& rec);
int FindNext(TSearchRec& rec);
void FindClose(TSearchRec& rec);

// The whole file as bytes. Raises EFOpenError when it cannot be opened and
// EReadError when it cannot be read.
std::string ReadFileToString(const std::string& fileName);
// The same without raising: false when the file cannot be opened or read
// (bytes then holds what was read, if anything).
[[nodiscard]] bool TryReadFileToString(const std::string& fileName, std::string& bytes);

// A new file of the caller's own (mkstemp: mode 0600, created exclusively).
// name ends in "XXXXXX", which becomes a unique text; afterwards name is the
// new file's name. An invalid handle (errno says why) when none was made.
[[nodiscard]] TFileHandle OpenUniqueFile(std::string& name);
// The same, closed at once: the name of the new empty file. Raises EOSError.
std::string CreateUniqueFile(const std::string& pattern);

// Writes the bytes to a new temporary file in the same folder, flushes it to
// disk and renames it over fileName, so that readers see either the old or the
// new content and never a partial file. Raises EFCreateError or EWriteError;
// the temporary file is removed on failure.
void WriteStringToFileAtomic(const std::string& fileName, std::string_view bytes);

}  // namespace kx
