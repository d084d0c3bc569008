// RTF reports to HL7 report text: `TRTF2OV` reads a document written in a
// word processor and lays it out as the text of an FT observation, with bold
// as the highlight markers (characters 2 and 3) that the FT converter writes
// as its highlight escapes. It also collects what the document carries for
// the receiver: form and merge fields, document properties, HL7 segments
// hidden in annotations and tables offered as data tables (RTFDataTables.h).
//
// Outside input: fields, properties and hidden segments are the document's
// own data; `FillPatient` writes them only into the message the caller is
// editing, never into a stored patient. Any text is read in time linear in
// its length.
//
// A converter serves one thread at a time; it may convert several documents
// in turn, each starting from an empty state.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hl7/HL7MessageIntf.h"
#include "hl7/RTFReader.h"
#include "hl7/RTFSections.h"
#include "platform/Interface.h"

namespace kx::rtf_read {

class IDataTable;
using IDataTablePtr = std::shared_ptr<IDataTable>;

// A form or merge field of the document.
class IRTFField : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{390956ED-1C05-4BE2-993E-0CDE0693321A}");
  virtual void AppendText(const std::string& Text) = 0;
  virtual std::string GetName() const = 0;
  virtual int GetDepth() const = 0;
  // The field's value: a form field's result, a drop-down's chosen entry
  // (the first when none is chosen), a merge field's value as an HL7 date
  // when it names a date format (empty when unreadable), else its text.
  virtual std::string GetValue() = 0;
  // Interprets the instruction text gathered since the last call.
  virtual void Finish() = 0;
  virtual bool HandleControl(const std::string& Word, const std::string& Param) = 0;
  virtual bool IsDropdown() const = 0;
  virtual void SetName(const std::string& Name) = 0;
  virtual void SetValue(const std::string& Value) = 0;
};
using IRTFFieldPtr = std::shared_ptr<IRTFField>;

IRTFFieldPtr CreateRTFField(int Depth);

class TRTF2OV : public TkxRTFReader {
 public:
  TRTF2OV();
  ~TRTF2OV() override;

  // Lay paragraphs out to the FT line width (right and centred paragraphs
  // always are).
  void SetWrap(bool Value) { FWrap = Value; }
  // The report text: CR LF line ends, bold between characters 2 and 3 (none
  // at all when the document holds a table), a header ending in
  // "//endheader" left out.
  void Convert(const std::string& RTF, std::string& Text);

  // Document properties ("title", "author", ...) and hidden segments
  // ("M_PID", "M_PID_1", ...); empty when absent.
  std::string GetProperty(const std::string& Name) const;

  int DataTableCount();
  IDataTablePtr GetDataTable(int Index);

  int FieldCount() const { return static_cast<int>(FFields.size()); }
  IRTFFieldPtr GetField(int Index) const { return FFields.at(static_cast<size_t>(Index)); }
  // The value of the first field named Name (in upper case), else empty.
  std::string GetFieldValue(const std::string& Name) const;
  // One of the fields that map to patient demographics is present.
  bool HasPatientFields() const;
  // Writes the mapped fields into the first PID of Draft (names, birth date,
  // address; a missing field writes an empty value). Draft is the message
  // under edit; nothing else is touched.
  void FillPatient(IHL7Message& Draft) const;

  // The laid-out sections of the last conversion.
  const std::vector<TRTFSectionPtr>& Sections() const { return FSections; }

 protected:
  void BeforeOutput(const std::string& Text, TOutputKind Kind) override;
  bool HandleControl(const std::string& Word, const std::string& Param) override;
  void CharStateChanged(const TkxRTFCharState& Old, const TkxRTFCharState& New) override;
  void OutputText(const std::string& Text, TOutputKind Kind) override;
  void OutputSkipped(const std::string& Text, TOutputKind Kind) override;
  void SkippedControl(const std::string& Word, const std::string& Param) override;
  void SkipChanged(bool Skipping) override;
  void GroupClosed(int Depth) override;

 private:
  // What skipped text means.
  enum class TSkipState : uint8_t {
    None,
    PropertyName,
    PropertyValue,
    PropertyType,
    Annotation,
    Field
  };

  void StartParagraph();
  void FinishCurrent();
  void SetProperty(const std::string& Name, const std::string& Value);
  void BuildDataTables();
  int ParagraphWidth() const;

  std::vector<TRTFSectionPtr> FSections;
  TRTFSectionPtr FCurrent;
  TRTFAlignment FAlignment = TRTFAlignment::Left;
  TTabManagerPtr FTabs;
  IRTFFieldPtr FCurrentField;
  std::vector<IRTFFieldPtr> FFields;
  bool FInTable = false;
  std::vector<std::pair<std::string, std::string>> FProperties;
  TSkipState FSkipState = TSkipState::None;
  std::string FPropName;
  std::string FSegmentID;
  int FSegmentPart = 0;
  bool FWrap = false;
  int FLineWidth;  // the FT line width, read once
  bool FDataTablesBuilt = false;
  std::vector<IDataTablePtr> FDataTables;
};

// The report text of an RTF document in one call.
void RTFToHL7FT(const std::string& RTF, bool Wrap, std::string& Text);

}  // namespace kx::rtf_read
