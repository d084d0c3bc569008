// Shared pieces of the XML tests: the library registered once for the run (as
// the program's start-up does), temporary folders, files, and the outside
// programs used as oracles (xmllint, xsltproc) run as child processes with a
// time limit.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kx::test {

struct TRunResult {
  int ExitCode = -1;
  std::string Output;  // standard output
  std::string Errors;  // standard error
};

// Runs the program (found on PATH) with the arguments, no shell, at most 60 s.
TRunResult RunProgram(const std::vector<std::string>& arguments);

// A fresh folder under the system's temporary folder, removed with its content.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::filesystem::path& Path() const { return FPath; }
  // The full path of a file in the folder.
  std::string File(const std::string& name) const { return (FPath / name).string(); }

 private:
  std::filesystem::path FPath;
};

void WriteFileText(const std::string& fileName, const std::string& text);
std::string ReadFileText(const std::string& fileName);
// A file under tests/data/xml.
std::string DataFile(const std::string& name);

// xmllint's canonical form (C14N 1.0 with comments) of a file after its
// whitespace-only text nodes are dropped (identity transform with
// xsl:strip-space through xsltproc). Fails the test when a tool fails.
std::string CanonicalWithoutBlankText(const std::string& fileName, const TTempDir& temp);

}  // namespace kx::test
