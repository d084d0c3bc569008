// The rules for the names of data repository tables, and how such names are
// written into SQL. A name that passes the rules holds only blanks, letters,
// digits and "()-.[]_", so it can never close a quoted identifier; it is still
// written quoted (QuoteIdentifier) so that blanks and brackets stay part of it.
#pragma once

#include <string>
#include <vector>

#include "platform/Exception.h"

namespace kx {

class EDataRepository : public Exception {
  using Exception::Exception;
};

inline constexpr int DataRepositoryTableNameMinLength = 1;
inline constexpr int DataRepositoryTableNameMaxLength = 100;

// Every rule message that applies, in rule order; true when none does.
bool DataRepositoryTableNameErrors(const std::string& name, std::vector<std::string>& errors);
// The first rule message ("Unknown error." if the rules give none).
bool ValidateDataRepositoryTableName(const std::string& name, std::string& firstError);
bool IsValidDataRepositoryTableName(const std::string& name);
// Trimmed, characters outside the allowed set dropped, a leading "sqlite_"
// removed; true when the result is valid.
bool SanitizeDataRepositoryTableName(const std::string& name, std::string& cleanName);
std::string DataRepositoryTableNameRules();
// Raises EDataRepository "Data repository table name "<name>" is invalid: <rule>".
void CheckDataRepositoryTableName(const std::string& name);

// An SQL identifier in double quotes, inner double quotes doubled.
std::string QuoteIdentifier(const std::string& name);

}  // namespace kx
