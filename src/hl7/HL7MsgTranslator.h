// The message translator: presents a string-level message (or one message of
// a batch) as typed segment objects, found by class name and reused from a
// per-identifier cache.
//
// A batch text may hold several messages, each from its MSH, framed by file
// and batch headers and trailers (FHS, BHS, BTS, FTS). With IndividualMessages
// on, one message is shown at a time and indexes count within it.
//
// Not locked: a translator and its message are used by one thread at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/object/Registrar.h"
#include "hl7/HL7MessageObjects.h"
#include "hl7/HL7Types.h"

namespace kx {

// Registers the segment classes under "THL7" + identifier with the platform's
// class registry, once; the generic segment is THL7MessageSegment.
void RegisterHL7MessageObjects();

class THL7MsgTranslator : public THL7Translator {
 public:
  // Idle instances kept per segment identifier.
  static constexpr size_t kCacheLimit = 20;

  THL7MsgTranslator() = default;
  explicit THL7MsgTranslator(IHL7MessagePtr Message);

  // Binds the message; nil unbinds.
  void SetMessage(IHL7MessagePtr Message);

  std::string RootName() override { return "MESSAGE"; }
  int32_t SegmentCount() override;
  void GetSegment(int32_t Index, IInterfacePtr& Segment) override;
  std::string SegmentName(int32_t Index) override;
  void HL7Message(IHL7MessagePtr& Message) override;
  void ReadData(THL7ChangeType ChangeType) override;
  void Clear() override;
  int32_t AddSegment(const std::string& SegmentID, THL7Version Version,
                     bool AbsoluteIndex) override;
  void DeleteSegment(int32_t Index) override;
  void GetMessageText(std::string& Text) override;
  void AddSegmentForVersion(const std::string& SegmentID, const IInterfacePtr& Source,
                            IInterfacePtr& Segment, THL7Version Version,
                            bool FieldByField) override;
  void CopyTo(THL7Translator& Receiver) override;
  void CopyCurrentMessageTo(THL7Translator& Receiver) override;

  // The typed segment at Index (relative), as the store gives it.
  THL7MessageSegmentPtr SegmentAt(int32_t Index);
  // Appends a copy of Source as a segment SegmentID, copied field by field
  // when Flag is set, through the segment's own copy at the given level of
  // detail (the resource groups pass 3: every field the class knows).
  THL7MessageSegmentPtr AddSegmentCopy(const std::string& SegmentID, const IInterfacePtr& Source,
                                       int32_t Level, bool Flag);

  bool IndividualMessages() const { return FIndividualMessages; }
  void SetIndividualMessages(bool Value);
  int32_t GetMessageIndex() const { return FIndividualMessages ? FMessageIndex : -1; }
  void SetMessageIndex(int32_t Index);
  int32_t GetMessageCount();
  int32_t IndexOfSegment(const std::string& SegmentID);
  const std::vector<std::string>& Errors() const { return FErrors; }
  // Instances the store holds for an identifier (for its users' checks).
  size_t CachedInstances(const std::string& SegmentID) const;

 private:
  struct TMapItem {
    int32_t StartIndex = 0;
    int32_t EndIndex = 0;
  };
  struct TSegmentCache {
    TkxClassFactory Factory;
    std::vector<THL7MessageSegmentPtr> Instances;
  };

  IHL7MessagePtr Bound();
  void Refresh();
  void BuildMap();
  int32_t AbsoluteIndex(int32_t Index);
  const TMapItem& CurrentItem();
  THL7MessageSegmentPtr FromStore(const std::string& SegmentID);
  void ApplyDefaults(int32_t Absolute, const std::string& SegmentID, THL7Version Version);
  void ReleaseCached();

  IHL7MessagePtr FMessage;
  std::vector<std::string> FSegmentIDs;
  std::map<std::string, TSegmentCache> FStore;
  std::vector<TMapItem> FMap;
  int32_t FTrailerIndex = -1;
  int32_t FMSHCount = 0;
  bool FMapBuilt = false;
  bool FIndividualMessages = false;
  int32_t FMessageIndex = -1;
  int32_t FLastChange = -1;
  std::vector<std::string> FErrors;
};

}  // namespace kx
