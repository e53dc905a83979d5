/*
 * Formats a byte count for display, in the largest binary unit that it fills.
 */
#include "platform/size_text.h"

namespace kv {

std::string SizeText(uint64_t bytes) {
  struct Unit {
    uint64_t size;
    const char* name;
  };
  static constexpr Unit kUnits[] = {
      {uint64_t{1} << 30, "ГБ"}, {uint64_t{1} << 20, "МБ"}, {uint64_t{1} << 10, "КБ"}};
  for (const Unit& unit : kUnits) {
    if (bytes < unit.size) continue;
    // Rounds to the nearest tenth: 1536 bytes give (15360 + 512) / 1024 = 15, shown as "1,5 КБ".
    const uint64_t tenths = (bytes * 10 + unit.size / 2) / unit.size;
    if (tenths >= 100) return std::to_string((tenths + 5) / 10) + " " + unit.name;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10) + " " + unit.name;
  }
  return std::to_string(bytes) + " байт";
}

}  // namespace kv
