// Fragments of SQL text for data managers, searches and reports: conditions
// with quoted values, IN lists (whole or in batches), dates in the forms the
// stores use, and the postcode condition of a state.
//
// Every value put between quotes is an SQL string literal with each single
// quote doubled, so a value can never end the literal. The forms with a Quote
// argument insert values unquoted only when each is a decimal integer (keys the
// system made itself); any other value raises EHL7ParameterError. LIKE values
// have their wildcards escaped and the condition carries ESCAPE '\'. For values
// from outside, the bound forms put named parameters into the text and hand
// back the values to bind.
//
// Plain functions without state; safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

namespace kx {

class TIntegerList;
class TStrings;
class TkxSQLQuery;

// "'" + text with each "'" doubled + "'".
std::string SQLQuoted(const std::string& value);
// The text of a LIKE pattern that matches value literally (escape "\").
std::string SQLLikeEscaped(const std::string& value);

std::string SQLEquals(const std::string& column, const std::string& value);
std::string SQLEqualsInteger(const std::string& column, int32_t value);
std::string SQLEqualsOrNull(const std::string& column, const std::string& value);
// "(" column " LIKE '<value>%' ESCAPE '\')" with value's wildcards escaped.
std::string SQLLikeOrNull(const std::string& column, const std::string& value);
std::string SQLOrEquals(const std::string& column, const TStrings* values);

std::string SQLIntegerList(const TIntegerList* values);
std::string IntegerListCommaText(const TIntegerList* values);
std::string IntegerArrayText(const std::vector<int32_t>& values);
std::string SQLStringList(const TStrings* values, bool quote, bool upper);
std::string SQLIntegerInClause(const std::string& column, const TIntegerList* values);
std::string SQLStringInClause(const std::string& column, const TStrings* values, bool quote,
                              bool upper);
std::string SQLStringInList(const std::string& column, const TStrings* values, bool quote);

// Raises EHL7ParameterError for a batch size below 1.
std::string SQLInBatches(const std::string& column, const TIntegerList* values, int32_t batchSize);
std::string SQLInBatchesOfStrings(const std::string& column, const TStrings* values,
                                  int32_t firstIndex, int32_t lastIndex, int32_t batchSize);
std::string SQLInBatchesOfIntegers(const std::string& column, const TIntegerList* values,
                                   int32_t firstIndex, int32_t lastIndex, int32_t batchSize);

// A condition with named parameters and the values they take.
struct TSQLBound {
  std::string Text;
  std::vector<std::pair<std::string, std::string>> Values;  // name, value
};
// "(" column " IN (:<prefix>0, :<prefix>1, ...))"; "(1=0)" for no values.
TSQLBound SQLStringInBound(const std::string& column, const TStrings& values,
                           const std::string& prefix);
// "(" column " LIKE :<name> ESCAPE '\')" with the escaped value and "%".
TSQLBound SQLLikeBound(const std::string& column, const std::string& value,
                       const std::string& name);
// Sets each named parameter of the query to its value.
void BindSQLValues(TkxSQLQuery& query, const TSQLBound& bound);

// "yyyymmddhhnnsszzz"; empty for 0 and for the HL7 null date -30000.
std::string DateTimeToKeyText(TDateTime value);
std::string SQLDateText(TDateTime value);
std::string SQLDateTime(bool quote, TDateTime value);
// "yyyy-mm-dd hh:mm:ss" read by position; missing parts count as 0, an
// impossible date raises EConvertError.
TDateTime ParseSQLDateTime(const std::string& text);

// The condition that selects the postcodes of an Australian state in column;
// empty for an unknown state.
std::string StatePostcodeCondition(const std::string& state, const std::string& column);

}  // namespace kx
