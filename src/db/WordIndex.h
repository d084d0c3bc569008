// The server's side of the full-text word indexes of its tables: the search
// expression made from a user's words, the word filter, the view and word
// table an index of table T reads and writes ("T_CURRENT", "TIDX"), the key
// the next run starts from (VURIDOV/"T_LASTIDX"), and the owner's connection
// of the index builder, opened with the installation's generated password.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

class TUIBDataBase;

// "(w or w*) and (v or v*)" of the words of text (letters, digits and blanks
// kept; the keywords like, and, or, not and near dropped). With allowOverride
// a text beginning "override " gives the rest unchanged.
class TkxVuridovExpressionEngine {
 public:
  TkxVuridovExpressionEngine(const std::string& text, bool allowOverride);
  const std::string& Expression() const { return FExpression; }
  bool HasExpression() const { return !FExpression.empty(); }

 private:
  std::string FExpression;
};

// False for the words of HL7OBX that are 25 characters long, begin with a
// digit or contain "AAA"; true for every word of any other table.
bool AcceptIndexWord(const std::string& table, const std::string& word);

// True for tables whose view keeps deleted rows ("SM_" and "MIMS_" names).
bool KeepsDeletedRows(const std::string& table);

// Creates, when missing, the view T_CURRENT (without deleted rows when
// filtered) and the word table TIDX, each granted to the application account.
void EnsureWordIndexObjects(TUIBDataBase& database, const std::string& table, bool filtered);

// One more than the highest key indexed so far; 0 before the first run.
int64_t LastIndexedKey(const std::string& table);
void SetLastIndexedKey(const std::string& table, int64_t value);

// Attaches the database of DATABASE/PATH as the schema owner with the
// owner's generated password (kept sealed in the store).
void ConnectWordIndexOwner(TUIBDataBase& database);

}  // namespace kx
