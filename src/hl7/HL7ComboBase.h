// The message container: one string-level message component and the
// translator bound to it, carried together through one exchange. Handlers,
// data managers and routing build, read and check HL7 messages through it.
//
// The acknowledgement check turns a negative reply into an exception: in
// every message of the text, an MSA with a code other than AA or CA, an ERR
// segment, an MFA whose record-level error code is U, and also a reply without
// any message or a message without an MSA (a peer that answered nothing has
// not acknowledged anything).
//
// Not locked: a container and its parts are used by one thread at a time;
// different containers are independent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/errors/Exceptions.h"
#include "hl7/HL7MessageComponent.h"
#include "hl7/HL7MsgTranslator.h"
#include "hl7/HL7SegmentsIntf.h"

namespace kx {

class TStream;

// The prefix that marks a message as sent for a synchronous answer, in front
// of its control ID. Written and recognised in one spelling only.
inline constexpr std::string_view HL7SyncControlIDPrefix = "SYNC_";

struct THL7MessageDetails {
  std::string ControlID;
  std::string DateOfMessage;
  std::string MessageType;
  std::string TriggerEvent;
  std::string FileControlID;
};

class THL7ComboBase : public TObject {
 public:
  THL7ComboBase();
  ~THL7ComboBase() override;
  THL7ComboBase(const THL7ComboBase&) = delete;
  THL7ComboBase& operator=(const THL7ComboBase&) = delete;

  // Whether an execution checks its reply (see the executing container).
  bool Exception_on_Error() const { return FExceptionOnError; }
  void SetException_on_Error(bool Value) { FExceptionOnError = Value; }
  THL7MsgTranslator& HL7Decoder() { return *FDecoder; }
  THL7Message& HL7Message() { return *FMessage; }

  // Empties the container for reuse; holders of the old message keep it.
  virtual void Clear();
  // Raises for the first problem of the reply (see the header comment).
  virtual void CheckAcknowledgement();

  // ---- Text
  void SetHL7MessageString(const std::string& Text);
  std::string GetHL7MessageString();
  void LoadFromStream(TStream& Stream);
  void LoadFromFile(const std::string& FileName);
  void SaveToFile(const std::string& FileName);
  // The message as bytes in its own character encoding, and back.
  std::string AsHL7EncodedData();
  void SetAsHL7EncodedData(const std::string& Bytes) { SetEncodedData(Bytes, nullptr); }
  void SetEncodedData(const std::string& Bytes, const TEncodingPtr& Encoding);
  // MSH-10 of the first segment, FHS-9 for a batch file; empty without segments.
  std::string GetMessageControlID();

  // ---- Building
  THL7MessageSegmentPtr AddSegment(const std::string& SegmentID);
  THL7MessageSegmentPtr AddSegmentVersion(const std::string& SegmentID, THL7Version Version);
  // A new MSH with the translator's header defaults.
  THL7MessageSegmentPtr AddMSH();
  THL7MessageSegmentPtr AddMSHForEvent(const std::string& MessageType,
                                       const std::string& TriggerEvent);
  // AddMSH with the control ID marked for a synchronous answer.
  THL7MessageSegmentPtr AddSyncMSH();
  // With Numbering, OBX-1 is the last OBX's set ID + 1 (1 when there is no
  // OBX or its set ID is not a whole number).
  THL7MessageSegmentPtr AddOBX(bool Numbering);
  THL7MessageSegmentPtr AddOBXWithSetID(int32_t SetID);
  // Ready adders, one per row: the new segment through its interface.
#define KX_HL7_COMBO_ADDERS(X) \
  X(OBR) X(ORC) X(PID) X(PV1) X(QRD) X(RDT) X(QRF) X(RXO) X(RXR) X(SPR) X(EVN) X(MRG) X(DSC)
#define KX_HL7_COMBO_DECLARE_ADDER(Seg) I##Seg##Ptr Add##Seg();
  KX_HL7_COMBO_ADDERS(KX_HL7_COMBO_DECLARE_ADDER)
#undef KX_HL7_COMBO_DECLARE_ADDER
  // A QRD asking for one department's data (QRD-10's first item); QRD-1 only
  // when DateTime is given.
  IQRDPtr AddQRDForDepartment(const std::string& DepartmentCode, const std::string& DateTime);
  // An SPR naming a stored procedure in a coding system.
  ISPRPtr AddSPRFor(const std::string& QueryTag, const std::string& ProcedureName,
                    const std::string& CodingSystem);
  IDSCPtr AddDSCWithPointer(int32_t Pointer);
  // Copies Source into the message's first PID (appended when there is none)
  // and answers its segment index. The copy is the segment's text when Source
  // is a segment, else field by field.
  int32_t SetPID(const IPIDPtr& Source);
  // The same into an existing first PID only; false, and nothing changed,
  // when the message has none.
  bool UpdatePID(const IPIDPtr& Source);

  // ---- Class-level operations, each in a container of its own
  // True when Text passes the check; otherwise logs "Bad ACK" with the reason.
  static bool CheckAck(const std::string& Text);
  // Raises what the check raises.
  static void VerifyAck(const std::string& Text);
  static std::string GetHL7MessageControlID(const std::string& Text);
  static THL7MessageDetails GetMessageDetails(const std::string& Text);
  // A segment in a message of its own, kept alive by the segment.
  static THL7MessageSegmentPtr NewEmptyHL7Segment(const std::string& SegmentID);
  // The same filled as a copy of Source (nil: empty).
  static THL7MessageSegmentPtr NewHL7Segment(const std::string& SegmentID,
                                             const IInterfacePtr& Source);
  static THL7MessageSegmentPtr NewHL7SegmentFromText(const std::string& SegmentID,
                                                     const std::string& Text);
  // The same asked for I; nil when the segment's class does not offer it.
  template <class I>
  static std::shared_ptr<I> NewHL7SegmentFromTextAs(const std::string& SegmentID,
                                                    const std::string& Text) {
    return Supports<I>(IInterfacePtr(NewHL7SegmentFromText(SegmentID, Text)));
  }
  // Source copied into an empty message as its only segment; that segment's text.
  static std::string HL7SegmentToText(const std::string& SegmentID, const IInterfacePtr& Source);
  // Part by part of two dotted versions; non-numbers and missing parts count 0.
  static int32_t CompareVersionText(const std::string& A, const std::string& B);

 private:
  void Bind();
  template <class I>
  std::shared_ptr<I> AddTyped(const std::string& SegmentID);
  int32_t FirstSegmentIndex(const std::string& SegmentID);
  void CheckMessage(int32_t MessageIndex);

  std::unique_ptr<THL7Message> FMessage;
  std::unique_ptr<THL7MsgTranslator> FDecoder;
  bool FExceptionOnError = true;
};

}  // namespace kx
