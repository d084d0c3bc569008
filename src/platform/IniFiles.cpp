#include "platform/IniFiles.h"

#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

TMemIniFile::TMemIniFile(std::string fileName) : TCustomIniFile(std::move(fileName)) {
  LoadValues();
}

TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::LoadValues() {
  if (!FileName().empty() && FileExists(FileName())) {
    TStringList list;
    list.LoadFromFile(FileName());
    SetStrings(list);
  } else {
    Clear();
  }
}

TStringList* TMemIniFile::FindSection(const std::string& section) const {
  const int i = FSections.IndexOf(section);
  if (i < 0) return nullptr;
  return FSections.Objects(i).As<std::shared_ptr<TStringList>>().get();
}

TStringList& TMemIniFile::AddSection(const std::string& section) {
  // A section named twice in a file is one section.
  if (TStringList* existing = FindSection(section)) return *existing;
  auto lines = std::make_shared<TStringList>();
  FSections.AddObject(section, lines);
  return *lines;
}

void TMemIniFile::Clear() {
  FSections.Clear();
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& ident,
                                    const std::string& defaultValue) {
  if (const TStringList* lines = FindSection(section)) {
    const int i = lines->IndexOfName(ident);
    if (i >= 0) return lines->ValueFromIndex(i);
  }
  return defaultValue;
}

void TMemIniFile::WriteString(const std::string& section, const std::string& ident,
                              const std::string& value) {
  TStringList& lines = AddSection(section);
  const std::string line = ident + "=" + value;
  const int i = lines.IndexOfName(ident);
  if (i >= 0)
    lines.Put(i, line);
  else
    lines.Add(line);
}

void TMemIniFile::ReadSection(const std::string& section, TStrings& strings) {
  strings.BeginUpdate();
  try {
    strings.Clear();
    if (const TStringList* lines = FindSection(section)) {
      for (int i = 0; i < lines->Count(); ++i) {
        const std::string name = lines->Names(i);
        if (!name.empty()) strings.Add(name);
      }
    }
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TMemIniFile::ReadSections(TStrings& strings) {
  strings.BeginUpdate();
  try {
    strings.Clear();
    for (int i = 0; i < FSections.Count(); ++i) strings.Add(FSections.At(i));
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TMemIniFile::ReadSectionValues(const std::string& section, TStrings& strings) {
  strings.BeginUpdate();
  try {
    strings.Clear();
    if (const TStringList* lines = FindSection(section)) strings.AddStrings(*lines);
  } catch (...) {
    strings.EndUpdate();
    throw;
  }
  strings.EndUpdate();
}

void TMemIniFile::EraseSection(const std::string& section) {
  const int i = FSections.IndexOf(section);
  if (i >= 0) FSections.Delete(i);
}

void TMemIniFile::DeleteKey(const std::string& section, const std::string& ident) {
  if (TStringList* lines = FindSection(section)) {
    const int i = lines->IndexOfName(ident);
    if (i >= 0) lines->Delete(i);
  }
}

bool TMemIniFile::SectionExists(const std::string& section) {
  return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const std::string& section, const std::string& ident) {
  const TStringList* lines = FindSection(section);
  return lines && lines->IndexOfName(ident) >= 0;
}

void TMemIniFile::GetStrings(TStrings& list) const {
  list.BeginUpdate();
  try {
    for (int i = 0; i < FSections.Count(); ++i) {
      list.Add("[" + FSections.At(i) + "]");
      const auto lines = FSections.Objects(i).As<std::shared_ptr<TStringList>>();
      for (int j = 0; j < lines->Count(); ++j) list.Add(lines->At(j));
      list.Add(std::string());
    }
  } catch (...) {
    list.EndUpdate();
    throw;
  }
  list.EndUpdate();
}

void TMemIniFile::SetStrings(const TStrings& list) {
  Clear();
  TStringList* lines = nullptr;
  for (int i = 0; i < list.Count(); ++i) {
    const std::string s = Trim(list.Get(i));
    if (s.empty() || s[0] == ';') continue;
    if (s.front() == '[' && s.back() == ']' && s.size() >= 2) {
      lines = &AddSection(Trim(s.substr(1, s.size() - 2)));
    } else if (lines) {
      const size_t eq = s.find('=');
      if (eq != std::string::npos)
        lines->Add(Trim(s.substr(0, eq)) + "=" + Trim(s.substr(eq + 1)));
      else
        lines->Add(s);
    }
  }
}

void TMemIniFile::UpdateFile() {
  TStringList list;
  GetStrings(list);
  WriteStringToFileAtomic(FileName(), list.Text());
}

}  // namespace kx
