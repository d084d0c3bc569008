#include "hl7/HL7ValueLists.h"

#include <string>

#include "hl7/HL7ComboBase.h"
#include "platform/Exception.h"

namespace kx {

template <class I>
size_t TLockedInterfaceList<I>::Checked(int32_t Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FItems.size())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return static_cast<size_t>(Index);
}

template class TLockedInterfaceList<IHL7EI>;
template class TLockedInterfaceList<IPRD>;
template class TLockedInterfaceList<IParamPrint>;

IPRDPtr TPRDList::Add() {
  const IPRDPtr segment =
      Supports<IPRD>(std::shared_ptr<IHL7Segment>(THL7ComboBase::NewEmptyHL7Segment("PRD")));
  if (!segment) throw EInvalidCast("Interface not supported");
  FItems.Add(segment);
  return segment;
}

IParamPrintPtr TPrinterParamsList::Add() {
  IParamPrintPtr item = TkxInterfacedObject::Create<TPrinterParams>();
  FItems.Add(item);
  return item;
}

void TPrinterParamsList::Clear() {
  for (int32_t index = FItems.Count() - 1; index >= 0; --index) Delete(index);
}

void TPrinterParamsList::Delete(int32_t Index) {
  Assert(Index < FItems.Count(), "Assertion failure", "hl7/HL7ValueLists", __LINE__);
  FItems.Delete(Index);
}

}  // namespace kx
