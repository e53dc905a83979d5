// The text port through ICU: Russian-locale case mapping and collation, as
// CharLower, CharUpper and CompareString give them on a Russian Windows.

#ifndef KVINTA_PLATFORM_POSIX_ICU_TEXT_H_
#define KVINTA_PLATFORM_POSIX_ICU_TEXT_H_

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/text.h"

struct UCaseMap;
struct UCollator;

namespace kv {

// Folds text for comparisons without regard to case (full Unicode case
// folding). Thread-safe.
std::string FoldCase(std::string_view text);

class IcuText : public Text {
 public:
  explicit IcuText(const char* locale = "ru_RU");
  ~IcuText() override;
  IcuText(const IcuText&) = delete;
  IcuText& operator=(const IcuText&) = delete;

  // All methods are thread-safe.
  std::string ToLower(std::string_view text) override;
  std::string ToUpper(std::string_view text) override;
  bool EqualNoCase(std::string_view a, std::string_view b) override;
  int Collate(std::string_view a, std::string_view b, bool ignore_case) override;
  // Keys texts of ASCII and basic Cyrillic (U+0400..U+045F) for the
  // case-ignoring collation, as far as the collator maps each of their
  // characters to one collation element of its own.
  bool AppendCollationKey(std::string_view text, bool ignore_case, std::string* key) override;

 private:
  // Fills key_weights_ from the case-ignoring collator, once.
  void BuildKeyWeights();

  UCaseMap* case_map_ = nullptr;
  UCollator* collator_ = nullptr;          // tertiary strength: case matters
  UCollator* collator_no_case_ = nullptr;  // secondary strength: case ignored
  // By code point below kKeyedLimit: 0 not keyed, 1 ignored by the
  // collation, from 2 on the character's primary weight ranked.
  static constexpr char32_t kKeyedLimit = 0x460;
  std::array<uint8_t, kKeyedLimit> key_weights_{};
  std::once_flag key_weights_built_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_POSIX_ICU_TEXT_H_
