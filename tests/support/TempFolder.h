// A fresh folder under the system's temporary folder for one test, removed
// with everything in it when the object goes.
#pragma once

#include <string>

namespace kx::test {

class TTempFolder {
 public:
  TTempFolder();  // throws std::runtime_error when no folder can be made
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // The folder with a trailing '/'.
  const std::string& Path() const { return FPath; }
  // The full name of a file in the folder.
  std::string File(const std::string& name) const { return FPath + name; }
  // Writes the bytes to the named file in the folder; answers its full name.
  std::string Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string FPath;
};

}  // namespace kx::test
