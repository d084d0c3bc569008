// Application editions: each program of the product family has an identifier
// found from its file name, with a long display name and a short name. This
// program (kestrintray) is identifier 5.
#pragma once

#include <cstdint>
#include <string>

namespace kx {

using TAppId = uint8_t;

inline constexpr TAppId appAny = 0;
inline constexpr TAppId appKestrin = 5;
inline constexpr TAppId appUnknown = 12;

// A leading lower-case "ap" is dropped (case-sensitive test); the rest is
// upper-cased and compared with the program names; no match gives 12.
TAppId AppIdFromName(const std::string& name);
// The running program's file name without folder and extension.
TAppId AppIdFromExeName();
bool IsApp(TAppId id);
// The namespace identifier of the HL7 registrar's own application identity,
// given to AppIdFromName (raises when the framework has no HL7 registrar).
TAppId AppIdFromRegistrar();
std::string AppLongName(TAppId id);
std::string AppShortName(TAppId id);
// "Voskel" for identifier 2, else the running program's name without extension.
std::string AppDataFolderName(TAppId id);

}  // namespace kx
