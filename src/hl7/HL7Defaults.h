// Detached values: data-type values that hold every component themselves,
// apart from any message (snapshots of one repetition, values built in code
// and then copied into a message, values kept after their message is gone).
// Texts are stored and returned as given. Expanded from the same component
// tables as the interfaces. One owner thread at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7Enums.h"

namespace kx {

// The telecom defaults of the place the program runs in, which the
// configuration registers; the telecom presets read them when made.
class IHL7TelecomDefaults : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6E2B9C14-83F1-4A7D-B5C0-2D94E1A7F356}");
  static constexpr std::string_view RegistryName = "IHL7TelecomDefaults";
  virtual std::string GetAreaCode() = 0;
  virtual std::string GetCountryCode() = 0;
  virtual std::string GetMobileAreaCode() = 0;
};
using IHL7TelecomDefaultsPtr = std::shared_ptr<IHL7TelecomDefaults>;

// The data types whose components are all texts.
#define KX_HL7_TEXT_DEFAULTS(X) \
  X(CE, IHL7CE)                 \
  X(DR, IHL7DR) X(FN, IHL7FN) X(SAD, IHL7SAD) X(SN, IHL7SN) X(DLN, IHL7DLN) X(XTN, IHL7XTN)

#define KX_HL7_DECLARE_TEXT_DEFAULT(Type, Intf)                      \
  class TDefault##Type : public TkxInterfacedObject, public Intf {   \
   public:                                                           \
    KX_HL7_ROWS_##Type(KX_HL7_STORED_TEXT, KX_HL7_NO_OPERATION, Own) \
  };
KX_HL7_TEXT_DEFAULTS(KX_HL7_DECLARE_TEXT_DEFAULT)
#undef KX_HL7_DECLARE_TEXT_DEFAULT

// A telecom value already marked with the use and equipment codes of Kind,
// with the local area and country codes where the kind calls for them.
// xtNone is no kind: it raises EHL7Exception.
std::shared_ptr<TDefaultXTN> HL7TelecomPreset(TXTNType Kind);
// True when both codes of XTN are Kind's, compared with case (always for
// xtOther; xtNone raises).
bool XTNIsOfKind(const IHL7XTNPtr& XTN, TXTNType Kind);

}  // namespace kx
