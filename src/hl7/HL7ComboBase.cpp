#include "hl7/HL7ComboBase.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/errors/Exceptions.h"
#include "framework/Frame.h"
#include "framework/FrameworkIntf.h"
#include "framework/LogIntf.h"
#include "framework/OVLoggerIntf.h"
#include "hl7/HL7AssignSegments.h"
#include "hl7/HL7Raise.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"

namespace kx {

namespace combobase_detail {

constexpr const char* kUnit = "lib\\hl7\\HL7ComboBase";

// The header fields the check and the details read, by the number the MSH and
// FHS segment objects pass (one below the HL7 number).
constexpr int32_t kMSHSendingApplication = 2;
constexpr int32_t kMSHSendingFacility = 3;
constexpr int32_t kMSHDateOfMessage = 6;
constexpr int32_t kMSHMessageType = 8;
constexpr int32_t kMSHControlID = 9;
constexpr int32_t kFHSFileNameID = 8;
constexpr int32_t kFHSFileControlID = 10;

IkxLogPtr FrameworkLog() {
  IFrameworkPtr framework = GetFramework();
  return framework ? framework->Log() : nullptr;
}

// An HD field as "namespace^universal ID^type", trailing empty parts dropped.
std::string HDFieldText(THL7MessageSegment& segment, int32_t field) {
  std::string parts[3];
  for (int32_t c = 0; c < 3; ++c) parts[c] = segment.ReadValue(field, 1, c + 1, 1);
  int32_t last = 3;
  while (last > 0 && parts[last - 1].empty()) --last;
  std::string text;
  for (int32_t c = 0; c < last; ++c) {
    if (c > 0) text += '^';
    text += parts[c];
  }
  return text;
}

// What one message of a reply says about itself while it is checked.
struct TAckMarks {
  std::string Facility;
  std::string Application;
  std::string ControlID;
  THL7MessageSegmentPtr ERR;
  THL7MessageSegmentPtr BadMSA;
  THL7MessageSegmentPtr MFA;
  bool HasMSA = false;

  void NewHeader(THL7MessageSegment& msh) {
    Facility = HDFieldText(msh, kMSHSendingFacility);
    Application = HDFieldText(msh, kMSHSendingApplication);
    ControlID = msh.ReadValue(kMSHControlID, 1, 0, 0);
    ERR = BadMSA = MFA = nullptr;
    HasMSA = false;
  }
  std::string BySender() const {
    return "by MSH.SendingFacility=\"" + Facility + "\", MSH.SendingApplication=\"" + Application +
           "\", MSH.ControlID=\"" + ControlID + "\"";
  }
};

// Switches the translator to one message at a time and back, whatever leaves.
class TIndividualMessagesScope {
 public:
  explicit TIndividualMessagesScope(THL7MsgTranslator& translator)
      : FTranslator(translator), FSaved(translator.IndividualMessages()) {
    FTranslator.SetIndividualMessages(true);
  }
  ~TIndividualMessagesScope() { FTranslator.SetIndividualMessages(FSaved); }
  TIndividualMessagesScope(const TIndividualMessagesScope&) = delete;
  TIndividualMessagesScope& operator=(const TIndividualMessagesScope&) = delete;

 private:
  THL7MsgTranslator& FTranslator;
  bool FSaved;
};

}  // namespace combobase_detail

namespace cbd = combobase_detail;

// ---- THL7ComboBase ------------------------------------------------------------------------

THL7ComboBase::THL7ComboBase()
    : FMessage(std::make_unique<THL7Message>()), FDecoder(std::make_unique<THL7MsgTranslator>()) {
  FMessage->SetOnNewMessages(
      [this](TObject*, THL7ChangeType changeType) { FDecoder->ReadData(changeType); });
  Bind();
}

THL7ComboBase::~THL7ComboBase() {
  FMessage->SetOnNewMessages(nullptr);
  FDecoder.reset();
}

void THL7ComboBase::Bind() {
  FDecoder->SetMessage(FMessage->BoundMessage());
}

void THL7ComboBase::Clear() {
  FDecoder->Clear();
  FDecoder->SetMessage(nullptr);
  FMessage->ReleaseMessage();
  Bind();
  FDecoder->SetIndividualMessages(false);
}

void THL7ComboBase::SetHL7MessageString(const std::string& Text) {
  FMessage->SetHL7MessageString(Text);
  FDecoder->ReadData(THL7ChangeType::hl7NewMessage);
}

std::string THL7ComboBase::GetHL7MessageString() {
  return FMessage->HL7MessageString();
}

void THL7ComboBase::LoadFromStream(TStream& Stream) {
  FDecoder->SetMessage(nullptr);
  FMessage->LoadFromStream(Stream);
  Bind();
  FDecoder->ReadData(THL7ChangeType::hl7NewMessage);
}

void THL7ComboBase::LoadFromFile(const std::string& FileName) {
  FDecoder->SetMessage(nullptr);
  FMessage->LoadFromFile(FileName);
  Bind();
  FDecoder->ReadData(THL7ChangeType::hl7NewMessage);
}

void THL7ComboBase::SaveToFile(const std::string& FileName) {
  WriteStringToFileAtomic(FileName, GetHL7MessageString());
}

std::string THL7ComboBase::AsHL7EncodedData() {
  std::string bytes;
  FMessage->GetHL7MessageRawString(FMessage->GetEncoding(), bytes);
  return bytes;
}

void THL7ComboBase::SetEncodedData(const std::string& Bytes, const TEncodingPtr& Encoding) {
  FMessage->SetHL7MessageRawString(Bytes, Encoding);
  FDecoder->ReadData(THL7ChangeType::hl7NewMessage);
}

std::string THL7ComboBase::GetMessageControlID() {
  FDecoder->SetIndividualMessages(false);
  if (FDecoder->SegmentCount() == 0) return "";
  THL7MessageSegmentPtr first = FDecoder->SegmentAt(0);
  const std::string id = FDecoder->SegmentName(0);
  if (SameText(id, "MSH")) return first->ReadValue(cbd::kMSHControlID, 1, 0, 0);
  Assert(SameText(id, "FHS"), "Message starts with neither MSH nor FHS", cbd::kUnit, __LINE__);
  return first->ReadValue(cbd::kFHSFileNameID, 1, 0, 0);
}

// ---- Building ------------------------------------------------------------------------------

THL7MessageSegmentPtr THL7ComboBase::AddSegment(const std::string& SegmentID) {
  return AddSegmentVersion(SegmentID, THL7Version::vNone);
}

THL7MessageSegmentPtr THL7ComboBase::AddSegmentVersion(const std::string& SegmentID,
                                                       THL7Version Version) {
  const int32_t index = FDecoder->AddSegment(SegmentID, Version, false);
  return FDecoder->SegmentAt(index);
}

THL7MessageSegmentPtr THL7ComboBase::AddMSH() {
  return AddSegment("MSH");
}

THL7MessageSegmentPtr THL7ComboBase::AddMSHForEvent(const std::string& MessageType,
                                                    const std::string& TriggerEvent) {
  THL7MessageSegmentPtr msh = AddMSH();
  msh->SetField(cbd::kMSHMessageType);
  msh->SetValue(MessageType, 1, 0);
  msh->SetValue(TriggerEvent, 2, 0);
  return msh;
}

THL7MessageSegmentPtr THL7ComboBase::AddSyncMSH() {
  THL7MessageSegmentPtr msh = AddMSH();
  const std::string controlID = msh->ReadValue(cbd::kMSHControlID, 1, 0, 0);
  msh->SetField(cbd::kMSHControlID);
  msh->SetValue(std::string(HL7SyncControlIDPrefix) + controlID, 0, 0);
  return msh;
}

THL7MessageSegmentPtr THL7ComboBase::AddOBX(bool Numbering) {
  int32_t setID = 1;
  if (Numbering) {
    for (int32_t i = FDecoder->SegmentCount() - 1; i >= 0; --i) {
      if (!SameText(FDecoder->SegmentName(i), "OBX")) continue;
      int32_t last = 0;
      if (TryStrToInt(Trim(FDecoder->SegmentAt(i)->ReadValue(1, 1, 0, 0)), last)) setID = last + 1;
      break;
    }
  }
  THL7MessageSegmentPtr obx = AddSegment("OBX");
  if (Numbering) {
    obx->SetField(1);
    obx->SetValue(std::to_string(setID), 0, 0);
  }
  return obx;
}

THL7MessageSegmentPtr THL7ComboBase::AddOBXWithSetID(int32_t SetID) {
  THL7MessageSegmentPtr obx = AddOBX(false);
  obx->SetField(1);
  obx->SetValue(std::to_string(SetID), 0, 0);
  return obx;
}

template <class I>
std::shared_ptr<I> THL7ComboBase::AddTyped(const std::string& SegmentID) {
  std::shared_ptr<I> typed = Supports<I>(IInterfacePtr(AddSegment(SegmentID)));
  Assert(typed != nullptr, "The class of " + SegmentID + " lacks its interface", cbd::kUnit,
         __LINE__);
  return typed;
}

#define KX_HL7_COMBO_DEFINE_ADDER(Seg)    \
  I##Seg##Ptr THL7ComboBase::Add##Seg() { \
    return AddTyped<I##Seg>(#Seg);        \
  }
KX_HL7_COMBO_ADDERS(KX_HL7_COMBO_DEFINE_ADDER)
#undef KX_HL7_COMBO_DEFINE_ADDER

IQRDPtr THL7ComboBase::AddQRDForDepartment(const std::string& DepartmentCode,
                                           const std::string& DateTime) {
  IQRDPtr qrd = AddQRD();
  qrd->GetWhat_Department_Data_Code_List()->GetItem(0)->SetIdentifier(DepartmentCode);
  if (!DateTime.empty()) qrd->SetQuery_Date_Time(DateTime);
  return qrd;
}

ISPRPtr THL7ComboBase::AddSPRFor(const std::string& QueryTag, const std::string& ProcedureName,
                                 const std::string& CodingSystem) {
  ISPRPtr spr = AddSPR();
  spr->SetQuery_Tag(QueryTag);
  IHL7CEPtr procedure = spr->GetStored_Proc_Name();
  procedure->SetIdentifier(ProcedureName);
  procedure->SetNameOfCodingSystem(CodingSystem);
  return spr;
}

IDSCPtr THL7ComboBase::AddDSCWithPointer(int32_t Pointer) {
  IDSCPtr dsc = AddDSC();
  dsc->SetContinuaTion_Pointer(std::to_string(Pointer));
  return dsc;
}

int32_t THL7ComboBase::FirstSegmentIndex(const std::string& SegmentID) {
  const int32_t count = FDecoder->SegmentCount();
  for (int32_t i = 0; i < count; ++i)
    if (SameText(FDecoder->SegmentName(i), SegmentID)) return i;
  return -1;
}

int32_t THL7ComboBase::SetPID(const IPIDPtr& Source) {
  if (FirstSegmentIndex("PID") < 0) AddPID();
  const int32_t index = FirstSegmentIndex("PID");
  UpdatePID(Source);
  return index;
}

bool THL7ComboBase::UpdatePID(const IPIDPtr& Source) {
  const int32_t index = FirstSegmentIndex("PID");
  if (index < 0) return false;
  IPIDPtr pid = Supports<IPID>(IInterfacePtr(FDecoder->SegmentAt(index)));
  Assert(pid != nullptr, "The class of PID lacks its interface", cbd::kUnit, __LINE__);
  HL7AssignPID(Source, pid, false, THL7Version::v231);
  return true;
}

// ---- The acknowledgement check --------------------------------------------------------------

void THL7ComboBase::CheckAcknowledgement() {
  cbd::TIndividualMessagesScope individual(*FDecoder);
  const int32_t messages = FDecoder->GetMessageCount();
  if (messages == 0) {
    if (IkxLogPtr log = cbd::FrameworkLog())
      log->Log(llError, "Bad ACK returned ClassName=\"" + ClassName() + "\": the reply is empty",
               "");
    HL7RaiseError<EHL7ResponseException>(this, "No acknowledgement: the reply holds no message");
  }
  for (int32_t m = 0; m < messages; ++m) CheckMessage(m);
}

void THL7ComboBase::CheckMessage(int32_t MessageIndex) {
  FDecoder->SetMessageIndex(MessageIndex);
  cbd::TAckMarks marks;
  const int32_t count = FDecoder->SegmentCount();
  for (int32_t s = 0; s < count; ++s) {
    const std::string id = FDecoder->SegmentName(s);
    if (SameText(id, "MSH")) {
      marks.NewHeader(*FDecoder->SegmentAt(s));
    } else if (SameText(id, "ERR")) {
      marks.ERR = FDecoder->SegmentAt(s);
    } else if (SameText(id, "MSA")) {
      marks.HasMSA = true;
      THL7MessageSegmentPtr msa = FDecoder->SegmentAt(s);
      const std::string code = msa->ReadValue(1, 1, 0, 0);
      if (code != "AA" && code != "CA") marks.BadMSA = msa;
    } else if (SameText(id, "MFA")) {
      THL7MessageSegmentPtr mfa = FDecoder->SegmentAt(s);
      if (mfa->ReadValue(4, 1, 1, 1) == "U") marks.MFA = mfa;
    }
  }
  IkxLogPtr log = cbd::FrameworkLog();
  if (marks.ERR) {
    if (log)
      log->Log(llError, "ERR Segment returned in \"" + ClassName() + "\" " + marks.BySender(), "");
    // The ERR segment's class reads its codes for the exception factory.
    IHL7ErrorCodesPtr codes = Supports<IHL7ErrorCodes>(marks.ERR);
    if (!codes) HL7RaiseError<EHL7ResponseException>(this, "ERR Segment returned");
    ExceptionFactory().RaiseHL7Response(this, codes);
  }
  if (marks.BadMSA) {
    const std::string condition = marks.BadMSA->ReadValue(6, 1, 2, 1);
    if (log)
      log->Log(llError,
               "Bad ACK returned ClassName=\"" + ClassName() + "\", ErrorCondition=\"" + condition +
                   "\" " + marks.BySender(),
               "");
    HL7RaiseError<EHL7ResponseException>(this, condition);
  }
  if (marks.MFA) {
    HL7RaiseError<EHL7AccessException>(this, "MFA.Error_Return_Code.Text=\"" +
                                                 marks.MFA->ReadValue(4, 1, 2, 1) + "\", " +
                                                 marks.BySender().substr(3));
  }
  if (!marks.HasMSA) {
    if (log)
      log->Log(llError,
               "Bad ACK returned ClassName=\"" + ClassName() + "\": no MSA " + marks.BySender(),
               "");
    HL7RaiseError<EHL7ResponseException>(this, "No acknowledgement: the reply holds no MSA");
  }
}

bool THL7ComboBase::CheckAck(const std::string& Text) {
  try {
    VerifyAck(Text);
    return true;
  } catch (const Exception& e) {
    if (IkxLogPtr log = cbd::FrameworkLog()) {
      log->Log(llError, "Bad ACK", e.Message());
      log->SendException(&e, "THL7ComboBase.CheckAck", true);
    }
    return false;
  }
}

void THL7ComboBase::VerifyAck(const std::string& Text) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(Text);
  combo.CheckAcknowledgement();
}

// ---- Class-level helpers --------------------------------------------------------------------

std::string THL7ComboBase::GetHL7MessageControlID(const std::string& Text) {
  THL7ComboBase combo;
  combo.SetHL7MessageString(Text);
  return combo.GetMessageControlID();
}

THL7MessageDetails THL7ComboBase::GetMessageDetails(const std::string& Text) {
  THL7MessageDetails details;
  THL7ComboBase combo;
  combo.SetHL7MessageString(Text);
  THL7MsgTranslator& decoder = combo.HL7Decoder();
  const int32_t count = decoder.SegmentCount();
  for (int32_t s = 0; s < count; ++s) {
    const std::string id = decoder.SegmentName(s);
    THL7MessageSegmentPtr segment = decoder.SegmentAt(s);
    if (SameText(id, "FHS")) {
      details.ControlID = segment->ReadValue(cbd::kFHSFileNameID, 1, 0, 0);
      details.FileControlID = segment->ReadValue(cbd::kFHSFileControlID, 1, 0, 0);
    } else if (SameText(id, "MSH")) {
      if (details.ControlID.empty())
        details.ControlID = segment->ReadValue(cbd::kMSHControlID, 1, 0, 0);
      details.DateOfMessage = segment->ReadValue(cbd::kMSHDateOfMessage, 1, 1, 1);
      details.MessageType = segment->ReadValue(cbd::kMSHMessageType, 1, 1, 1);
      details.TriggerEvent = segment->ReadValue(cbd::kMSHMessageType, 1, 2, 1);
      break;
    } else if (s == 0) {
      Assert(false, "Message starts with neither MSH nor FHS", cbd::kUnit, __LINE__);
    }
  }
  return details;
}

THL7MessageSegmentPtr THL7ComboBase::NewEmptyHL7Segment(const std::string& SegmentID) {
  THL7ComboBase combo;
  return combo.AddSegment(SegmentID);
}

THL7MessageSegmentPtr THL7ComboBase::NewHL7Segment(const std::string& SegmentID,
                                                   const IInterfacePtr& Source) {
  if (!Source) return NewEmptyHL7Segment(SegmentID);
  THL7ComboBase combo;
  IInterfacePtr added;
  combo.HL7Decoder().AddSegmentForVersion(SegmentID, Source, added, THL7Version::v231, false);
  return std::dynamic_pointer_cast<THL7MessageSegment>(added);
}

THL7MessageSegmentPtr THL7ComboBase::NewHL7SegmentFromText(const std::string& SegmentID,
                                                           const std::string& Text) {
  THL7ComboBase combo;
  THL7MessageSegmentPtr segment = combo.AddSegment(SegmentID);
  segment->SetSegmentString(Text);
  return segment;
}

std::string THL7ComboBase::HL7SegmentToText(const std::string& SegmentID,
                                            const IInterfacePtr& Source) {
  THL7ComboBase combo;
  IInterfacePtr added;
  combo.HL7Decoder().AddSegmentForVersion(SegmentID, Source, added, THL7Version::v231, false);
  auto segment = std::dynamic_pointer_cast<IHL7Segment>(added);
  return segment ? segment->GetSegmentString() : "";
}

int32_t THL7ComboBase::CompareVersionText(const std::string& A, const std::string& B) {
  auto parts = [](const std::string& text) {
    std::vector<int32_t> numbers;
    size_t start = 0;
    while (start <= text.size()) {
      const size_t dot = text.find('.', start);
      const size_t end = dot == std::string::npos ? text.size() : dot;
      numbers.push_back(StrToIntDef(text.substr(start, end - start), 0));
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    return numbers;
  };
  const std::vector<int32_t> a = parts(A), b = parts(B);
  int32_t result = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) && result == 0; ++i) {
    const int32_t x = i < a.size() ? a[i] : 0;
    const int32_t y = i < b.size() ? b[i] : 0;
    result = x - y;
  }
  GetOVLogger()->SendInteger(A + "-" + B, result);
  return result;
}

}  // namespace kx
