// The JSON forms of repository tables and rows used by the REST layer: the
// columns of a table ("dataKey" first, then "column:<n>"), a row as an object
// with "rowID" and one "column:<n>" member per data column, and a row made
// from such an object.
#pragma once

#include <cstdint>

#include "json/JsonFwd.h"
#include "sqlite/DataRepositoryRecords.h"

namespace kx {

IJSONArrayPtr DataRepositoryColumnsJSON(const TDataRepositoryRDF& rdf);
// Date columns holding an HL7 TS become dates; other date columns empty text.
IJSONObjectPtr DataRepositoryRowJSON(int64_t id, const TDataRepositoryRDT& row,
                                     const TDataRepositoryRDF& rdf);
// A new row with the id as its key. Members other than "dataKey" must be
// named "column:<n>" with n a data column of the table (EConvertError
// otherwise); a date member holds a day count (from 30 December 1899).
TDataRepositoryRDT DataRepositoryRowFromJSON(const IJSONObjectPtr& object,
                                             const TDataRepositoryRDF& rdf, int64_t id);

}  // namespace kx
