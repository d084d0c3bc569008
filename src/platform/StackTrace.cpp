#include "platform/StackTrace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kx {

std::vector<void*> CaptureStackAddresses(int skip, int depth) {
  if (depth <= 0) return {};
  if (skip < 0) skip = 0;
  std::vector<void*> frames(static_cast<size_t>(skip + depth + 1));
  const int count = backtrace(frames.data(), static_cast<int>(frames.size()));
  std::vector<void*> result;
  // Frame 0 is this function.
  for (int i = 1 + skip; i < count && static_cast<int>(result.size()) < depth; ++i)
    result.push_back(frames[i]);
  return result;
}

std::string StackAddressesText(const std::vector<void*>& addresses) {
  std::string text;
  for (void* address : addresses) {
    char line[64];
    std::snprintf(line, sizeof line, "[$%p]", address);
    text += line;
    Dl_info info{};
    if (dladdr(address, &info) != 0) {
      if (info.dli_sname) {
        int status = 0;
        std::unique_ptr<char, decltype(&std::free)> demangled(
            abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status), &std::free);
        text += ' ';
        text += (status == 0 && demangled) ? demangled.get() : info.dli_sname;
        std::snprintf(
            line, sizeof line, "+0x%zx",
            static_cast<size_t>(static_cast<char*>(address) - static_cast<char*>(info.dli_saddr)));
        text += line;
      }
      if (info.dli_fname) {
        text += " (";
        text += info.dli_fname;
        text += ')';
      }
    }
    text += "\r\n";
  }
  return text;
}

std::string CurrentStackText(int skip) {
  return StackAddressesText(CaptureStackAddresses(skip + 1, 64));
}

}  // namespace kx
