// Small utilities that the configuration code and many other subsystems
// share: string lists for split text and archetype paths, the splitting and
// joining of delimited text, and moving date-times between local time and UTC
// by the machine's current time-zone bias. Stateless; thread safe.
#pragma once

#include <cstdint>
#include <string>

#include "platform/DateTime.h"
#include "platform/StringList.h"

namespace kx {

// The list callers create for SplitToStrings and ParseArchetypePath (used
// unsorted).
class TConfigList : public TStringList {};
// The parts of an HL7 field address ("OBX.5 2"), read back with IntegerAt.
class THL7IndexList : public TConfigList {};

// The configuration unit's forms of these routines live in kx::config: the
// core text library has others of the same names (LocalTimeToUTC there uses
// the zone's rules at the converted value).
namespace config {

// Clears the list and adds the pieces of the text between any of the
// separator characters, each trimmed (empty pieces too); a separator that ends
// the text adds nothing after it, and an empty text adds nothing.
void SplitToStrings(TStrings& list, const std::string& text, const std::string& separators);
// Clears the list and adds one "Name:<step>" or "Qualifier:<text>" line per
// step of an archetype path such as /data[at0001]/items; inside brackets only
// "]" ends the qualifier, so it may hold "/" and "[".
void ParseArchetypePath(TStrings& list, const std::string& path);
// The trimmed lines joined by the separator.
std::string JoinStrings(const TStrings& list, char separator);
// The line at the index as an integer (EConvertError when it is not one);
// 0 past the end.
int32_t IntegerAt(const TStrings& list, int index);

// The minutes to add to local time to get UTC, now (daylight saving
// included); 0 when the system cannot tell.
int32_t GetTimeZoneBias();
// Moved by the bias in effect now, not the one in effect at the value.
TDateTime LocalTimeToUTC(TDateTime value);
TDateTime UTCToLocalTime(TDateTime value);

}  // namespace config
}  // namespace kx
