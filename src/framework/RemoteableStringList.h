// A list of text lines whose master copy is a named configuration section on
// the configuration server "DEFAULT": fetched on first use and then at most
// once an hour, saved whole. The exchange with the server is the
// IConfigSectionConnection found through the registrar (the SPQ connection
// of the program), so this layer needs no HL7 transport of its own.
//
// Thread safety: every operation may be called from any thread. Readers get
// copies, never the list being replaced; the fetch runs outside the list's
// lock, one at a time, and readers that arrive while it runs get the lines
// held before it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/object/InterfacedObject.h"
#include "platform/Interface.h"

namespace kx {

// The named configuration sections of the server "DEFAULT".
class IConfigSectionConnection : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{3F6C2A91-8B47-4D0E-9A15-C7E2B8D40F63}");
  static constexpr std::string_view RegistryName = "IConfigSectionConnection";
  // The section's text ("Get_Config_Section"); raises when the server refuses.
  virtual std::string GetConfigSection(const std::string& name) = 0;
  // Replaces the section by the text ("Save_Config_Section").
  virtual void SaveConfigSection(const std::string& name, const std::string& text) = 0;
};
using IConfigSectionConnectionPtr = std::shared_ptr<IConfigSectionConnection>;

class IRemoteableStringList : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{809D12FF-B40F-449D-A821-C8D1FB585A05}");
  // A copy of the lines, fetched first when more than 60 whole minutes have
  // passed since the last successful fetch (or none succeeded). A failed
  // fetch is logged and the lines held before are answered.
  virtual std::vector<std::string> GetList() = 0;
  virtual std::string GetSectionName() = 0;
  // Holds the lines, then saves them to the server (a failure propagates; the
  // lines are held already).
  virtual void SetList(const std::vector<std::string>& lines) = 0;
};
using IRemoteableStringListPtr = std::shared_ptr<IRemoteableStringList>;

class TRemoteableStringlist : public TkxInterfacedObject, public virtual IRemoteableStringList {
 public:
  using TClock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::minutes FreshFor{60};

  // An empty section name raises EAssertionFailed "SectionName must be
  // specified". Without a connection the registrar's is used at each fetch;
  // without a clock the steady clock.
  explicit TRemoteableStringlist(std::string sectionName,
                                 IConfigSectionConnectionPtr connection = nullptr,
                                 TClock clock = nullptr);

  std::vector<std::string> GetList() override;
  std::string GetSectionName() override { return FSectionName; }
  void SetList(const std::vector<std::string>& lines) override;

 private:
  bool IsStale();
  void Refresh();
  IConfigSectionConnectionPtr Connection();

  const std::string FSectionName;
  const IConfigSectionConnectionPtr FConnection;
  const TClock FClock;
  std::mutex FRefreshLock;  // one fetch at a time; taken before FLock, never under it
  std::mutex FLock;         // FLines and FLastFetch
  std::vector<std::string> FLines;
  bool FFetched = false;
  std::chrono::steady_clock::time_point FLastFetch;
};

}  // namespace kx
