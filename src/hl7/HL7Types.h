// The roots of the typed HL7 object model: THL7Object, the base of every typed
// HL7 object, with the one copy operation HL7Assign; THL7Translator, the
// contract of every object that presents a string-level message as typed
// segments; and the routines through which message builders append segments.
//
// None of these objects is locked: a translator, its message and the typed
// objects bound to them are used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/object/InterfacedObject.h"
#include "hl7/HL7Enums.h"
#include "hl7/HL7MessageIntf.h"

namespace kx {

class IFHS;
using IFHSPtr = std::shared_ptr<IFHS>;

// Copies the content of another HL7 object into this one.
class IHL7Assign : public virtual IInterface {
 public:
  static constexpr TGUID IID = HL7CatalogueIID("IHL7Assign");
  virtual void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) = 0;
};
using IHL7AssignPtr = std::shared_ptr<IHL7Assign>;

// The base of every typed HL7 object. It counts no references of its own:
// whoever creates it (its owning segment, the translator's segment store)
// decides how long it lives, and descendants that count references override
// _AddRef and _Release.
class THL7Object : public TObject, public virtual IHL7Assign, public virtual IkxObject {
 public:
  ~THL7Object() override = default;

  virtual int32_t _AddRef() { return -1; }
  virtual int32_t _Release() { return -1; }
  // Copies Source into this object; nothing in the base.
  void HL7Assign(const IInterfacePtr& Source, bool FieldByField, THL7Version Version) override {}

  std::string GetObjectClassName() const override { return ClassName(); }
  // The interfaces this class declares (IHL7Assign, IkxObject), as references
  // that do not own the object; nothing for any other interface.
  IInterfacePtr QueryInterface(const TGUID& iid) override;

  // A reference to this object as I that does not own it.
  template <class I>
  std::shared_ptr<I> UncountedRef() {
    I* self = dynamic_cast<I*>(this);
    return self ? std::shared_ptr<I>(self, [](I*) {}) : nullptr;
  }
};

// Presents a string-level message as a list of typed segment objects. Indexes
// count from 0 within the current message (the whole text, or the message of
// a batch that the implementing translator selected). Every operation that a
// descendant does not implement raises EAbstractError.
class THL7Translator : public TObject {
 public:
  ~THL7Translator() override = default;

  virtual std::string RootName();
  virtual int32_t SegmentCount();
  virtual void GetSegment(int32_t Index, IInterfacePtr& Segment);
  virtual std::string SegmentName(int32_t Index);
  virtual void HL7Message(IHL7MessagePtr& Message);
  virtual void ReadData(THL7ChangeType ChangeType);
  virtual void Clear();
  virtual void CopyTo(THL7Translator& Receiver);
  virtual void NewMessage();
  virtual int32_t AddSegment(const std::string& SegmentID, THL7Version Version, bool AbsoluteIndex);
  virtual void CopyCurrentMessageTo(THL7Translator& Receiver);
  virtual void DeleteSegment(int32_t Index);
  virtual void GetMessageText(std::string& Text);
  virtual void AddSegmentForVersion(const std::string& SegmentID, const IInterfacePtr& Source,
                                    IInterfacePtr& Segment, THL7Version Version, bool FieldByField);
  virtual void GetFHS(IFHSPtr& FHS);
  virtual void GetSegmentOverloaded(int32_t Index, const std::string& ClassPrefix,
                                    IInterfacePtr& Segment);
  virtual void MoveSegment(int32_t CurIndex, int32_t NewIndex);
  virtual void MoveSegments(int32_t CurIndex, int32_t NewIndex, int32_t Count);
  virtual void SwapSegment(int32_t Index1, int32_t Index2);
  virtual void GetMessageTextForEncoding(const TEncodingPtr& Encoding, std::string& Text);
};

// Translator.AddSegment(SegmentID, no version, AbsoluteIndex).
int32_t HL7AddSegment(THL7Translator& Translator, const std::string& SegmentID,
                      bool AbsoluteIndex = false);
// Appends the segment and gives its typed object.
void HL7AddSegmentIntf(THL7Translator& Translator, const std::string& SegmentID,
                       IInterfacePtr& Segment);
// Appends the segment and gives its typed object as I; false (and none) when
// the object lacks I. The segment stays in the message either way.
[[nodiscard]] bool HL7AddSegmentAs(THL7Translator& Translator, const std::string& SegmentID,
                                   const TGUID& IID, IInterfacePtr& Intf);
template <class I>
[[nodiscard]] bool HL7AddSegmentAs(THL7Translator& Translator, const std::string& SegmentID,
                                   std::shared_ptr<I>& Intf) {
  IInterfacePtr segment;
  HL7AddSegmentIntf(Translator, SegmentID, segment);
  Intf = Supports<I>(segment);
  return Intf != nullptr;
}

}  // namespace kx
