#include "hl7/HL7CXTypeChecks.h"

#include <array>
#include <string_view>

#include "core/errors/Exceptions.h"
#include "hl7/HL7Assign.h"
#include "hl7/HL7Compare.h"
#include "hl7/HL7Raise.h"
#include "hl7/HL7RegistrarIntf.h"
#include "hl7/HL7Validators.h"
#include "platform/SysUtils.h"

namespace kx {

namespace cxkinds_detail {

// The authorities and codes the kinds are recognised by.
constexpr std::string_view kAUSHIC = "AUSHIC";
constexpr std::string_view kAUSHICPR = "AUSHICPR";
constexpr std::string_view kAUSDVA = "AUSDVA";
constexpr std::string_view kAUSLINK = "AUSLINK";
constexpr std::string_view kAUSNATA = "AUSNATA";
constexpr std::string_view kNATA = "NATA";
constexpr std::string_view kAUSPKIKEY = "AUSPKIKEY";
constexpr std::string_view kAUSPKIFACILITYKEY = "AUSPKIFACILITYKEY";
constexpr std::string_view kNZLMOH = "NZLMOH";
constexpr std::string_view kUPIN = "UPIN";

// What the tests read of one CX; the registrar is asked only by the rows that
// get as far as a home question.
class TCXFacts {
 public:
  explicit TCXFacts(IHL7CX* cx)
      : Type(cx->GetIdentifierTypeCode()),
        Authority(cx->GetAssigningAuthority()->GetNameSpaceID()),
        ID(cx->GetIDNumber()),
        FCX(cx) {}

  const std::string Type;
  const std::string Authority;
  const std::string ID;

  bool IDBegins(std::string_view prefix) const { return ID.rfind(prefix, 0) == 0; }
  static bool Same(const std::string& a, std::string_view b) { return SameText(a, b); }
  bool HomeAuthority() const {
    return SameHD(FCX->GetAssigningAuthority(), GetHL7Registrar()->AssigningAuthority());
  }
  bool HomeFacility() const {
    return SameHD(FCX->GetAssigningFacility(), GetHL7Registrar()->AssigningFacility());
  }
  bool OwnFacility() const { return GetHL7Registrar()->IsOwnFacility(FCX->GetAssigningFacility()); }

 private:
  IHL7CX* FCX;
};

using TCXTest = bool (*)(const TCXFacts& f);
struct TCXCheckRow {
  TCXType Kind;
  TCXTest Test;
};

#define KX_CX_CHECK(Kind, Condition) \
  {TCXType::cx##Kind, [](const TCXFacts& f) -> bool { return Condition; }},
constexpr TCXCheckRow kChecks[] = {
#include "hl7/HL7CXTypeChecks.def"
};

constexpr std::string_view kCXTypeNames[] = {
#define KX_CX_NAME(Member) #Member,
    KX_HL7_CX_TYPES(KX_CX_NAME)
#undef KX_CX_NAME
};

bool InEnumeration(TCXType kind) {
  return static_cast<int>(kind) < CXTypeCount;
}

// How a preset fills one HD.
enum class TPresetHD { None, Home, HomeFacility, Namespace };
struct TPresetHDSource {
  TPresetHD Kind;
  std::string_view Namespace;
};
constexpr TPresetHDSource None{TPresetHD::None, {}};
constexpr TPresetHDSource Home{TPresetHD::Home, {}};
constexpr TPresetHDSource HomeFacility{TPresetHD::HomeFacility, {}};
constexpr TPresetHDSource PresetOf(TPresetHDSource source) {
  return source;
}
constexpr TPresetHDSource PresetOf(std::string_view ns) {
  return {TPresetHD::Namespace, ns};
}

struct TCXPresetRow {
  TPresetHDSource Authority;
  TPresetHDSource Facility;
  std::string_view TypeCode;
};
#define KX_CX_PRESET(Kind, Authority, Facility, TypeCode) \
  {PresetOf(Authority), PresetOf(Facility), TypeCode},
constexpr TCXPresetRow kPresets[] = {
#include "hl7/HL7CXPresets.def"
};
static_assert(std::size(kPresets) == static_cast<size_t>(CXTypeCount),
              "one preset per identifier kind");

void FillPresetHD(const TPresetHDSource& source, const IHL7HDPtr& hd) {
  switch (source.Kind) {
    case TPresetHD::None:
      break;
    case TPresetHD::Home:
      HL7AssignHD(GetHL7Registrar()->AssigningAuthority(), hd, THL7Version::vNone);
      break;
    case TPresetHD::HomeFacility:
      HL7AssignHD(GetHL7Registrar()->AssigningFacility(), hd, THL7Version::vNone);
      break;
    case TPresetHD::Namespace:
      hd->SetNameSpaceID(std::string(source.Namespace));
      break;
  }
}

}  // namespace cxkinds_detail

namespace cxk = cxkinds_detail;

TCXType CXTypeCheck(IHL7CX* CX) {
  const cxk::TCXFacts facts(CX);
  for (const cxk::TCXCheckRow& row : cxk::kChecks)
    if (row.Test(facts)) return row.Kind;
  return TCXType::cxNone;
}

#define KX_CX_CHECK(Kind, Condition) \
  bool IsCX##Kind(IHL7CX* CX) {      \
    using namespace cxkinds_detail;  \
    const TCXFacts f(CX);            \
    return Condition;                \
  }
#include "hl7/HL7CXTypeChecks.def"

std::string CXTypeName(TCXType Kind) {
  return cxk::InEnumeration(Kind) ? std::string(cxk::kCXTypeNames[static_cast<size_t>(Kind)])
                                  : std::to_string(static_cast<int>(Kind));
}

bool CXTypeHandled(TCXType Kind) {
  if (!cxk::InEnumeration(Kind))
    ExceptionFactory().RaiseError<EHL7FailedMethod>(
        nullptr, "CXTypeHandled Handled failed " + CXTypeName(Kind) +
                     "\rimplementation of CXTypeCheck needs to be Update");
  return true;
}

bool IsProviderCXType(TCXType Kind) {
  switch (Kind) {
    case TCXType::cxOrvane:
    case TCXType::cxProviderNumber:
    case TCXType::cxPKIKeyName:
    case TCXType::cxPKIFacilityKey:
      return true;
    default:
      return Kind >= TCXType::cxAUNationalProviderIdentifier && cxk::InEnumeration(Kind);
  }
}

// ---- THomeCX -------------------------------------------------------------------------------

IHL7HDPtr THomeCX::HomeAssigningFacility() {
  return GetHL7Registrar()->AssigningFacility();
}
IHL7HDPtr THomeCX::HomeAssigningAuthority() {
  return GetHL7Registrar()->AssigningAuthority();
}
void THomeCX::ChangeAssigningAuthority(const IHL7HDPtr&) {
  throw Exception("This object is for default values - cannot be changed");
}
void THomeCX::ChangeAssigningFacility(const IHL7HDPtr&) {
  throw Exception("This object is for default values - cannot be changed");
}

// ---- TSpecificCX ---------------------------------------------------------------------------

TSpecificCX::TSpecificCX(TCXType Kind) : FKind(Kind) {
  if (!cxk::InEnumeration(Kind))
    ExceptionFactory().RaiseError<EHL7FailedMethod>(
        nullptr, "Implementation of HL7Contrns.TSpecificCX needs updating");
  const cxk::TCXPresetRow& row = cxk::kPresets[static_cast<size_t>(Kind)];
  cxk::FillPresetHD(row.Authority, FAssigningAuthority);
  cxk::FillPresetHD(row.Facility, FAssigningFacility);
  SetIdentifierTypeCode(std::string(row.TypeCode));
}

std::shared_ptr<TSpecificCX> TSpecificCX::Create(TCXType Kind) {
  return std::make_shared<TSpecificCX>(Kind);
}

bool TSpecificCX::IsCXOfKind(IHL7CX* CX, TCXType Kind) {
  CXTypeHandled(Kind);
  return Kind == TCXType::cxNone || CXTypeCheck(CX) == Kind;
}

void TSpecificCX::ChangeAssigningAuthority(const IHL7HDPtr& Value) {
  HL7AssignHD(Value, FAssigningAuthority, THL7Version::vNone);
}

void TSpecificCX::ChangeAssigningFacility(const IHL7HDPtr& Value) {
  HL7AssignHD(Value, FAssigningFacility, THL7Version::vNone);
}

}  // namespace kx
