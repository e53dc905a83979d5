// Sizes in bytes as the program's messages give them.

#ifndef KVINTA_PLATFORM_SIZE_TEXT_H_
#define KVINTA_PLATFORM_SIZE_TEXT_H_

#include <cstdint>
#include <string>

namespace kv {

// "3,0 ГБ", "236 МБ", "1,5 КБ", "17 байт": binary units, one decimal below
// ten units.
std::string SizeText(uint64_t bytes);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIZE_TEXT_H_
