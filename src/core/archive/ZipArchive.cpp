#include "core/archive/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <optional>
#include <string_view>

#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/StringList.h"

namespace kx {

namespace zip_detail {

struct TZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using TZipHandle = std::unique_ptr<zip_t, TZipDiscard>;

struct TZipFileClose {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using TZipFileHandle = std::unique_ptr<zip_file_t, TZipFileClose>;

struct TZipError {
  zip_error_t Error;
  TZipError() { zip_error_init(&Error); }
  explicit TZipError(int code) { zip_error_init_with_code(&Error, code); }
  ~TZipError() { zip_error_fini(&Error); }
  std::string Text() { return zip_error_strerror(&Error); }
};

// An archive read from the whole content of a stream; the bytes live as long
// as the archive that reads them.
struct TStreamArchive {
  std::string Bytes;
  TZipHandle Zip;
};

TStreamArchive OpenStream(TStream& stream) {
  TStreamArchive archive;
  const int64_t size = stream.Size();
  archive.Bytes.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  stream.SetPosition(0);
  if (size > 0) stream.ReadBuffer(archive.Bytes.data(), size);
  TZipError error;
  zip_source_t* source =
      zip_source_buffer_create(archive.Bytes.data(), archive.Bytes.size(), 0, &error.Error);
  if (!source) throw EZipArchiveError(error.Text());
  archive.Zip.reset(zip_open_from_source(source, ZIP_RDONLY, &error.Error));
  if (!archive.Zip) {
    zip_source_free(source);  // the archive owns the source only once opened
    throw EZipArchiveError(error.Text());
  }
  return archive;
}

// The whole content of entry `index`, at most kMaxZipEntrySize bytes.
std::string ReadEntry(zip_t* archive, zip_uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0) throw EZipArchiveError(zip_strerror(archive));
  const std::string name = stat.name ? stat.name : "";
  if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(kMaxZipEntrySize))
    throw EZipArchiveError("Zip entry too large: " + name);
  TZipFileHandle file(zip_fopen_index(archive, index, 0));
  if (!file) throw EZipArchiveError(zip_strerror(archive));
  std::string content;
  char buffer[65536];
  while (true) {
    const zip_int64_t got = zip_fread(file.get(), buffer, sizeof buffer);
    if (got < 0) throw EZipArchiveError(zip_file_strerror(file.get()));
    if (got == 0) break;
    if (static_cast<int64_t>(content.size()) + got > kMaxZipEntrySize)
      throw EZipArchiveError("Zip entry too large: " + name);
    content.append(buffer, static_cast<size_t>(got));
  }
  return content;
}

std::optional<zip_uint64_t> Locate(zip_t* archive, const std::string& name) {
  if (name.empty()) return std::nullopt;
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  if (index < 0) return std::nullopt;
  return static_cast<zip_uint64_t>(index);
}

// An archive without entries: the end-of-central-directory record alone.
constexpr char kEmptyArchive[22] = {'P', 'K', 5, 6};

}  // namespace zip_detail

bool UnzipEntryToStream(TStream& ZipStream, const std::string& EntryName, TStream& OutStream) {
  zip_detail::TStreamArchive archive = zip_detail::OpenStream(ZipStream);
  const auto index = zip_detail::Locate(archive.Zip.get(), EntryName);
  if (!index) throw EZipArchiveError("Zip entry not found: " + EntryName);
  const std::string content = zip_detail::ReadEntry(archive.Zip.get(), *index);
  OutStream.WriteBuffer(content);
  return OutStream.Size() > 0;
}

bool ListZipEntries(TStream& ZipStream, TStrings& Names) {
  zip_detail::TStreamArchive archive = zip_detail::OpenStream(ZipStream);
  const zip_int64_t count = zip_get_num_entries(archive.Zip.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.Zip.get(), static_cast<zip_uint64_t>(i), 0);
    if (!name) throw EZipArchiveError(zip_strerror(archive.Zip.get()));
    Names.Add(name);
  }
  return count > 0;
}

std::unique_ptr<TMemoryStream> ExtractZipEntry(TStream& ZipStream, const std::string& EntryName,
                                               const std::string& Password) {
  zip_detail::TStreamArchive archive = zip_detail::OpenStream(ZipStream);
  if (!Password.empty() && zip_set_default_password(archive.Zip.get(), Password.c_str()) != 0)
    throw EZipArchiveError(zip_strerror(archive.Zip.get()));
  std::string name = EntryName;
  std::replace(name.begin(), name.end(), '\\', '/');
  auto index = zip_detail::Locate(archive.Zip.get(), name);
  if (!index) {
    const size_t slash = name.find('/');
    if (slash != std::string::npos)
      index = zip_detail::Locate(archive.Zip.get(), name.substr(slash + 1));
  }
  if (!index) return nullptr;
  std::string content;
  try {
    content = zip_detail::ReadEntry(archive.Zip.get(), *index);
  } catch (const EZipArchiveError&) {
    return nullptr;
  }
  auto stream = std::make_unique<TMemoryStream>();
  stream->WriteBuffer(content);
  stream->SetPosition(0);
  return stream;
}

void DeleteZipEntries(const std::string& Mask, const std::string& ZipFileName) {
  if (Mask.empty() || !FileExists(ZipFileName)) return;
  const std::string path = NormalizePath(ZipFileName);
  int code = 0;
  zip_detail::TZipHandle archive(zip_open(path.c_str(), 0, &code));
  if (!archive) throw EZipArchiveError(zip_detail::TZipError(code).Text());
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  zip_int64_t deleted = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
    if (!name) throw EZipArchiveError(zip_strerror(archive.get()));
    if (!MatchesMask(name, Mask)) continue;
    if (zip_delete(archive.get(), static_cast<zip_uint64_t>(i)) != 0)
      throw EZipArchiveError(zip_strerror(archive.get()));
    ++deleted;
  }
  // zip_close writes a new archive beside the old one and renames it over.
  if (zip_close(archive.get()) != 0) throw EZipArchiveError(zip_strerror(archive.get()));
  archive.release();  // closed and freed by zip_close
  // libzip removes an archive left without entries; keep it as an empty one.
  if (count > 0 && deleted == count && !FileExists(path))
    WriteStringToFileAtomic(
        path, std::string_view(zip_detail::kEmptyArchive, sizeof zip_detail::kEmptyArchive));
}

}  // namespace kx
