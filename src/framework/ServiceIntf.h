// Interfaces of the services that the framework hands out but that other
// libraries implement. The framework only creates them through the registrar
// and passes them on; each owning library adds its operations here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/StoreIntf.h"
#include "platform/Interface.h"

namespace kx {

class TStrings;
class TStream;

// Finds files in the installation's folders.
class IkxFileFinder : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{B72A7620-DE57-11D2-8F2E-DCDB05C10000}");
  static constexpr std::string_view RegistryName = "IkxFileFinder";
};

// Selection pop-ups of the user interface.
class IkxPopup : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3B37ABE0-FF4B-11D2-8F2E-CCFD07C10000}");
  static constexpr std::string_view RegistryName = "IkxPopup";
  // The index of the entry the user picked, -1 when none (or no items).
  virtual int32_t SelectFromTStrings(const TStrings* items, const std::string& caption,
                                     int32_t index) = 0;
};

// Shared resources (images, texts) of the user interface.
class IkxResource : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{02D0B2C0-C404-11D1-9376-0080C7ABAE92}");
  static constexpr std::string_view RegistryName = "IkxResource";
  // Copies image index (image 0 when index is past the end) into bitmap.
  virtual int32_t GetResourceBitmap(std::vector<uint8_t>& bitmap, int32_t index) = 0;
  // Button captions by number.
  virtual std::string GetResourceString(int32_t number) = 0;
};

// The login (security) service.
class IkxLogin : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{A6AC0580-FBB9-11D4-88D3-0010A497C634}");
  static constexpr std::string_view RegistryName = "IkxLogin";
};

// The extended login interface; the server's login service does not implement it.
class IkxLoginEx : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{95236F80-000D-11D5-88D3-0010A497C634}");
};

// A login service that can refresh its cached state.
class IkxLoginRefresh : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{BE6BAB38-BFF7-42D0-BCC9-5B7E5F852F4D}");
  virtual void RefreshLogin() = 0;
};

// The list of configuration editors.
class IEditConfig : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{9BFD5B00-B4CF-11D5-88ED-0010A497C634}");
  static constexpr std::string_view RegistryName = "IEditConfig";
};

// Storage that every server program of the machine sees.
class IkxSharedStorage : public virtual IkxStorage {
 public:
  static constexpr TGUID IID = TGUID::Parse("{47C2A636-662A-4F49-84CB-A6915D49C789}");
  static constexpr std::string_view RegistryName = "IkxSharedStorage";
  // Appends the rest of the name of every section below the prefix (after
  // the prefix and one separator: "Routes" of "Server\Routes" for "Server"
  // or "Server\"); a section equal to the prefix gives an empty name. An
  // empty prefix gives nothing.
  virtual void ReadSubSections(const std::string& prefix, TStrings& names) = 0;
};

// Postcode look-up.
class IPostCode : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{1EAAD420-83EF-11D2-8F2C-444553540000}");
  static constexpr std::string_view RegistryName = "IPostCode";
  virtual std::string GetPostCode(const std::string& country, const std::string& state,
                                  const std::string& city) = 0;
  virtual bool GetLocation(const std::string& country, const std::string& postalCode,
                           std::string& state, TStrings& cities) = 0;
  virtual bool GetPostcodesforCity(const std::string& country, const std::string& city,
                                   TStrings& postcodes, TStrings& states) = 0;
  virtual bool GetCityStateForPostcode(const std::string& country, const std::string& postalCode,
                                       std::string& city, std::string& state) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual void GetMatchingCities(const std::string& country, const std::string& state,
                                 const std::string& cityFilter, TStrings& cities) = 0;
};

// Help pages.
class IProvideHelp : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{7A9E8580-B77A-11D5-88ED-0010A497C634}");
  static constexpr std::string_view RegistryName = "IProvideHelp";
  virtual void ShowHelpTopic(const std::string& topic) = 0;
  // lines must be assigned.
  virtual void ShowHelpText(const TStrings* lines) = 0;
  virtual void LoadHelpImage(const std::string& name, TStream& stream) = 0;
};

// What the framework and the layers below the HL7 library need of the HL7
// registrar (start-up, editions, the SQL log, alert subjects). The registrar
// is registered under "IHL7Registrar"; its full interface (hl7/HL7RegistrarIntf.h)
// derives from this view, so the framework's one object answers both.
class IHL7RegistrarView : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3F6A2C58-9B1E-4D07-A5C3-7E8B2D4F6A19}");
  static constexpr std::string_view RegistryName = "IHL7Registrar";
  // Namespace identifier (HD-1) of the registrar's own application identity.
  virtual std::string ApplicationNamespaceID() = 0;
  // The namespace identifier of the server's own facility.
  virtual std::string ServerEntityIdentifier() = 0;
  // The server's own facility HD: namespace identifier, universal identifier
  // and its type.
  virtual void ServerHD(std::string& nameSpaceID, std::string& universalID,
                        std::string& universalIDType) = 0;
};

// Per-user configuration (settings, two-factor keys, trusted devices) kept in
// tables of the configuration store's file.
class IUserConfiguration : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{49CF12C8-EBF3-42E2-8CB5-15987995D42C}");
  // The database file that holds the tables.
  virtual std::string FileName() = 0;
};

}  // namespace kx
