// OBR-20 (filler field 1) as a list of name=value items. Two stored forms:
// the comma form "A=1,B=2" (the default) and the component form
// "A&1^B&2" (name in sub-component 1, value in 2 of component k).
//
// In the component form the whole field is rewritten at every change.
// Reading never writes: a component-form field stays as it was received
// until a caller changes an item or asks for the other form. In the comma
// form an item holding "," or a double quote is written in double quotes
// (inner quotes doubled), so every item reads back as it was written; items
// without them are written bare, as peers expect.
//
// The items carry patient data: nothing of them is logged.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hl7/HL7MessageObjects.h"

namespace kx {

using THL7Items = std::vector<std::string>;

class IOBR20QLD : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{AFCDE241-A3A3-11D5-88ED-0010A497C634}");
  // The items as stored now.
  virtual THL7Items GetValues() = 0;
  // Replaces the items and writes them in the current form.
  virtual void SetValues(const THL7Items& Values) = 0;
  // Sets (an empty value removes) the item of Name and writes the items back.
  virtual void SetItemValue(const std::string& Name, const std::string& Value) = 0;
  virtual bool GetCommaSeparated() = 0;
  // Stores the form and rewrites the field in it.
  virtual void SetCommaSeparated(bool Value) = 0;
};
using IOBR20QLDPtr = std::shared_ptr<IOBR20QLD>;

class THL7OBR20QLD : public THL7MessageBase, public IOBR20QLD {
 public:
  // Placed by its segment at field 20.
  explicit THL7OBR20QLD(THL7MessageSegment* Root) : THL7MessageBase(Root) {}

  THL7Items GetValues() override { return ReadItems(); }
  void SetValues(const THL7Items& Values) override { WriteItems(Values); }
  void SetItemValue(const std::string& Name, const std::string& Value) override;
  bool GetCommaSeparated() override { return FCommaSeparated; }
  void SetCommaSeparated(bool Value) override;

  // The items joined with "," (quoted where needed): the text of the field
  // as Filler_Field_1 shows it, and its inverse.
  std::string GetText();
  void SetText(const std::string& Text);

  // The comma-form split and join on their own.
  static THL7Items SplitItems(const std::string& Text);
  static std::string JoinItems(const THL7Items& Items);

 private:
  THL7Items ReadItems();
  void WriteItems(const THL7Items& Items);

  bool FCommaSeparated = true;
};

}  // namespace kx
