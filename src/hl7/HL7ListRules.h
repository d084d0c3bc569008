// The rules of list items by type: which repetition is of a kind (a name of
// a name type, an address of an address type, a telecom of a use, an
// identifier of an identifier kind), the marks a new repetition of a kind
// gets, which repetitions carry no usable value, and the keys items sort by.
// The list views (hl7/HL7FieldLists.h) apply them; the rows of
// hl7/HL7ListAdapters.def say which list sorts and how it refuses an exchange.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "hl7/HL7Enums.h"
#include "hl7/HL7ListsIntf.h"

namespace kx {

template <class List>
struct THL7ListAdapterRow;
#define KX_HL7_LIST_ADAPTER(List, IsSortable, SwapFailure)    \
  template <>                                                 \
  struct THL7ListAdapterRow<List> {                           \
    static constexpr bool Sortable = IsSortable;              \
    static constexpr std::string_view SwapText = SwapFailure; \
  };
#include "hl7/HL7ListAdapters.def"

// Kind tests. A name or address type is compared without regard to case;
// the "current" address is also one marked permanent, "H" or unmarked;
// None is no kind (always false). Identifiers by their classified kind
// (every one for cxNone); telecoms by use and equipment codes.
bool HL7ItemOfKind(const IHL7XPNPtr& Item, TXPNType Kind);
bool HL7ItemOfKind(const IHL7XADPtr& Item, TXADType Kind);
bool HL7ItemOfKind(const IHL7XTNPtr& Item, TXTNType Kind);
bool HL7ItemOfKind(const IHL7CXPtr& Item, TCXType Kind);

// Writes the marks of Kind into Item, a new repetition.
void HL7PresetItem(const IHL7XPNPtr& Item, TXPNType Kind);
void HL7PresetItem(const IHL7XADPtr& Item, TXADType Kind);
void HL7PresetItem(const IHL7XTNPtr& Item, TXTNType Kind);
void HL7PresetItem(const IHL7CXPtr& Item, TCXType Kind);

// Whether a repetition carries a usable value.
bool HL7ItemValid(const IHL7XPNPtr& Item);
bool HL7ItemValid(const IHL7XADPtr& Item);
bool HL7ItemValid(const IHL7XTNPtr& Item);  // a phone number or an e-mail address
bool HL7ItemValid(const IHL7CXPtr& Item);
bool HL7ItemValid(const IHL7XCNPtr& Item);
bool HL7ItemValid(const IHL7HDPtr& Item);

// The keys items sort by, in order; compared without regard to case.
std::vector<std::string> HL7SortKeys(const IHL7XPNPtr& Item);  // family, given, middle name
std::vector<std::string> HL7SortKeys(const IHL7XADPtr& Item);  // address type, city, street
std::vector<std::string> HL7SortKeys(const IHL7XCNPtr& Item);  // family, given, middle name, ID
std::vector<std::string> HL7SortKeys(const IHL7CEPtr& Item);   // text, identifier, alternate text
std::vector<std::string> HL7SortKeys(const IHL7CWEPtr& Item);
// Below, at or above 0; negated when Descending.
int32_t HL7CompareSortKeys(const std::vector<std::string>& A, const std::vector<std::string>& B,
                           bool Descending);

// The provider identifier of a list of identifiers: the first provider
// number; else the last own-network number that names a provider
// (IsProviderNumberKind); else the last one in the 11-character own-network form. The one rule
// for every holder of identifier lists.
bool HL7ProviderIDOf(IHL7CXList& List, std::string& IDNumber, TCXType& IDType);

}  // namespace kx
