// Reading entries of zip archives held in streams, and deleting entries from
// a zip file (zipped message archives, document packages, web application
// bundles), over libzip.
//
// Entries are only ever extracted into streams, never into files, so a stored
// name (however it is made: "../x", "/etc/x") cannot lead outside any folder.
// An entry is read into memory up to kMaxZipEntrySize bytes; a larger one
// (a "zip bomb") fails as an archive error. Stateless: safe on any thread for
// streams that thread owns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Exception.h"

namespace kx {

class TStream;
class TStrings;
class TMemoryStream;

// Errors of the archive: not a zip archive, a missing entry, a damaged or
// oversized entry, a file that cannot be written.
class EZipArchiveError : public Exception {
  using Exception::Exception;
};

inline constexpr int64_t kMaxZipEntrySize = int64_t{256} * 1024 * 1024;

// Extracts the entry of exactly that name into OutStream at its position;
// true when OutStream then holds at least one byte. Raises EZipArchiveError.
bool UnzipEntryToStream(TStream& ZipStream, const std::string& EntryName, TStream& OutStream);
// Appends the stored name of every entry (folders included) in archive
// order; true when there was at least one. Raises EZipArchiveError.
bool ListZipEntries(TStream& ZipStream, TStrings& Names);
// The entry's content in a new memory stream (position 0), or none when it is
// missing or cannot be extracted (wrong password, damage). Backslashes in
// EntryName count as "/"; when the name is not found, the part after its
// first "/" is tried. An archive that cannot be opened raises EZipArchiveError.
std::unique_ptr<TMemoryStream> ExtractZipEntry(TStream& ZipStream, const std::string& EntryName,
                                               const std::string& Password);
// When Mask is not empty and the file exists: deletes every entry whose name
// matches Mask ("*" and "?", case ignored) and saves the archive (an archive
// left without entries stays as an empty archive). Raises EZipArchiveError.
void DeleteZipEntries(const std::string& Mask, const std::string& ZipFileName);

}  // namespace kx
