// The figures and texts of the hardware report that do not depend on where
// they are written: memory and disk figures, the drive type names, the
// screen font test, the local IP address and the first adapter's MAC
// address.

#ifndef KVINTA_COLLECT_SYSTEM_HARDWARE_FACTS_H_
#define KVINTA_COLLECT_SYSTEM_HARDWARE_FACTS_H_

#include <cstdint>
#include <string>

#include "platform/files.h"
#include "platform/network.h"
#include "platform/system.h"

namespace kv {

// The megabyte figure of a byte count: bytes / 1024 / 1024 rounded to the
// nearest whole number (ties to even), plus one, in decimal. 8 GiB gives
// "8193"; the extra one is how the figure has always been printed, and
// results are compared across versions by it.
std::string MegabytesText(uint64_t bytes);

// A byte count in gigabytes (bytes / 1024³) rounded to a whole number
// (halves away from zero) with groups of three digits joined by separator.
// A negative count that rounds to zero is written "0", without a sign.
std::string GigabytesText(int64_t bytes, const std::string& separator);

// The drive type table: GetDriveType result -> text.
std::string DriveTypeName(uint32_t type);
// GetDriveType of root through the files port, by the table.
std::string DriveTypeText(Files& files, const std::string& root);

// True when the screen's LOGPIXELSX is exactly 96.
bool IsStandardScreenFont(System& system);

// The first address this machine's host name resolves to, dotted; empty
// when the host name cannot be taken or does not resolve.
std::string LocalIpAddress(Network& network);

// The MAC address of the first NetBIOS LAN adapter as six upper-case
// hexadecimal pairs joined by "-" (00-1A-2B-3C-4D-5E), or "mac not found"
// when there is no adapter or its reset or status query fails.
std::string MacAddress(Network& network);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_HARDWARE_FACTS_H_
