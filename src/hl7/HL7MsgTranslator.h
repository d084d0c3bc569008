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
#include <functional>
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

  // Fired after segments were copied in (CopyTo, CopyCurrentMessageTo).
  using TNewMessageEvent = std::function<void(THL7MsgTranslator&)>;

  THL7MsgTranslator() = default;
  explicit THL7MsgTranslator(IHL7MessagePtr Message);

  // Binds the message; nil unbinds.
  void SetMessage(IHL7MessagePtr Message);
  // Binds the component that provides the message; nil clears. A component
  // without IHL7Message raises EHL7ParameterError and leaves the translator
  // unbound.
  void SetMessageComponent(const IInterfacePtr& Component);
  const IInterfacePtr& MessageComponent() const { return FMessageComponent; }
  void SetOnNewMessage(TNewMessageEvent Handler) { FOnNewMessage = std::move(Handler); }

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
  void NewMessage() override;
  void GetFHS(IFHSPtr& FHS) override;
  // The segment at Index with the class registered under "THL7" + ClassPrefix
  // + identifier, when the identifier has not been served before.
  void GetSegmentOverloaded(int32_t Index, const std::string& ClassPrefix,
                            IInterfacePtr& Segment) override;
  void MoveSegment(int32_t CurIndex, int32_t NewIndex) override;
  void MoveSegments(int32_t CurIndex, int32_t NewIndex, int32_t Count) override;
  void SwapSegment(int32_t Index1, int32_t Index2) override;
  // Stamps MSH-18 of the current message (of every message when not one at a
  // time) with the encoding's character set, then gives the text.
  void GetMessageTextForEncoding(const TEncodingPtr& Encoding, std::string& Text) override;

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
  // The text of message MessageNo of the batch; the selection and the mode
  // are put back afterwards.
  std::string GetIndividualMessage(int32_t MessageNo);

  // The envelope of a batch text: the generic or registered segment object,
  // nil when the text has none there. FHS at index 0, BHS at index 1, BTS the
  // second-last or last segment, FTS the last.
  THL7MessageSegmentPtr FileHeader();
  THL7MessageSegmentPtr BatchHeader();
  THL7MessageSegmentPtr BatchTrailer();
  THL7MessageSegmentPtr FileTrailer();

  // Searches of the current message; identifiers compare without case.
  int32_t IndexOfSegment(const std::string& SegmentID);
  int32_t LastIndexOfSegment(const std::string& SegmentID);
  THL7MessageSegmentPtr FindSegment(const std::string& SegmentID);
  THL7MessageSegmentPtr FindLastSegment(const std::string& SegmentID);
  // The segment at Index when its identifier is SegmentID, else nil.
  THL7MessageSegmentPtr SegmentIs(int32_t Index, const std::string& SegmentID);
  // The first segment with the identifier, added (version unspecified) when
  // there is none.
  THL7MessageSegmentPtr FindOrAddSegment(const std::string& SegmentID);
  // The first segment that offers I.
  template <class I>
  bool FindSegmentSupporting(std::shared_ptr<I>& Found);
  template <class I>
  bool TryFindSegmentAs(const std::string& SegmentID, std::shared_ptr<I>& Found) {
    Found = Supports<I>(FindSegment(SegmentID));
    return Found != nullptr;
  }
  template <class I>
  bool TryFindLastSegmentAs(const std::string& SegmentID, std::shared_ptr<I>& Found) {
    Found = Supports<I>(FindLastSegment(SegmentID));
    return Found != nullptr;
  }
  template <class I>
  std::shared_ptr<I> GetSegmentAs(int32_t Index) {
    return Supports<I>(SegmentAt(Index));
  }
  // Appends a segment filled from Text (trimmed; a leading identifier and
  // field separator dropped) at the end of the current message.
  THL7MessageSegmentPtr AddSegmentFromText(const std::string& SegmentID, const std::string& Text);
  bool DeleteSegmentByID(const std::string& SegmentID);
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
  THL7MessageSegmentPtr FromStore(const std::string& SegmentID,
                                  const std::string& ClassPrefix = std::string());
  THL7MessageSegmentPtr AtAbsolute(int32_t Absolute, const std::string& ClassPrefix);
  THL7MessageSegmentPtr EnvelopeAt(int32_t Absolute, const char* SegmentID);
  IHL7MessageSegmentsPtr Segments();
  void ApplyDefaults(int32_t Absolute, const std::string& SegmentID, THL7Version Version);
  void ReleaseCached();

  IInterfacePtr FMessageComponent;
  TNewMessageEvent FOnNewMessage;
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

template <class I>
bool THL7MsgTranslator::FindSegmentSupporting(std::shared_ptr<I>& Found) {
  const int32_t count = SegmentCount();
  for (int32_t i = 0; i < count; ++i)
    if ((Found = Supports<I>(SegmentAt(i)))) return true;
  Found = nullptr;
  return false;
}

}  // namespace kx
