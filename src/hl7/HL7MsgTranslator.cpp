#include "hl7/HL7MsgTranslator.h"

#include <utility>

#include "core/errors/Exceptions.h"
#include "core/object/Registrar.h"
#include "hl7/HL7Assign.h"
#include "hl7/HL7DataTypeClasses.h"
#include "hl7/HL7DateTime.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7SegmentsIntf.h"
#include "hl7/HL7Settings.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kTranslatorUnit = "hl7/HL7MsgTranslator";
constexpr const char* kGenericSegmentClass = "THL7MessageSegment";

template <class S>
TkxClassFactory SegmentFactory() {
  return [] { return IInterfacePtr(std::make_shared<S>(nullptr)); };
}

bool IsEnvelope(const std::string& SegmentID) {
  return !SegmentID.empty() && std::string("FHS-BHS-BTS-FTS").find(SegmentID) != std::string::npos;
}

// The version "unspecified" counts as 2.3.1 for new headers.
THL7Version HeaderVersion(THL7Version Version) {
  return Version == THL7Version::vNone ? THL7Version::v231 : Version;
}

}  // namespace

void RegisterHL7MessageObjects() {
  TkxRegistrar& registrar = Registrar();
  if (registrar.FindClassFactory(kGenericSegmentClass)) return;
  registrar.RegisterClassFactory(kGenericSegmentClass, SegmentFactory<THL7MessageSegment>());
}

THL7MsgTranslator::THL7MsgTranslator(IHL7MessagePtr Message) {
  SetMessage(std::move(Message));
}

void THL7MsgTranslator::SetMessageComponent(const IInterfacePtr& Component) {
  FMessageComponent = nullptr;
  SetMessage(nullptr);
  if (!Component) return;
  IHL7MessagePtr message = Supports<IHL7Message>(Component);
  if (!message) HL7RaiseError<EHL7ParameterError>(this, "Does not support IHL7Message interface");
  FMessageComponent = Component;
  SetMessage(std::move(message));
}

void THL7MsgTranslator::SetMessage(IHL7MessagePtr Message) {
  Clear();
  FMessage = std::move(Message);
  FLastChange = -1;
}

IHL7MessagePtr THL7MsgTranslator::Bound() {
  if (!FMessage) HL7RaiseError<EHL7ParameterError>(this, "No Message interface in translator");
  return FMessage;
}

void THL7MsgTranslator::Refresh() {
  if (Bound()->ChangeCount() != FLastChange) ReadData(THL7ChangeType::hl7Unknown);
  if (FIndividualMessages && !FMapBuilt) BuildMap();
}

void THL7MsgTranslator::ReleaseCached() {
  for (auto& [id, cache] : FStore) cache.Instances.clear();
}

void THL7MsgTranslator::ReadData(THL7ChangeType ChangeType) {
  IHL7MessagePtr message = Bound();
  FErrors.clear();
  FSegmentIDs.clear();
  FMapBuilt = false;
  FMap.clear();
  ReleaseCached();
  FMSHCount = 0;
  const int32_t count = message->SegmentCount();
  FSegmentIDs.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    FSegmentIDs.push_back(message->SegmentName(i));
    if (FSegmentIDs.back() == "MSH") ++FMSHCount;
  }
  FLastChange = message->ChangeCount();
  if (!FIndividualMessages) {
    FMessageIndex = -1;
  } else if (ChangeType == THL7ChangeType::hl7NewMessage) {
    FMessageIndex = FMSHCount > 0 ? 0 : -1;
  } else if (ChangeType == THL7ChangeType::hl7DeleteSegment && FMessageIndex >= FMSHCount) {
    FMessageIndex = -1;
  }
}

void THL7MsgTranslator::Clear() {
  FErrors.clear();
  FSegmentIDs.clear();
  FMap.clear();
  FMapBuilt = false;
  ReleaseCached();
  FMessageIndex = -1;
  FLastChange = -1;
}

void THL7MsgTranslator::BuildMap() {
  FMap.clear();
  FTrailerIndex = -1;
  FMSHCount = 0;
  bool open = false;
  const int32_t count = static_cast<int32_t>(FSegmentIDs.size());
  for (int32_t i = 0; i < count; ++i) {
    const std::string& id = FSegmentIDs[static_cast<size_t>(i)];
    if (id == "MSH") {
      ++FMSHCount;
      if (open) FMap.back().EndIndex = i - 1;
      FMap.push_back({i, -1});
      open = true;
    } else if (id == "BTS" || id == "FTS") {
      if (open) FMap.back().EndIndex = i - 1;
      open = false;
      if (id == "BTS" || FTrailerIndex == -1) FTrailerIndex = i;
    }
  }
  if (!FMap.empty() && FMap.back().EndIndex < 0) FMap.back().EndIndex = count - 1;
  FMapBuilt = true;
}

const THL7MsgTranslator::TMapItem& THL7MsgTranslator::CurrentItem() {
  const int32_t count = static_cast<int32_t>(FMap.size());
  if (FMessageIndex < 0 || FMessageIndex >= count)
    HL7RaiseError<EHL7Exception>(this, "MessageIndex " + std::to_string(FMessageIndex) +
                                           " > MessageMap.Count " + std::to_string(count));
  return FMap[static_cast<size_t>(FMessageIndex)];
}

int32_t THL7MsgTranslator::AbsoluteIndex(int32_t Index) {
  Refresh();
  if (!FIndividualMessages) return Index;
  return Index + CurrentItem().StartIndex;
}

int32_t THL7MsgTranslator::SegmentCount() {
  Refresh();
  if (!FIndividualMessages) return static_cast<int32_t>(FSegmentIDs.size());
  if (FMessageIndex < 0) return 0;
  const TMapItem& item = CurrentItem();
  return item.EndIndex - item.StartIndex + 1;
}

std::string THL7MsgTranslator::SegmentName(int32_t Index) {
  const int32_t absolute = AbsoluteIndex(Index);
  if (absolute < 0 || absolute >= static_cast<int32_t>(FSegmentIDs.size()))
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FSegmentIDs[static_cast<size_t>(absolute)];
}

void THL7MsgTranslator::HL7Message(IHL7MessagePtr& Message) {
  Message = FMessage;
}

THL7MessageSegmentPtr THL7MsgTranslator::FromStore(const std::string& SegmentID,
                                                   const std::string& ClassPrefix) {
  const std::string id = UpperCase(SegmentID);
  auto found = FStore.find(id);
  if (found == FStore.end()) {
    // The class chosen at an identifier's first request serves it from then
    // on, whatever prefix later requests give.
    TkxClassFactory factory = Registrar().FindClassFactory("THL7" + ClassPrefix + id);
    if (!factory) factory = SegmentFactory<THL7MessageSegment>();
    found = FStore.emplace(id, TSegmentCache{std::move(factory), {}}).first;
  }
  TSegmentCache& cache = found->second;
  for (const THL7MessageSegmentPtr& instance : cache.Instances) {
    if (!instance->InUse()) {
      instance->BindMessage(FMessage);
      return instance;
    }
  }
  auto made = std::dynamic_pointer_cast<THL7MessageSegment>(cache.Factory());
  if (!made) return nullptr;
  made->BindMessage(FMessage);
  // Beyond the limit the instance is not kept: it goes with its last holder.
  if (cache.Instances.size() < kCacheLimit) cache.Instances.push_back(made);
  return made;
}

size_t THL7MsgTranslator::CachedInstances(const std::string& SegmentID) const {
  auto found = FStore.find(UpperCase(SegmentID));
  return found == FStore.end() ? 0 : found->second.Instances.size();
}

THL7MessageSegmentPtr THL7MsgTranslator::AtAbsolute(int32_t Absolute,
                                                    const std::string& ClassPrefix) {
  if (Absolute < 0 || Absolute >= static_cast<int32_t>(FSegmentIDs.size())) return nullptr;
  THL7MessageSegmentPtr segment =
      FromStore(FSegmentIDs[static_cast<size_t>(Absolute)], ClassPrefix);
  if (segment) segment->SetSegmentIndex(Absolute);
  return segment;
}

THL7MessageSegmentPtr THL7MsgTranslator::SegmentAt(int32_t Index) {
  return AtAbsolute(AbsoluteIndex(Index), std::string());
}

void THL7MsgTranslator::GetSegmentOverloaded(int32_t Index, const std::string& ClassPrefix,
                                             IInterfacePtr& Segment) {
  THL7MessageSegmentPtr segment = AtAbsolute(AbsoluteIndex(Index), ClassPrefix);
  Segment = segment ? std::shared_ptr<IHL7Segment>(segment) : nullptr;
}

void THL7MsgTranslator::GetSegment(int32_t Index, IInterfacePtr& Segment) {
  THL7MessageSegmentPtr segment = SegmentAt(Index);
  Segment = segment ? std::shared_ptr<IHL7Segment>(segment) : nullptr;
}

void THL7MsgTranslator::SetIndividualMessages(bool Value) {
  if (Value == FIndividualMessages) return;
  FMessageIndex = -1;
  FIndividualMessages = Value;
  FMapBuilt = false;
}

void THL7MsgTranslator::SetMessageIndex(int32_t Index) {
  if (Index == -1) {
    FMessageIndex = -1;
    return;
  }
  if (!FIndividualMessages)
    HL7RaiseError<EHL7Exception>(
        this,
        "IndividualMessages must be True in order to set MessageIndex. Invalid Message Index " +
            std::to_string(Index) + ". IndividualMessages=False.");
  Refresh();
  const int32_t count = static_cast<int32_t>(FMap.size());
  if (Index < 0 || Index >= count)
    HL7RaiseError<EHL7Exception>(this, "Invalid Message Index " + std::to_string(Index) +
                                           ". MessageMap.Count=" + std::to_string(count) +
                                           ". IndividualMessages=True");
  FMessageIndex = Index;
}

int32_t THL7MsgTranslator::GetMessageCount() {
  Refresh();
  if (!FMapBuilt) BuildMap();
  return static_cast<int32_t>(FMap.size());
}

int32_t THL7MsgTranslator::IndexOfSegment(const std::string& SegmentID) {
  const int32_t count = SegmentCount();
  for (int32_t i = 0; i < count; ++i)
    if (SameText(SegmentName(i), SegmentID)) return i;
  return -1;
}

int32_t THL7MsgTranslator::AddSegment(const std::string& SegmentID, THL7Version Version,
                                      bool AbsoluteIndex) {
  IHL7MessagePtr message = Bound();
  Refresh();
  const bool envelope = IsEnvelope(SegmentID);
  const std::string id = UpperCase(SegmentID);
  int32_t absolute;
  if (!FIndividualMessages || envelope) {
    absolute = message->AddSegment(id);
    FMapBuilt = false;
    FSegmentIDs.push_back(id);
    if (id == "MSH") ++FMSHCount;
    FLastChange = message->ChangeCount();
  } else {
    if (FMessageIndex >= 0)
      absolute = CurrentItem().EndIndex + 1;
    else
      absolute = FTrailerIndex >= 0 ? FTrailerIndex : message->SegmentCount();
    message->InsertSegment(absolute, id);
    ReadData(THL7ChangeType::hl7InsertSegment);
  }
  if (id == "MSH" || envelope) ApplyDefaults(absolute, id, Version);
  if (FIndividualMessages && id == "MSH") {
    BuildMap();
    ++FMessageIndex;
    return 0;
  }
  if (FIndividualMessages && !AbsoluteIndex && !envelope) {
    BuildMap();
    return absolute - CurrentItem().StartIndex;
  }
  return absolute;
}

void THL7MsgTranslator::ApplyDefaults(int32_t Absolute, const std::string& SegmentID,
                                      THL7Version Version) {
  auto segment = HL7SegmentAt(FMessage, Absolute);
  auto write = [&](int32_t field, int32_t component, int32_t sub, const std::string& value) {
    segment->SetField(field);
    segment->SetValue(value, component, sub);
  };
  const std::string now = DateTimeToHL7TS(5, true, Now());
  if (SegmentID == "MSH") {
    const THL7Version version = HeaderVersion(Version);
    write(1, 0, 0, "^~\\&");  // the message keeps its own encoding characters
    if (IHL7RegistrarPtr registrar = GetHL7Registrar()) {
      HL7AssignHD(registrar->ApplicationHD(), HL7DataTypeAt<IHL7HD>(segment, 2), Version);
      HL7AssignHD(registrar->AssigningFacility(), HL7DataTypeAt<IHL7HD>(segment, 3), Version);
      write(9, 0, 0, registrar->NewMessageControlID());
    }
    write(6, 0, 0, now);
    write(10, 1, 0, "P");
    write(11, 1, 0, std::string(HL7VersionText[static_cast<size_t>(version)]));
    if (version >= THL7Version::v231) {
      write(11, 2, 1, "AUS");
      write(11, 2, 3, "ISO");
      write(11, 3, 1, "AS4700.2");
      write(11, 3, 3, "L");
    }
    if (version != THL7Version::v21) write(16, 0, 0, "AUS");
  } else if (SegmentID == "FHS" || SegmentID == "BHS") {
    write(1, 0, 0, "^~\\&");
    if (IHL7RegistrarPtr registrar = GetHL7Registrar()) {
      write(2, 0, 0, registrar->ApplicationHD()->GetUniversalID());
      write(3, 0, 0, registrar->AssigningFacility()->GetUniversalID());
    }
    write(6, 0, 0, now);
  } else if (SegmentID == "BTS") {
    BuildMap();
    write(1, 0, 0, std::to_string(FMap.size()));
  } else if (SegmentID == "FTS") {
    write(1, 0, 0, "1");
    write(2, 0, 0, "Powered by " + HL7TrailerWebAddress());
  }
  FLastChange = FMessage->ChangeCount();
}

void THL7MsgTranslator::DeleteSegment(int32_t Index) {
  const int32_t absolute = AbsoluteIndex(Index);
  Bound()->DeleteSegment(absolute);
  ReadData(THL7ChangeType::hl7DeleteSegment);
}

void THL7MsgTranslator::GetMessageText(std::string& Text) {
  Refresh();
  Text.clear();
  int32_t first = 0;
  int32_t last = static_cast<int32_t>(FSegmentIDs.size()) - 1;
  if (FIndividualMessages) {
    if (FMessageIndex < 0)
      RaiseAssertion("MessageIndex should have been set", kTranslatorUnit, __LINE__);
    first = CurrentItem().StartIndex;
    last = CurrentItem().EndIndex;
  } else if (!FSegmentIDs.empty() && FSegmentIDs.front() == "FHS") {
    RaiseAssertion("The whole text of a batch file is no one message", kTranslatorUnit, __LINE__);
  }
  for (int32_t i = first; i <= last; ++i) Text += FMessage->GetHL7SegmentString(i) + '\r';
}

void THL7MsgTranslator::AddSegmentForVersion(const std::string& SegmentID,
                                             const IInterfacePtr& Source, IInterfacePtr& Segment,
                                             THL7Version Version, bool FieldByField) {
  IHL7MessagePtr message = Bound();
  Refresh();
  FMapBuilt = false;
  THL7MessageSegmentPtr instance = FromStore(SegmentID);
  const int32_t absolute = message->AddSegment(UpperCase(SegmentID));
  FSegmentIDs.push_back(UpperCase(SegmentID));
  FLastChange = message->ChangeCount();
  if (!instance) {
    FErrors.push_back("Do not Understand Segment: " + SegmentID + " Segment No: " +
                      std::to_string(FSegmentIDs.size()) + " via AddSegmentForVersion");
    Segment = nullptr;
    return;
  }
  instance->SetSegmentIndex(absolute);
  message->SetSegmentIndex(absolute);
  instance->HL7Assign(Source, FieldByField, Version);
  FLastChange = message->ChangeCount();
  Segment = std::shared_ptr<IHL7Segment>(instance);
}

THL7MessageSegmentPtr THL7MsgTranslator::AddSegmentCopy(const std::string& SegmentID,
                                                        const IInterfacePtr& Source, int32_t Level,
                                                        bool Flag) {
  IInterfacePtr added;
  AddSegmentForVersion(SegmentID, Source, added, THL7Version::vNone, Flag);
  auto segment = std::dynamic_pointer_cast<THL7MessageSegment>(added);
  // At the full level a segment whose class copies nothing of its own (the
  // generic one) takes the source's fields as they stand.
  auto source = Supports<IHL7Segment>(Source);
  if (segment && source && Level >= 3 && typeid(*segment) == typeid(THL7MessageSegment)) {
    const std::string text = source->GetSegmentString();
    const size_t fields = text.find(FMessage->Field_Sep());
    segment->SetSegmentString(fields == std::string::npos ? std::string()
                                                          : text.substr(fields + 1));
    FLastChange = FMessage->ChangeCount();
  }
  return segment;
}

void THL7MsgTranslator::CopyTo(THL7Translator& Receiver) {
  Receiver.Clear();
  Refresh();
  const int32_t count = static_cast<int32_t>(FSegmentIDs.size());
  for (int32_t i = 0; i < count; ++i) {
    THL7MessageSegmentPtr segment = FromStore(FSegmentIDs[static_cast<size_t>(i)]);
    segment->SetSegmentIndex(i);
    IInterfacePtr added;
    Receiver.AddSegmentForVersion(FSegmentIDs[static_cast<size_t>(i)],
                                  std::shared_ptr<IHL7Segment>(segment), added, THL7Version::v231,
                                  false);
  }
  Receiver.NewMessage();
}

void THL7MsgTranslator::CopyCurrentMessageTo(THL7Translator& Receiver) {
  const int32_t count = SegmentCount();
  for (int32_t i = 0; i < count; ++i) {
    THL7MessageSegmentPtr segment = SegmentAt(i);
    IInterfacePtr added;
    Receiver.AddSegmentForVersion(SegmentName(i), std::shared_ptr<IHL7Segment>(segment), added,
                                  THL7Version::v231, false);
  }
  Receiver.NewMessage();
}

void THL7MsgTranslator::NewMessage() {
  if (FOnNewMessage) FOnNewMessage(*this);
}

IHL7MessageSegmentsPtr THL7MsgTranslator::Segments() {
  IHL7MessageSegmentsPtr segments = Supports<IHL7MessageSegments>(Bound());
  if (!segments)
    HL7RaiseError<EHL7ParameterError>(this, "The message cannot move or exchange its segments");
  return segments;
}

void THL7MsgTranslator::MoveSegment(int32_t CurIndex, int32_t NewIndex) {
  const int32_t from = AbsoluteIndex(CurIndex);
  const int32_t to = AbsoluteIndex(NewIndex);
  Segments()->MoveSegment(from, to);
  ReadData(THL7ChangeType::hl7Unknown);
}

void THL7MsgTranslator::MoveSegments(int32_t CurIndex, int32_t NewIndex, int32_t Count) {
  const int32_t from = AbsoluteIndex(CurIndex);
  const int32_t to = AbsoluteIndex(NewIndex);
  Segments()->MoveSegments(from, to, Count);
  ReadData(THL7ChangeType::hl7Unknown);
}

void THL7MsgTranslator::SwapSegment(int32_t Index1, int32_t Index2) {
  const int32_t first = AbsoluteIndex(Index1);
  const int32_t second = AbsoluteIndex(Index2);
  Segments()->SwapSegment(first, second);
  ReadData(THL7ChangeType::hl7Unknown);
}

void THL7MsgTranslator::GetMessageTextForEncoding(const TEncodingPtr& Encoding, std::string& Text) {
  Refresh();
  Bound()->UpdateMSHEncoding(Encoding, FIndividualMessages ? FMessageIndex : -1);
  GetMessageText(Text);
}

std::string THL7MsgTranslator::GetIndividualMessage(int32_t MessageNo) {
  const bool individual = FIndividualMessages;
  const int32_t selected = FMessageIndex;
  auto restore = [&] {
    SetIndividualMessages(individual);
    if (individual) FMessageIndex = selected;
  };
  std::string text;
  try {
    SetIndividualMessages(true);
    SetMessageIndex(MessageNo);
    GetMessageText(text);
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return text;
}

THL7MessageSegmentPtr THL7MsgTranslator::EnvelopeAt(int32_t Absolute, const char* SegmentID) {
  Refresh();
  if (Absolute < 0 || Absolute >= static_cast<int32_t>(FSegmentIDs.size())) return nullptr;
  if (!SameText(FSegmentIDs[static_cast<size_t>(Absolute)], SegmentID)) return nullptr;
  return AtAbsolute(Absolute, std::string());
}

THL7MessageSegmentPtr THL7MsgTranslator::FileHeader() {
  return EnvelopeAt(0, "FHS");
}

THL7MessageSegmentPtr THL7MsgTranslator::BatchHeader() {
  return EnvelopeAt(1, "BHS");
}

THL7MessageSegmentPtr THL7MsgTranslator::BatchTrailer() {
  Refresh();
  const int32_t last = static_cast<int32_t>(FSegmentIDs.size()) - 1;
  if (THL7MessageSegmentPtr beforeLast = EnvelopeAt(last - 1, "BTS")) return beforeLast;
  return EnvelopeAt(last, "BTS");
}

THL7MessageSegmentPtr THL7MsgTranslator::FileTrailer() {
  Refresh();
  return EnvelopeAt(static_cast<int32_t>(FSegmentIDs.size()) - 1, "FTS");
}

void THL7MsgTranslator::GetFHS(IFHSPtr& FHS) {
  FHS = Supports<IFHS>(FileHeader());
}

int32_t THL7MsgTranslator::LastIndexOfSegment(const std::string& SegmentID) {
  for (int32_t i = SegmentCount() - 1; i >= 0; --i)
    if (SameText(SegmentName(i), SegmentID)) return i;
  return -1;
}

THL7MessageSegmentPtr THL7MsgTranslator::FindSegment(const std::string& SegmentID) {
  const int32_t index = IndexOfSegment(SegmentID);
  return index < 0 ? nullptr : SegmentAt(index);
}

THL7MessageSegmentPtr THL7MsgTranslator::FindLastSegment(const std::string& SegmentID) {
  const int32_t index = LastIndexOfSegment(SegmentID);
  return index < 0 ? nullptr : SegmentAt(index);
}

THL7MessageSegmentPtr THL7MsgTranslator::SegmentIs(int32_t Index, const std::string& SegmentID) {
  if (Index < 0 || Index >= SegmentCount() || !SameText(SegmentName(Index), SegmentID))
    return nullptr;
  return SegmentAt(Index);
}

THL7MessageSegmentPtr THL7MsgTranslator::FindOrAddSegment(const std::string& SegmentID) {
  if (THL7MessageSegmentPtr found = FindSegment(SegmentID)) return found;
  return SegmentAt(HL7AddSegment(*this, SegmentID));
}

THL7MessageSegmentPtr THL7MsgTranslator::AddSegmentFromText(const std::string& SegmentID,
                                                            const std::string& Text) {
  IHL7MessagePtr message = Bound();
  Refresh();
  const std::string id = UpperCase(SegmentID);
  int32_t absolute = message->AddSegmentWithText(id, Text);
  // One message of a batch at a time: the segment belongs at its end.
  if (FIndividualMessages && FMessageIndex >= 0) {
    const int32_t end = CurrentItem().EndIndex + 1;
    if (end < absolute) {
      Segments()->MoveSegment(absolute, end);
      absolute = end;
    }
  }
  ReadData(THL7ChangeType::hl7InsertSegment);
  if (FIndividualMessages && !FMapBuilt) BuildMap();
  return AtAbsolute(absolute, std::string());
}

bool THL7MsgTranslator::DeleteSegmentByID(const std::string& SegmentID) {
  const int32_t index = IndexOfSegment(SegmentID);
  if (index < 0) return false;
  DeleteSegment(index);
  return true;
}

}  // namespace kx
