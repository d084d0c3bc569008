// A list of code groups kept in one section of the main configuration store:
// each key is "<group code>|<description>", each value the comma text of the
// member codes. A member may itself be a group code; expanding a group
// follows such members to any depth, and a group met again in the same
// expansion (a cycle) is appended as a plain code. Codes compare without
// regard to case and are kept upper-cased. No lock of its own: one thread at
// a time (the registrar calls its lists inside its main lock).
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/StringList.h"

namespace kx {

class TServiceIDList {
 public:
  explicit TServiceIDList(std::string sectionName);

  // Reads the section and adds its groups; a code already present raises
  // EStringListError (groups added before it stay).
  void Load();
  // Replaces the section by the groups.
  void Save();
  std::string LoadText();
  void SaveText(const std::string& text);
  void Clear();

  int GroupCount() const { return static_cast<int>(FGroups.size()); }
  std::string GroupCode(int index) const;
  std::string GroupDescription(int index) const;
  void SetGroupDescription(int index, const std::string& description);
  const TStringList& GroupMembers(int index) const;
  void SetGroupMembers(int index, const TStrings& members);
  // EHL7ConfigError "You must Specify Code Name" / "Duplicate Code".
  int AddGroup(const std::string& code, const std::string& description, const TStrings* members);
  void DeleteGroup(int index);
  // EHL7ConfigError "Name Already Exists"; a missing old code is an assertion failure.
  int RenameGroup(const std::string& oldCode, const std::string& newCode);
  // Appends the expansion; with raiseWhenEmpty an unknown or empty group raises
  // EHL7ConfigError "No Entries for: <code>".
  void ExpandGroup(const std::string& code, TStrings& target, bool raiseWhenEmpty);
  void ExpandGroupAt(int index, TStrings& target);
  // One "code=description" line per group; reload clears and loads first.
  void ListGroups(TStrings* target, bool reload);
  std::string GroupOfMember(const std::string& code, TStrings& target);
  std::string GroupOfMemberWithCode(const std::string& code, TStrings& target);
  // The group's description and code, else the default (or the upper code
  // when the default is empty) and the upper code.
  void LookupMember(const std::string& code, const std::string& defaultName, std::string& name,
                    std::string& groupCode);
  // As LookupMember, the default kept even when empty.
  void LookupMemberKeepDefault(const std::string& code, const std::string& defaultName,
                               std::string& name, std::string& groupCode);

 private:
  struct TGroup {
    std::string Description;
    std::string Code;
    TStringList Members;
  };
  using TGroups = std::map<std::string, std::unique_ptr<TGroup>>;

  TGroups::const_iterator At(int index) const;
  void RebuildMemberIndex();
  bool Expand(const std::string& code, TStrings& target, std::set<std::string>& visited);
  const TGroup* GroupListing(const std::string& code) const;

  std::string FSectionName;
  TGroups FGroups;
  TStringList FRawLines;
  std::map<std::string, const TGroup*> FMemberIndex;
};

}  // namespace kx
