#include "hl7/HL7AssignSegments.h"

#include <algorithm>
#include <functional>
#include <string_view>
#include <vector>

#include "hl7/HL7AdminSegments.h"
#include "hl7/HL7MessageIntf.h"
#include "hl7/HL7MessageObjects.h"

namespace kx {

namespace {

// The stored field number of an HL7 field: in the header segments the field
// separator is no stored field, so HL7 field n is stored field n - 1.
int32_t StoredField(std::string_view Seg, int32_t Field) {
  return Seg == "MSH" || Seg == "FHS" || Seg == "BHS" ? Field - 1 : Field;
}

// Copies a repeating field without a list: Dest's repetitions are removed
// first (through Delete when the interface has it, else through the message
// of a segment object; another implementation gets its surplus repetitions
// emptied), then Source's are written by index.
void CopyRepeats(const IInterfacePtr& DestObject, std::string_view Seg, int32_t Field,
                 int32_t SourceCount, int32_t DestCount, const std::function<void(int32_t)>& Copy,
                 const std::function<void(int32_t)>& Delete,
                 const std::function<void(int32_t)>& Empty) {
  if (Delete) {
    for (int32_t i = DestCount - 1; i >= 0; --i) Delete(i);
  } else if (auto segment = Supports<IHL7Segment>(DestObject); segment && segment->HL7Message()) {
    const IHL7MessagePtr message = segment->HL7Message();
    for (int32_t rep = DestCount; rep >= 1; --rep)
      message->DeleteRepeat(segment->GetSegmentIndex(), StoredField(Seg, Field), rep);
  } else {
    for (int32_t i = DestCount - 1; i >= SourceCount; --i) Empty(i);
  }
  for (int32_t i = 0; i < SourceCount; ++i) Copy(i);
}

}  // namespace

bool HL7SegmentTextCopy(const IInterfacePtr& Source, const IInterfacePtr& Dest) {
  const IHL7SegmentPtr from = Supports<IHL7Segment>(Source);
  const IHL7SegmentPtr to = Supports<IHL7Segment>(Dest);
  if (!from || !to) return false;
  to->SetSegmentString(from->GetSegmentString());
  return true;
}

bool HL7SameSegment(const IInterfacePtr& A, const IInterfacePtr& B) {
  if (A.get() == B.get()) return true;
  const IHL7SegmentPtr a = Supports<IHL7Segment>(A);
  const IHL7SegmentPtr b = Supports<IHL7Segment>(B);
  if (!a || !b) return false;
  const IHL7MessagePtr message = a->HL7Message();
  return message && message == b->HL7Message() && a->GetSegmentIndex() == b->GetSegmentIndex();
}

bool HL7AssignShortcut(const IInterfacePtr& Source, const IInterfacePtr& Dest) {
  if (Source.get() == Dest.get() || !Source || !Dest) return true;
  return HL7SegmentTextCopy(Source, Dest);
}

// ---- The field-by-field copy from the field rows.

#define KX_HL7_COPY_F(Field, Name, Kind, Acc, Copy) KX_HL7_COPY_F_##Copy(Field, Name, Kind, Acc)
#define KX_HL7_COPY_F_NoCopy(Field, Name, Kind, Acc)
#define KX_HL7_COPY_F_Copy(Field, Name, Kind, Acc) KX_HL7_COPY_FIELD_##Acc(Field, Name, Kind)
#define KX_HL7_COPY_FIELD_Single(Field, Name, Kind) Dest->Set##Name(Source->Get##Name());
#define KX_HL7_COPY_FIELD_SingleR(Field, Name, Kind)
#define KX_HL7_COPY_FIELD_L(Field, Name, Kind)
#define KX_HL7_COPY_FIELD_A(Field, Name, Kind)
#define KX_HL7_COPY_FIELD_GSCL(Field, Name, Kind) \
  HL7AssignList(Source->Get##Name##_List(), Dest->Get##Name##_List());
#define KX_HL7_COPY_FIELD_GSCLA KX_HL7_COPY_FIELD_GSCL
#define KX_HL7_COPY_REPEATS(Field, Name, Kind, Delete)                      \
  CopyRepeats(                                                              \
      Dest, SegName, Field, Source->Name##_count(), Dest->Name##_count(),   \
      [&](int32_t i) { Dest->Set##Name(i, Source->Get##Name(i)); }, Delete, \
      [&](int32_t i) { Dest->Set##Name(i, KX_HL7_OUT(Kind){}); });
#define KX_HL7_COPY_FIELD_GSC(Field, Name, Kind) KX_HL7_COPY_REPEATS(Field, Name, Kind, nullptr)
#define KX_HL7_COPY_FIELD_GSCA KX_HL7_COPY_FIELD_GSC
#define KX_HL7_COPY_FIELD_GSCD(Field, Name, Kind) \
  KX_HL7_COPY_REPEATS(Field, Name, Kind, [&](int32_t i) { Dest->Delete##Name(i); })
#define KX_HL7_SKIP_SEG_O(Result, Name, Parameters)

namespace {

#define KX_HL7_DEFINE_FIELD_COPY(Seg, Intf)                                        \
  [[maybe_unused]] void CopyFields(const Intf##Ptr& Source, const Intf##Ptr& Dest, \
                                   [[maybe_unused]] const char* SegName) {         \
    KX_HL7_FIELDS_##Seg(KX_HL7_COPY_F, KX_HL7_SKIP_SEG_O)                          \
  }
KX_HL7_SEGMENTS(KX_HL7_DEFINE_FIELD_COPY)
#undef KX_HL7_DEFINE_FIELD_COPY

// A segment copy of the usual scheme: the shortcut unless FieldByField, then
// every field; then what the segment adds (After).
template <class I>
void AssignSegment(const std::shared_ptr<I>& Source, const std::shared_ptr<I>& Dest,
                   bool FieldByField, const char* SegName,
                   const std::function<void()>& After = nullptr) {
  if (!FieldByField) {
    if (HL7AssignShortcut(Source, Dest)) return;
  } else if (!Source || !Dest || HL7SameSegment(Source, Dest)) {
    return;
  }
  CopyFields(Source, Dest, SegName);
  if (After) After();
}

// Only the shortcut: these segments are never copied field by field.
template <class I>
void AssignShortcutOnly(const std::shared_ptr<I>& Source, const std::shared_ptr<I>& Dest,
                        bool FieldByField) {
  if (!FieldByField) HL7AssignShortcut(Source, Dest);
}

}  // namespace

// Segments of the usual scheme.
#define KX_HL7_DEFINE_USUAL(Seg)                                                             \
  void HL7Assign##Seg(const I##Seg##Ptr& Source, const I##Seg##Ptr& Dest, bool FieldByField, \
                      THL7Version) {                                                         \
    AssignSegment(Source, Dest, FieldByField, #Seg);                                         \
  }
#define KX_HL7_DEFINE_SHORTCUT_ONLY(Seg)                                                     \
  void HL7Assign##Seg(const I##Seg##Ptr& Source, const I##Seg##Ptr& Dest, bool FieldByField, \
                      THL7Version) {                                                         \
    AssignShortcutOnly(Source, Dest, FieldByField);                                          \
  }

// clang-format off
#define KX_HL7_USUAL_SEGMENTS(X) \
  X(PV1) X(PV2) X(PD1) X(MSA) X(ERR) X(QRD) X(QRF) X(EVN) X(URD) X(FHS) X(FTS) X(BHS) X(BTS)  \
  X(RDF) X(ERQ) X(QAK) X(OBR) X(ZSS) X(ZDL) X(RXO) X(RXR) X(RXC) X(IN1) X(IN2) X(IN3)   \
  X(CTI) X(DG1) X(GT1) X(ORC) X(ARQ) X(RGS) X(AIG) X(AIL) X(AIP) X(AIS) X(SCH) X(STF) X(RF1)   \
  X(AL1) X(PRD) X(OM1) X(OM5) X(FT1) X(NTE) X(CTD) X(APR) X(ZUS) X(NK1) X(MFI) X(MFE) X(MFA)   \
  X(MRG) X(NPU) X(DB1) X(URS) X(DSP) X(SPR) X(VTQ) X(EQL)                                   \
  X(ZSU) X(GOL) X(PRB) X(PTH) X(ROL) X(VAR) X(RXD) X(TXA) X(ZBU)                             \
  X(ZDG) X(ZDE) X(ZSN) X(ZPP) X(ZDS) X(ZAD) X(ZTD) X(ZCD) X(ZTB) X(ZCB) X(ZHF) X(ZRS) X(ZSC)   \
  X(ZGD) X(ZTV) X(ZFD)
// clang-format on
KX_HL7_USUAL_SEGMENTS(KX_HL7_DEFINE_USUAL)
KX_HL7_DEFINE_SHORTCUT_ONLY(ADD)
KX_HL7_DEFINE_SHORTCUT_ONLY(BLG)

// ZRT: the status (field 40) belongs to the template it sits in: neither the
// text copy nor the field-by-field copy moves it.
void HL7AssignZRT(const IZRTPtr& Source, const IZRTPtr& Dest, bool FieldByField, THL7Version) {
  if (!Source || !Dest || HL7SameSegment(Source, Dest)) return;
  const std::string status = Dest->Get_Status();
  AssignSegment(Source, Dest, FieldByField, "ZRT");
  if (Dest->Get_Status() == status) return;
  // An empty status must clear the source's, whatever the message's setting
  // for empty writes.
  const IHL7SegmentPtr segment = Supports<IHL7Segment>(Dest);
  const IHL7MessagePtr message = segment ? segment->HL7Message() : nullptr;
  if (!message) {
    Dest->Set_Status(status);
    return;
  }
  THL7ReplaceOnWriteScope writeEmpty(*message, true);
  Dest->Set_Status(status);
}

// ZME: a rule from another server names a folder and a file-name prefix on
// this one; a name that could leave the save folder is refused before
// anything is written.
void HL7AssignZME(const IZMEPtr& Source, const IZMEPtr& Dest, bool FieldByField, THL7Version) {
  if (Source.get() != Dest.get() && Dest) HL7CheckZMENames(Source);
  AssignSegment(Source, Dest, FieldByField, "ZME");
}

// PID: the destination's identifier list receives the source's identifiers
// followed by its alternate IDs; the destination keeps no alternate IDs.
void HL7AssignPID(const IPIDPtr& Source, const IPIDPtr& Dest, bool FieldByField, THL7Version) {
  AssignSegment(Source, Dest, FieldByField, "PID", [&] {
    const IHL7CXListPtr identifiers = Dest->GetInternal_ID_List();
    const int32_t first = Source->Internal_ID_count();
    const int32_t alternates = Source->Alternate_ID_count();
    for (int32_t i = 0; i < alternates; ++i)
      HL7AssignCX(Source->GetAlternate_ID(i), identifiers->GetItem(first + i));
    HL7AssignCXList(nullptr, Dest->GetAlternate_ID_List());
  });
}

// MSH: the four HD fields follow the version (before 2.3 the namespace only).
void HL7AssignMSH(const IMSHPtr& Source, const IMSHPtr& Dest, bool FieldByField,
                  THL7Version Version) {
  AssignSegment(Source, Dest, FieldByField, "MSH", [&] {
    HL7AssignHD(Source->GetSending_Application(), Dest->GetSending_Application(), Version);
    HL7AssignHD(Source->GetSending_Facility(), Dest->GetSending_Facility(), Version);
    HL7AssignHD(Source->GetReceiving_Application(), Dest->GetReceiving_Application(), Version);
    HL7AssignHD(Source->GetReceiving_Facility(), Dest->GetReceiving_Facility(), Version);
  });
}

// OBX: every observation value (the fields' rows), then the suffix, then the
// editing metadata when the source has any. A source without the editing
// interface, or a destination without it when there is metadata to copy,
// fails before anything is written.
void HL7AssignOBX(const IOBXPtr& Source, const IOBXPtr& Dest, bool FieldByField, THL7Version) {
  if (!FieldByField) {
    if (HL7AssignShortcut(Source, Dest)) return;
  } else if (!Source || !Dest || Source.get() == Dest.get()) {
    return;
  }
  const IOBXEditorPtr from = Supports<IOBXEditor>(Source);
  if (!from) throw EInvalidCast("Interface not supported");
  IOBXEditorPtr to;
  if (!from->getEdit_ClassName().empty()) {
    to = Supports<IOBXEditor>(Dest);
    if (!to) throw EInvalidCast("Interface not supported");
  }
  CopyFields(Source, Dest, "OBX");
  const IOBXSuffixPtr sourceSuffix = Supports<IOBXSuffix>(Source);
  const IOBXSuffixPtr destSuffix = Supports<IOBXSuffix>(Dest);
  if (sourceSuffix && destSuffix)
    destSuffix->SetObservationIDSuffix(sourceSuffix->GetObservationIDSuffix());
  if (!to) return;
  to->setEdit_ClassName(from->getEdit_ClassName());
  HL7AssignStringList(from->GetEdit_ValueType_List(), to->GetEdit_ValueType_List());
  HL7AssignCEList(from->GetEdit_ValueChoices_List(), to->GetEdit_ValueChoices_List());
  HL7AssignCEList(from->GetEdit_UnitChoices_List(), to->GetEdit_UnitChoices_List());
  HL7AssignStringList(from->GetEdit_Snomed_Options_List(), to->GetEdit_Snomed_Options_List());
  to->setEdit_DecimalPlaces(from->getEdit_DecimalPlaces());
  to->setEdit_MinDatemask(from->getEdit_MinDatemask());
  to->setEdit_MaxDatemask(from->getEdit_MaxDatemask());
  HL7AssignStringList(from->GetEdit_ArchetypeChoices_List(), to->GetEdit_ArchetypeChoices_List());
  to->setEdit_OriginalValue(from->getEdit_OriginalValue());
  HL7AssignStringList(from->GetEdit_Options_List(), to->GetEdit_Options_List());
  to->setEdit_Version(from->getEdit_Version());
  to->setEdit_LastEditor(from->getEdit_LastEditor());
  to->SetEdit_HasDateField(from->GetEdit_HasDateField());
}

// RDT: column by column; a source in the repetition layout arrives in the
// field layout with the same column values.
void HL7AssignRDT(const IRDTPtr& Source, const IRDTPtr& Dest, bool FieldByField, THL7Version) {
  if (!FieldByField) {
    if (HL7AssignShortcut(Source, Dest)) return;
  } else if (!Source || !Dest || Source.get() == Dest.get()) {
    return;
  }
  // The destination keeps no column of its own beyond the source's.
  const int32_t columns = Source->GetColumnCount();
  std::vector<std::string> values;
  values.reserve(static_cast<size_t>(std::max(columns, 0)));
  for (int32_t i = 0; i < columns; ++i) values.push_back(Source->GetColumn(i));
  if (const IHL7SegmentPtr segment = Supports<IHL7Segment>(Dest)) {
    segment->SetSegmentString("RDT");
  } else {
    for (int32_t i = Dest->GetColumnCount() - 1; i >= columns; --i) Dest->SetColumn(i, {});
  }
  for (int32_t i = 0; i < columns; ++i) Dest->SetColumn(i, values[static_cast<size_t>(i)]);
}

// DSC: no shortcut; the continuation pointer and style of an assigned source.
void HL7AssignDSC(const IDSCPtr& Source, const IDSCPtr& Dest, bool, THL7Version) {
  if (!Source || !Dest) return;
  Dest->SetContinuaTion_Pointer(Source->GetContinuaTion_Pointer());
  Dest->SetContinuation_Style(Source->GetContinuation_Style());
}

// ZUA: no shortcut; every field of an assigned source, and a nil source
// empties the destination.
void HL7AssignZUA(const IZUAPtr& Source, const IZUAPtr& Dest, bool, THL7Version) {
  if (!Dest || Source.get() == Dest.get()) return;
  if (Source) {
    CopyFields(Source, Dest, "ZUA");
    return;
  }
  for (auto setter : {&IZUA::SetUserLevel, &IZUA::SetPGP_Public_Key, &IZUA::SetSecurity_Token,
                      &IZUA::SetStart_Timestamp, &IZUA::SetEnd_Timestamp, &IZUA::SetApplication,
                      &IZUA::SetApplication_Style, &IZUA::SetGNUPG_Public_Key,
                      &IZUA::SetPKI_Keyname, &IZUA::SetINI_File_Entries})
    ((*Dest).*setter)(std::string());
  Dest->SetServer_ID(nullptr);
  Dest->SetLocal_Practice_ID(nullptr);
  HL7AssignXCNList(nullptr, Dest->GetPractitioners_List());
  HL7AssignStringList(nullptr, Dest->GetEmail_Address_List());
  HL7AssignHDList(nullptr, Dest->GetExcluded_Practices_List());
  for (int32_t i = Dest->Server_Connection_count() - 1; i >= 0; --i)
    Dest->SetServer_Connection(i, nullptr);
  HL7AssignStringList(nullptr, Dest->GetAuxillary_Config_Filename_List());
  HL7AssignStringList(nullptr, Dest->GetAuxillary_Config_File_Data_List());
  HL7AssignHDList(nullptr, Dest->GetAlternative_HDs_List());
}

}  // namespace kx
