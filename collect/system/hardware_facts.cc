/*
 * Turns raw figures from the platform ports into the short texts of the hardware report. The size
 * and drive type functions are plain arithmetic and table lookup. The network functions go through
 * their port one query at a time, each needing the result of the one before, and return a fixed
 * text at the first failed status. Nothing is kept between calls.
 */
#include "collect/system/hardware_facts.h"

#include <cmath>
#include <vector>

namespace kv {
namespace {

struct DriveTypeRow {
  uint32_t type;
  const char* text;
};

constexpr DriveTypeRow kDriveTypes[] = {
    {drive_type::kUnknown, "?"},           {drive_type::kNoRootDir, "Path does not exists"},
    {drive_type::kRemovable, "Removable"}, {drive_type::kFixed, "Fixed"},
    {drive_type::kRemote, "Remote"},       {drive_type::kCdRom, "CD-ROM"},
    {drive_type::kRamDisk, "RAMDisk"},
};
constexpr const char* kOtherDriveType = "Unknown";

constexpr const char* kMacNotFound = "mac not found";

}  // namespace

std::string MegabytesText(uint64_t bytes) {
  // Whole megabytes and the remainder, so no precision is lost on the way.
  uint64_t mb = bytes >> 20;
  const uint64_t rest = bytes & 0xFFFFF;
  constexpr uint64_t kHalf = 0x80000;
  // An exact half goes to the even neighbour: 1.5 MiB rounds up to 2 and 2.5 MiB stays at 2, so
  // with the added one both give "3".
  if (rest > kHalf || (rest == kHalf && (mb & 1) != 0)) ++mb;
  return std::to_string(mb + 1);
}

std::string GigabytesText(int64_t bytes, const std::string& separator) {
  const double gb = static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0);
  const long long rounded = std::llround(gb);
  const bool negative = rounded < 0;
  // The sign is set aside so that it is not counted as a digit; otherwise -100 would be grouped as
  // "-,100".
  const std::string digits = std::to_string(negative ? -rounded : rounded);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counts the digits still to be written: for "1536" the separator goes in at i = 1, giving
    // "1,536" with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string DriveTypeName(uint32_t type) {
  for (const DriveTypeRow& row : kDriveTypes) {
    if (row.type == type) return row.text;
  }
  return kOtherDriveType;
}

std::string DriveTypeText(Files& files, const std::string& root) {
  return DriveTypeName(files.DriveType(root));
}

bool IsStandardScreenFont(System& system) { return system.ScreenLogPixelsX() == 96; }

std::string LocalIpAddress(Network& network) {
  std::string name;
  if (!network.HostName(&name).ok()) return "";
  std::vector<std::string> addresses;
  if (!network.ResolveHost(name, &addresses).ok() || addresses.empty()) return "";
  return addresses.front();
}

std::string MacAddress(Network& network) {
  std::vector<uint8_t> lanas;
  if (!network.EnumerateLanas(&lanas).ok() || lanas.empty()) return kMacNotFound;
  const uint8_t lana = lanas.front();
  // NetBIOS expects an adapter to be reset before other commands are sent to it, so this must
  // precede the status query.
  if (!network.ResetAdapter(lana).ok()) return kMacNotFound;
  AdapterAddress address{};
  if (!network.AdapterStatus(lana, &address).ok()) return kMacNotFound;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (size_t i = 0; i < address.size(); ++i) {
    if (i > 0) text += '-';
    text += kHex[address[i] >> 4];
    text += kHex[address[i] & 0x0F];
  }
  return text;
}

}  // namespace kv
