#include "hl7/HL7LookupTables.h"

#include <cstdio>

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "platform/SysUtils.h"

namespace kx {

IHL7LookupTablesPtr GetLookupTables() {
  IHL7LookupTablesPtr tables = RegistrarGet<IHL7LookupTables>("ANY", true);
  if (!tables) throw ENotSupportedException("No HL7 lookup tables are registered");
  return tables;
}

std::string HL7TableCodingSystem(int32_t TableNumber) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(TableNumber));
  return std::string("HL7") + digits;
}

bool CompleteFromHL7Table(THL7CodedText& Value, int32_t TableNumber) {
  if (Trim(Value.Identifier).empty() || !Trim(Value.Text).empty() ||
      !Trim(Value.CodingSystem).empty())
    return false;
  // Without lookup tables (a tool, a test, a copy before start-up) the code
  // stays bare rather than failing the read.
  const IHL7LookupTablesPtr tables = RegistrarGet<IHL7LookupTables>("ANY", true);
  if (!tables) return false;
  Value.CodingSystem = HL7TableCodingSystem(TableNumber);
  Value.Text = tables->HL7TableDescription(Value.CodingSystem.substr(3), Value.Identifier);
  return true;
}

}  // namespace kx
