#include "core/system/FileList.h"

#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace filelist_detail {

int SearchAttribute(const TFileType& type) {
  static constexpr int kValues[] = {faReadOnly,  faHidden,  faSysFile, 0x08,
                                    faDirectory, faArchive, 0};
  int attr = 0;
  for (TFileAttr member : type) attr += kValues[member];
  return attr;
}

// The masks of the search; a mask ending in "." matches names without a dot.
bool MatchesFileMask(const std::string& name, const std::string& mask) {
  if (mask.size() > 1 && mask.back() == '.' && mask != "*.*") {
    return name.find('.') == std::string::npos &&
           MatchesMask(name, mask.substr(0, mask.size() - 1));
  }
  return MatchesMask(name, mask);
}

}  // namespace filelist_detail

TFileList::TFileList() {
  SetSorted(true);
  SetDuplicates(dupIgnore);
  SetCaseSensitive(true);
}

void TFileList::ReadFileNames() {
  if (Trim(FDirectory).empty())
    throw EFileListDirectoryNotSet("Directory must be set on TFileList before ReadFileNames");
  const int attr = filelist_detail::SearchAttribute(FFileType);
  const std::string folder = IncludeTrailingPathDelimiter(NormalizePath(FDirectory));
  // A plain flag and value (not std::optional): g++ -O2 reports the optional's
  // value as maybe uninitialised inside the lambda.
  const bool hasAfter = FModifiedAfter.has_value();
  const int64_t after = hasAfter ? LocalDateTimeToUnix(*FModifiedAfter) : 0;

  BeginUpdate();
  try {
    Clear();
    auto consider = [&](const std::string& name, int entryAttr, int64_t time) {
      if (name.empty()) return;
      if (hasAfter && time <= after) return;
      if (FDirectoriesOnly && (entryAttr & faDirectory) == 0) return;
      Add(name);
    };
    size_t start = 0;
    while (start <= FMask.size()) {
      const size_t end = std::min(FMask.find(';', start), FMask.size());
      const std::string mask = Trim(FMask.substr(start, end - start));
      start = end + 1;
      if (mask.empty()) continue;
      TSearchRec rec;
      for (int rc = FindFirst(folder + "*", attr, rec); rc == 0; rc = FindNext(rec)) {
        if (filelist_detail::MatchesFileMask(rec.Name, mask))
          consider(rec.Name, rec.Attr, rec.Time);
      }
      FindClose(rec);
      // The folder entries themselves, which the listing leaves out.
      if ((attr & faDirectory) != 0) {
        for (const char* self : {".", ".."}) {
          struct stat st;
          const bool matches =
              MatchesMask(self, mask) ||
              (mask.back() == '.' && MatchesMask(self, mask.substr(0, mask.size() - 1)));
          if (matches && ::stat((folder + self).c_str(), &st) == 0)
            consider(self, faDirectory, static_cast<int64_t>(st.st_mtime));
        }
      }
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

}  // namespace kx
