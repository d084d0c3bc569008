// The typed views over a string-level message: THL7MessageBase, the root of
// every typed object, and THL7MessageSegment, the base of every segment
// class. A view holds no copy of the data: every read and write moves the
// message's cursor and reads or writes there.
//
// Lifetime: a segment object is held by std::shared_ptr. Its sub-objects
// (composite fields, nested data types) are owned by the segment and handed
// out as shared_ptr aliases of the segment's own count, so a held sub-object
// keeps its segment, and the segment keeps its message, alive; nothing points
// back up with a count, so there are no cycles.
//
// Identity: a segment remembers which stored segment it addresses, not only
// its index. When the message's segment list changes under it (a segment
// inserted, deleted or moved in front of it), the next access finds its
// segment again; when that segment is gone, the access raises instead of
// reading a neighbour.
//
// Not locked: a message and the typed objects over it are used by one thread
// at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

#include "hl7/HL7DataTypesIntf.h"
#include "hl7/HL7MessageIntf.h"
#include "hl7/HL7Types.h"

namespace kx {

class THL7MessageSegment;

enum class THL7ObjectLevel : uint8_t { olValue = 0, olComponent = 1, olSegment = 2 };

// Switches a message's ReplaceOnWrite for one writer and puts the previous
// setting back when it goes, whatever the writer raised.
class THL7ReplaceOnWriteScope {
 public:
  THL7ReplaceOnWriteScope(IHL7Message& Message, bool Value)
      : FMessage(Message), FSaved(Message.ReplaceOnWrite()) {
    FMessage.SetReplaceOnWrite(Value);
  }
  ~THL7ReplaceOnWriteScope() { FMessage.SetReplaceOnWrite(FSaved); }
  THL7ReplaceOnWriteScope(const THL7ReplaceOnWriteScope&) = delete;
  THL7ReplaceOnWriteScope& operator=(const THL7ReplaceOnWriteScope&) = delete;

 private:
  IHL7Message& FMessage;
  bool FSaved;
};

// Switches a message's WordWrap for one reader or writer and puts the
// previous setting back when it goes.
class THL7WordWrapScope {
 public:
  THL7WordWrapScope(IHL7Message& Message, bool Value)
      : FMessage(Message), FSaved(Message.WordWrap()) {
    FMessage.SetWordWrap(Value);
  }
  ~THL7WordWrapScope() { FMessage.SetWordWrap(FSaved); }
  THL7WordWrapScope(const THL7WordWrapScope&) = delete;
  THL7WordWrapScope& operator=(const THL7WordWrapScope&) = delete;

 private:
  IHL7Message& FMessage;
  bool FSaved;
};

class THL7MessageBase : public THL7Object {
 public:
  // Root must be assigned for every object but a segment (which is its own).
  explicit THL7MessageBase(THL7MessageSegment* Root);
  ~THL7MessageBase() override = default;
  THL7MessageBase(const THL7MessageBase&) = delete;
  THL7MessageBase& operator=(const THL7MessageBase&) = delete;

  // Appends a sub-object that follows this object's position; the list does
  // not own it. Returns its index.
  int32_t AddChild(THL7MessageBase* Child);
  int32_t ChildCount() const { return static_cast<int32_t>(FChildren.size()); }
  THL7MessageBase* GetChild(int32_t Index) const;

  virtual void SetField(int32_t FieldNo);
  virtual void SetRepeat(int32_t RepeatNo);
  // Only a segment has an index of its own.
  virtual void SetSegmentIndex(int32_t Index);
  virtual int32_t GetSegmentIndex();
  virtual IHL7MessagePtr HL7Message();

  int32_t FieldNo() const { return FFieldNo; }
  int32_t RepeatNo() const { return FRepeatNo; }
  THL7ObjectLevel Level() const { return FLevel; }
  THL7MessageSegment* RootObject() const { return FRootObject; }

  // Makes a sub-object of this object's segment that this object owns and
  // lists as its child, addressing field FieldNo.
  template <class T, class... Args>
  T* MakeChild(int32_t FieldNo, Args&&... args) {
    auto child = std::make_unique<T>(FRootObject, std::forward<Args>(args)...);
    T* raw = child.get();
    raw->SetField(FieldNo);
    raw->SetRepeat(FRepeatNo);
    FOwned.push_back(std::move(child));
    AddChild(raw);
    return raw;
  }

  std::string GetValue(int32_t Component, int32_t SubComponent);
  void SetValue(const std::string& Value, int32_t Component, int32_t SubComponent);
  // Nesting component 0: component and sub-component of the field; b > 0:
  // component b, with Component as its sub-component.
  std::string GetValueNested(int32_t Nesting, int32_t Component, int32_t SubComponent);
  void SetValueNested(int32_t Nesting, const std::string& Value, int32_t Component,
                      int32_t SubComponent);
  // Repetitions of the field (0 when absent or empty).
  int32_t GetCount();
  // Components of the field or of the chosen repetition, to the last
  // non-empty one.
  int32_t GetComponentCount();
  int32_t FieldCount();
  int32_t SubComponentCount(int32_t Component);

 protected:
  // Moves the message's cursor to this object's field and repetition.
  IHL7MessagePtr PositionCursor();
  void AfterSegmentAccess();
  void SetLevel(THL7ObjectLevel Level) { FLevel = Level; }
  void SetRoot(THL7MessageSegment* Root) { FRootObject = Root; }

 private:
  std::vector<THL7MessageBase*> FChildren;
  std::vector<std::unique_ptr<THL7MessageBase>> FOwned;
  int32_t FFieldNo = 0;
  THL7ObjectLevel FLevel = THL7ObjectLevel::olValue;
  int32_t FRepeatNo = 0;
  THL7MessageSegment* FRootObject = nullptr;
};

class THL7MessageSegment : public THL7MessageBase,
                           public IHL7Segment,
                           public std::enable_shared_from_this<THL7MessageSegment> {
 public:
  explicit THL7MessageSegment(IHL7MessagePtr Message);
  ~THL7MessageSegment() override = default;

  void SetSegmentIndex(int32_t Index) override;
  int32_t GetSegmentIndex() override;
  IHL7MessagePtr HL7Message() override { return FMessage; }
  // Moves a reused instance to another message.
  void BindMessage(IHL7MessagePtr Message);
  // True when somebody besides Holders references keeps the segment.
  bool InUse(long Holders = 1) const { return weak_from_this().use_count() > Holders; }
  void DeleteRepeat(int32_t FieldNo, int32_t RepeatNo);
  void SwapRepeats(int32_t FieldNo, int32_t RepeatNo1, int32_t RepeatNo2);

  std::string GetSegmentString() override;
  std::string ReadValue(int32_t AFieldNo, int32_t ARepeatNo, int32_t AComponent,
                        int32_t ASubComponent) override;
  void SetSegmentString(const std::string& Value) override;

  // A counted interface to one of this segment's sub-objects: it shares the
  // segment's count.
  template <class I>
  std::shared_ptr<I> SubObjectRef(THL7MessageBase* Sub) {
    I* intf = dynamic_cast<I*>(Sub);
    return intf ? std::shared_ptr<I>(shared_from_this(), intf) : nullptr;
  }

  IInterfacePtr QueryInterface(const TGUID& iid) override;

  // The one sub-object of class T over field FieldNo (nested in component
  // Nesting) that this segment made on first request, or makes now.
  template <class T>
  T* FieldObject(int32_t FieldNo, int32_t Nesting) {
    const TFieldObjectKey key{std::type_index(typeid(T)), FieldNo, Nesting};
    auto found = FFieldObjects.find(key);
    if (found != FFieldObjects.end()) return static_cast<T*>(found->second);
    T* made = MakeChild<T>(FieldNo, Nesting);
    FFieldObjects.emplace(key, made);
    return made;
  }

 protected:
  // Called after the index or the message changed.
  virtual void SegmentIndexChanged() {}

 private:
  // Finds this segment's stored segment again after the message's segment
  // list changed; raises when it is gone.
  void Revalidate();
  void Stamp();

  using TFieldObjectKey = std::tuple<std::type_index, int32_t, int32_t>;
  std::map<TFieldObjectKey, THL7MessageBase*> FFieldObjects;
  IHL7MessagePtr FMessage;
  int32_t FSegmentIndex = 0;
  int32_t FChangeCount = -1;
  const void* FIdentity = nullptr;
  std::string FSegmentID;
};
using THL7MessageSegmentPtr = std::shared_ptr<THL7MessageSegment>;

// The segment class of an identifier that has no class of its own: every
// field reached through IHL7Segment.
class THL7GenericSegment : public THL7MessageSegment {
 public:
  using THL7MessageSegment::THL7MessageSegment;
};

// A segment object over segment Index of Message.
template <class S = THL7GenericSegment>
std::shared_ptr<S> HL7SegmentAt(const IHL7MessagePtr& Message, int32_t Index) {
  auto segment = std::make_shared<S>(Message);
  segment->SetSegmentIndex(Index);
  return segment;
}

}  // namespace kx
