// Person-name prefixes (titles): the table of accepted spellings and the display
// form of each kind. Used by the core text functions and the HL7 name types.
#pragma once

#include <string>

namespace kx {

enum TNamePrefixKind {
  npNone,
  npMr,
  npMiss,
  npMs,
  npMrs,
  npDr,
  npProf,
  npMaster,
  npAssocProf,
  npRev,
  npBr,
  npSr,
  npSir
};

// Looks Spelling up case-insensitively in the prefix table (first match first):
// "" -> none, MR/MISTER, MISS, MS, MRS, DR/DOCTOR/DOC, PROF/PROFESSOR,
// MSTR/MASTER, ASSOCPROF, REV/REVEREND, BR, SR, SIR. True and the kind when a
// row matches.
[[nodiscard]] bool FindNamePrefix(const std::string& Spelling, TNamePrefixKind& Prefix);
// "", "Mr", "Miss", "Ms", "Mrs", "Dr", "Prof", "Master", "Assoc Prof", "Rev",
// "Br", "Sr", "Sir".
std::string NamePrefixText(TNamePrefixKind Prefix);
// The display form of a prefix given in any spelling of the table (letters only
// count, so "Dr." and "doctor" both give "Dr"); any other text comes back unchanged.
std::string NormaliseNamePrefix(const std::string& Text);

}  // namespace kx
