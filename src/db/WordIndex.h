// The server's side of the full-text word indexes of its tables: the search
// expression made from a user's words, the word filter, the view and word
// table an index of table T reads and writes ("T_CURRENT", "TIDX"), the key
// the next run starts from (VURIDOV/"T_LASTIDX"), and the owner's connection
// of the index builder, opened with the installation's generated password.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "db/DBInterface.h"
#include "platform/Interface.h"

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

// The words of a record's text as the index keeps them: split at blanks and
// punctuation, lower case, at least two characters, cut to the word column's
// 25, and passed by the table's word filter.
std::vector<std::string> IndexWords(const std::string& table, const std::string& text);

// A word's record map as the word table stores it: the ascending keys as
// differences in base-128 digits. Decoding refuses a truncated map.
std::string EncodeRecordMap(const std::vector<int64_t>& keys);
std::vector<int64_t> DecodeRecordMap(const std::string& bytes);

// The keys of the records of table that hold the word (lower case), from the
// word table TIDX; empty for an unknown word.
std::vector<int64_t> WordRecords(TUIBDataBase& database, const std::string& table,
                                 const std::string& word);

// Builds or brings up to date the word index of one table through a
// connection of its own as the schema owner. Table, key and field names are
// schema identifiers; anything else is refused.
class IrbMake : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{CE61EA16-875D-4D02-BDCD-42BD2EE84CB1}");
  // Appends the records past the stored "_LASTIDX" key, or builds the index
  // when there is none; stores the next key to index.
  virtual bool UpdateIndex(const std::string& table, const std::string& keyField, bool indexExists,
                           const std::vector<std::string>& fields, int64_t memoryLimit) = 0;
  // Builds the index in key ranges, each committed on its own; lastKey is the
  // highest key of the view (0 when nothing was built).
  virtual bool BuildIndexInSteps(const std::string& table, const std::string& keyField,
                                 int64_t& lastKey, const std::vector<std::string>& fields,
                                 int64_t memoryLimit) = 0;
  // Builds the index afresh up to stopLocation (0: every record).
  virtual bool BuildIndex(const std::string& table, const std::string& keyField,
                          int64_t stopLocation, const std::vector<std::string>& fields,
                          int64_t memoryLimit) = 0;
};
using IrbMakePtr = std::shared_ptr<IrbMake>;

// Key ranges of a build in steps hold at most this many key values.
inline constexpr int64_t WordIndexStepSize = 400000;

// A new index maker with its own connection; stepSize bounds the key ranges.
IrbMakePtr CreateWordIndexMaker(int64_t stepSize = WordIndexStepSize);

// The words a search looks for in text: the words the index keeps of table,
// without the operator words and, or, not, like and near.
std::vector<std::string> SearchWords(const std::string& table, const std::string& text);

// A new word search of the LOINC codes, not yet bound to a connection.
IrbSearchLOINCPtr CreateUIBSearchLOINC();

}  // namespace kx
