// The HL7 code tables as the typed segments consult them: a description per
// table number and code, answered by the lookup tables that a higher layer
// registers as "IHL7LookupTables" (the tables guard themselves). The
// completion of a bare code reads; it never writes into a message.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Interface.h"

namespace kx {

class IHL7LookupTables : public virtual IInterface {
 public:
  static constexpr std::string_view RegistryName = "IHL7LookupTables";
  // The description of Code in HL7 table TableNumber ("0127"); empty when
  // the table or the code is unknown.
  virtual std::string HL7TableDescription(const std::string& TableNumber,
                                          const std::string& Code) = 0;
};
using IHL7LookupTablesPtr = std::shared_ptr<IHL7LookupTables>;

// The registered lookup tables; raises ENotSupportedException "No HL7 lookup
// tables are registered" while there are none.
IHL7LookupTablesPtr GetLookupTables();

// "HL7" and the table number padded to four digits: 127 gives "HL70127".
std::string HL7TableCodingSystem(int32_t TableNumber);

// A coded value as read, and as completed from an HL7 table.
struct THL7CodedText {
  std::string Identifier;
  std::string Text;
  std::string CodingSystem;
};

// True when Value is a bare code (an identifier, no text and no coding
// system, all trimmed) and lookup tables are registered: Value then gets the
// table's coding system and the description found (empty when none).
// Otherwise Value is left as it is.
bool CompleteFromHL7Table(THL7CodedText& Value, int32_t TableNumber);

}  // namespace kx
