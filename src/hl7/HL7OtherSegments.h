// The visit, next-of-kin, merge, query, master-file, referral, provider,
// allergy, table-row and batch segment classes with behaviour of their own.
#pragma once

namespace kx {

// Registers those classes with the translator's class registry and the
// drug-table rows with THL7RDT; safe to call more than once.
void RegisterHL7OtherSegments();

}  // namespace kx
