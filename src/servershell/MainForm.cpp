#include "servershell/MainForm.h"

#include <cstdio>
#include <string>

#include "framework/Frame.h"
#include "framework/LogIntf.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/SysUtils.h"
#include "servershell/ServerHelm.h"

namespace kx {

bool InstallDllsSwitch() {
  for (int i = 1; i <= ParamCount(); ++i) {
    if (LowerCase(ParamStr(i)) == "-installdlls") {
      std::printf("No libraries to install: every library is linked into %s\n",
                  ExtractFileName(ProgramFileName()).c_str());
      std::fflush(stdout);
      return true;
    }
  }
  return false;
}

TfrmServer::TfrmServer() {
  FUpgradeManager.SetServerToContact("mtMASTER");
  try {
    std::string text;
    IServerHelmPtr helm = GetServerHelm();
    helm->StartServerServices(text);
    FServerStarted = helm->IsStarted();
  } catch (const std::exception& e) {
    try {
      GetFramework()->Log()->SendException(&e, "TfrmServer.FormCreate", true);
    } catch (const std::exception&) {
      std::fprintf(stderr, "%s\n", ExceptionMessage(e).c_str());
    }
  }
  if (FServerStarted) {
    FUpgradeManager.SetEnabled(true);
  } else {
    Application().SetExitCode(1);
    Application().Terminate();
  }
}

}  // namespace kx
