// Whole-file reading and writing for tests, written on the standard library
// alone so that it checks the system's own file functions from outside.
#pragma once

#include <string>

namespace kx::test {

// The file's bytes; empty when it does not exist or cannot be read.
std::string ReadFileBytes(const std::string& fileName);
// Replaces the file with the bytes; throws std::runtime_error when it cannot.
void WriteFileBytes(const std::string& fileName, const std::string& bytes);
// The permission bits of a file or folder (mode & 07777); -1 when it is missing.
int FileMode(const std::string& path);
// The process's open descriptors; with a path, only those open on that file.
int OpenDescriptorCount(const std::string& path = {});
// A path under tests/data, e.g. TestDataPath("fuzz/json").
std::string TestDataPath(const std::string& relative);

}  // namespace kx::test
