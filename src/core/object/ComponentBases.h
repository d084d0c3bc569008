// Bases of many of the system's components and three small containers: the
// data module that logs exceptions of its creation and destruction events,
// the component that carries a binary file, the reference-counted property
// bag and the list of typed error messages.
//
// Not thread safe: each object belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Component.h"
#include "platform/StringList.h"

namespace kx {

class TStream;

// A data module whose OnCreate or OnDestroy exception is written to the
// framework log (with a back trace, at "<class name>.DoCreate" or
// ".DoDestroy") and raised again: creation exceptions always reach the code
// that creates the module.
class TkxDataModule : public TDataModule {
 public:
  using TDataModule::TDataModule;

 protected:
  void DoCreate() override;
  void DoDestroy() override;
  bool HandleCreateException() override { return false; }
};

// A component that carries a binary file (its name and its bytes).
class TkxBinaryFile : public TComponent {
 public:
  using TComponent::TComponent;

  const std::string& BinaryName() const { return FBinaryName; }
  // A non-empty value: its file-name part becomes the name and, unless the
  // component is being loaded, the file is loaded when it exists. An empty
  // value clears the name and frees the data.
  void SetBinaryName(const std::string& value);

  // Replaces the data by the bytes from the stream's position to its end.
  virtual void LoadFromStream(TStream& Stream);
  // Writes the data; nothing when empty.
  virtual void SaveToStream(TStream& Stream) const;
  // Raises the platform's file errors.
  void LoadFromFile(const std::string& FileName);

  const std::string& Data() const { return FData; }
  int64_t Size() const { return static_cast<int64_t>(FData.size()); }

  // Both empty, or the same class with the same bytes.
  bool Equals(const TkxBinaryFile& other) const;
  // Whether the stored form of the component carries its "Data": when it has
  // an ancestor (an inherited form) whose data differs, or, without one,
  // when the data is not empty.
  bool StoresData(const TkxBinaryFile* ancestor) const;

 private:
  std::string FBinaryName;
  std::string FData;
};

// Creates (or overwrites) the file with the component's data.
void SaveBinaryFileToFile(const TkxBinaryFile& Component, const std::string& FileName);
// The component's data as a text of bytes.
std::string BinaryFileToString(const TkxBinaryFile& Component);

class IPropertyBag : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{AFF382CC-DFC7-4860-B5B5-763A1F77092F}");
  // The bag's name=value list, created on first request.
  virtual TStringList& Properties() = 0;
};

class TPropertyBag : public TkxInterfacedObject, public virtual IPropertyBag {
 public:
  TStringList& Properties() override;

 private:
  std::unique_ptr<TStringList> FProperties;
};

struct TkxError {
  std::string Message;
  uint8_t Kind = 0;
};

class TkxErrorList {
 public:
  void Add(const std::string& Message, uint8_t Kind);
  void Clear() { FItems.clear(); }
  // EListError "List index out of bounds (<n>)" for a bad index.
  const TkxError& Items(int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  std::vector<std::unique_ptr<TkxError>> FItems;
};

}  // namespace kx
