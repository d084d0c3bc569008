#include "core/object/ComponentBases.h"

#include <algorithm>
#include <exception>
#include <typeinfo>

#include "core/object/CoreServices.h"
#include "platform/Files.h"
#include "platform/Streams.h"

namespace kx {

namespace componentbases_detail {

// Runs the event; an exception is logged with the location and raised again.
void RunLogged(const TComponentNotifyEvent& event, TObject* sender, const std::string& where) {
  if (!event) return;
  try {
    event(sender);
  } catch (const std::exception& e) {
    CoreServices()->SendException(e, where, true);
    throw;
  }
}

}  // namespace componentbases_detail

void TkxDataModule::DoCreate() {
  componentbases_detail::RunLogged(OnCreate, this, ClassName() + ".DoCreate");
}

void TkxDataModule::DoDestroy() {
  componentbases_detail::RunLogged(OnDestroy, this, ClassName() + ".DoDestroy");
}

void TkxBinaryFile::SetBinaryName(const std::string& value) {
  if (value.empty()) {
    FBinaryName.clear();
    FData.clear();
    FData.shrink_to_fit();
    return;
  }
  FBinaryName = ExtractFileName(NormalizePath(value));
  if (!IsLoading() && FileExists(value)) LoadFromFile(value);
}

void TkxBinaryFile::LoadFromStream(TStream& Stream) {
  FData.clear();
  const int64_t available = Stream.Size() - Stream.Position();
  if (available <= 0) return;
  std::string data(static_cast<size_t>(available), '\0');
  // Only what was actually read counts.
  const int64_t got = Stream.Read(data.data(), available);
  data.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
  FData = std::move(data);
}

void TkxBinaryFile::SaveToStream(TStream& Stream) const {
  if (!FData.empty()) Stream.WriteBuffer(FData);
}

void TkxBinaryFile::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

bool TkxBinaryFile::Equals(const TkxBinaryFile& other) const {
  if (FData.empty() || other.FData.empty()) return FData.empty() && other.FData.empty();
  if (typeid(*this) != typeid(other)) return false;
  return FData == other.FData;
}

bool TkxBinaryFile::StoresData(const TkxBinaryFile* ancestor) const {
  if (ancestor) return !Equals(*ancestor);
  return !FData.empty();
}

void SaveBinaryFileToFile(const TkxBinaryFile& Component, const std::string& FileName) {
  TFileStream stream(FileName, fmCreate);
  Component.SaveToStream(stream);
}

std::string BinaryFileToString(const TkxBinaryFile& Component) {
  return Component.Data();
}

TStringList& TPropertyBag::Properties() {
  if (!FProperties) FProperties = std::make_unique<TStringList>();
  return *FProperties;
}

void TkxErrorList::Add(const std::string& Message, uint8_t Kind) {
  FItems.push_back(std::make_unique<TkxError>(TkxError{Message, Kind}));
}

const TkxError& TkxErrorList::Items(int Index) const {
  if (Index < 0 || Index >= Count())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return *FItems[static_cast<size_t>(Index)];
}

}  // namespace kx
