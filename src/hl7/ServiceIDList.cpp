#include "hl7/ServiceIDList.h"

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/StoreIntf.h"
#include "hl7/HL7Raise.h"
#include "platform/Exception.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kServiceIDListUnit = "hl7/ServiceIDList";

void CheckSection(const std::string& section) {
  Assert(!section.empty(), "You must specify a section to load/save to", kServiceIDListUnit,
         __LINE__);
}

}  // namespace

TServiceIDList::TServiceIDList(std::string sectionName) : FSectionName(std::move(sectionName)) {}

std::string TServiceIDList::LoadText() {
  CheckSection(FSectionName);
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  TStoreReadLock lock(framework->Sync().get());
  TStringList keys;
  storage->ReadSection(FSectionName, keys);
  FRawLines.Clear();
  for (int i = 0; i < keys.Count(); ++i)
    FRawLines.Add(keys[i] + "=" + storage->ReadString(FSectionName, keys[i], ""));
  return FRawLines.Text();
}

void TServiceIDList::SaveText(const std::string& text) {
  CheckSection(FSectionName);
  TStringList lines;
  lines.SetText(text);
  IFrameworkPtr framework = GetFramework();
  IkxStoragePtr storage = framework->Storage();
  TStoreWriteLock lock(framework->Sync().get());
  storage->EraseSection(FSectionName);
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string name = lines.Names(i);
    if (!name.empty()) storage->WriteString(FSectionName, name, lines.ValueFromIndex(i));
  }
  storage->UpdateFile();
}

void TServiceIDList::Load() {
  LoadText();
  for (int i = 0; i < FRawLines.Count(); ++i) {
    const std::string key = FRawLines.Names(i);
    const size_t bar = key.find('|');
    auto group = std::make_unique<TGroup>();
    group->Code = UpperCase(key.substr(0, bar));
    group->Description = bar == std::string::npos ? std::string() : key.substr(bar + 1);
    group->Members.SetCommaText(FRawLines.ValueFromIndex(i));
    if (FGroups.count(group->Code)) throw EStringListError("String list does not allow duplicates");
    const std::string code = group->Code;
    FGroups.emplace(code, std::move(group));
  }
  FRawLines.Clear();
  RebuildMemberIndex();
}

void TServiceIDList::Save() {
  FRawLines.Clear();
  for (const auto& [code, group] : FGroups)
    FRawLines.Add(code + "|" + group->Description + "=" + group->Members.CommaText());
  SaveText(FRawLines.Text());
}

void TServiceIDList::Clear() {
  FGroups.clear();
  FRawLines.Clear();
  FMemberIndex.clear();
}

TServiceIDList::TGroups::const_iterator TServiceIDList::At(int index) const {
  if (index < 0 || index >= GroupCount())
    throw EListError(Format("List index out of bounds (%d)", {index}));
  return std::next(FGroups.begin(), index);
}

std::string TServiceIDList::GroupCode(int index) const {
  return At(index)->first;
}

std::string TServiceIDList::GroupDescription(int index) const {
  return At(index)->second->Description;
}

void TServiceIDList::SetGroupDescription(int index, const std::string& description) {
  At(index)->second->Description = description;
}

const TStringList& TServiceIDList::GroupMembers(int index) const {
  return At(index)->second->Members;
}

void TServiceIDList::SetGroupMembers(int index, const TStrings& members) {
  At(index)->second->Members.Assign(members);
}

int TServiceIDList::AddGroup(const std::string& code, const std::string& description,
                             const TStrings* members) {
  const std::string upper = UpperCase(code);
  if (upper.empty()) HL7RaiseError<EHL7ConfigError>(nullptr, "You must Specify Code Name");
  if (FGroups.count(upper)) HL7RaiseError<EHL7ConfigError>(nullptr, "Duplicate Code");
  auto group = std::make_unique<TGroup>();
  group->Code = upper;
  group->Description = description;
  if (members) group->Members.Assign(*members);
  const auto [at, added] = FGroups.emplace(upper, std::move(group));
  RebuildMemberIndex();
  return static_cast<int>(std::distance(FGroups.begin(), at));
}

void TServiceIDList::DeleteGroup(int index) {
  FGroups.erase(At(index));
  RebuildMemberIndex();
}

int TServiceIDList::RenameGroup(const std::string& oldCode, const std::string& newCode) {
  const std::string oldUpper = UpperCase(oldCode), newUpper = UpperCase(newCode);
  if (FGroups.count(newUpper)) HL7RaiseError<EHL7ConfigError>(nullptr, "Name Already Exists");
  auto found = FGroups.find(oldUpper);
  Assert(found != FGroups.end(), "No group " + oldCode + " to rename", kServiceIDListUnit,
         __LINE__);
  // The group keeps its stored code field; only its place in the list moves.
  std::unique_ptr<TGroup> group = std::move(found->second);
  FGroups.erase(found);
  const auto [at, added] = FGroups.emplace(newUpper, std::move(group));
  RebuildMemberIndex();
  return static_cast<int>(std::distance(FGroups.begin(), at));
}

void TServiceIDList::RebuildMemberIndex() {
  FMemberIndex.clear();
  for (const auto& [code, group] : FGroups)
    for (int i = 0; i < group->Members.Count(); ++i)
      FMemberIndex.emplace(UpperCase(group->Members[i]), group.get());
}

bool TServiceIDList::Expand(const std::string& code, TStrings& target,
                            std::set<std::string>& visited) {
  const std::string upper = UpperCase(code);
  if (!visited.insert(upper).second) return false;
  const auto found = FGroups.find(upper);
  if (found == FGroups.end() || found->second->Members.Count() == 0) return false;
  const TStringList& members = found->second->Members;
  for (int i = 0; i < members.Count(); ++i) {
    const std::string member = members[i];
    if (SameText(member, upper) || !Expand(member, target, visited)) target.Add(member);
  }
  return true;
}

void TServiceIDList::ExpandGroup(const std::string& code, TStrings& target, bool raiseWhenEmpty) {
  std::set<std::string> visited;
  if (!Expand(code, target, visited) && raiseWhenEmpty)
    HL7RaiseError<EHL7ConfigError>(nullptr, "No Entries for: " + code);
}

void TServiceIDList::ExpandGroupAt(int index, TStrings& target) {
  ExpandGroup(GroupCode(index), target, true);
}

void TServiceIDList::ListGroups(TStrings* target, bool reload) {
  Assert(target != nullptr, "ListGroups needs a target", kServiceIDListUnit, __LINE__);
  if (reload) {
    Clear();
    Load();
  }
  for (const auto& [code, group] : FGroups) target->Add(code + "=" + group->Description);
}

const TServiceIDList::TGroup* TServiceIDList::GroupListing(const std::string& code) const {
  const auto found = FMemberIndex.find(UpperCase(code));
  return found == FMemberIndex.end() ? nullptr : found->second;
}

std::string TServiceIDList::GroupOfMember(const std::string& code, TStrings& target) {
  const TGroup* group = GroupListing(code);
  if (!group) {
    target.Add(UpperCase(code));
    return {};
  }
  target.AddStrings(group->Members);
  return group->Description;
}

std::string TServiceIDList::GroupOfMemberWithCode(const std::string& code, TStrings& target) {
  const TGroup* group = GroupListing(code);
  if (!group) {
    target.Add(code);
    return {};
  }
  target.AddStrings(group->Members);
  target.Add(group->Code);
  return group->Description;
}

void TServiceIDList::LookupMember(const std::string& code, const std::string& defaultName,
                                  std::string& name, std::string& groupCode) {
  LookupMemberKeepDefault(code, defaultName, name, groupCode);
  if (name.empty() && !GroupListing(code)) name = groupCode;
}

void TServiceIDList::LookupMemberKeepDefault(const std::string& code,
                                             const std::string& defaultName, std::string& name,
                                             std::string& groupCode) {
  const TGroup* group = GroupListing(code);
  if (!group) {
    groupCode = UpperCase(code);
    name = defaultName;
    return;
  }
  Assert(group->Members.Count() > 0, "A listed group has no members", kServiceIDListUnit, __LINE__);
  name = group->Description;
  for (const auto& [groupKey, candidate] : FGroups)
    if (candidate.get() == group) groupCode = groupKey;
}

}  // namespace kx
