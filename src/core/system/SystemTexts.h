// Texts the system makes for itself: new GUIDs, the RFC 822 date of mail
// headers, the e-mail address check, the machine and user names. Stateless and
// thread safe.
#pragma once

#include <string>

namespace kx {

// A new GUID as 36 upper-case characters without braces.
std::string CreateGUIDString();
// A new GUID in lower case without braces.
std::string CreateLowerGUIDString();

// The current local time as "ddd, dd mmm yyyy hh:nn:ss " with English day and
// month names, followed by the offset from UTC as a sign and four digits
// ("+" for zero), e.g. "Tue, 03 Jun 2025 14:05:09 +0930".
std::string RFC822DateTime();

// The address check of the mail and routing code (see the .cpp for the rules).
bool IsValidEMailAddress(const std::string& text);

// True when the file (or, while it does not exist, its nearest existing
// folder) lies on a removable drive: the block device its mount stands on is
// marked removable by the kernel (a partition answers for its disk). Files on
// no block device (tmpfs, network and virtual file systems) are not.
bool IsRemovableDrive(const std::string& fileName);
// The kernel's removable mark of block device major:minor, read under sysRoot
// ("/sys", or a copy of its layout).
bool IsRemovableBlockDevice(unsigned major, unsigned minor, const std::string& sysRoot = "/sys");

// The machine's host name; raises EOSError when it cannot be read.
std::string ComputerName();

// The system's version name with " x64" requested, and the name of the user
// running the process (the system information procedures).
std::string WindowsVersionName();
std::string WindowsUserName();

}  // namespace kx
