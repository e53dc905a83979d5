/*
 * Sends viewer messages to stderr and measures text by characters.
 */
#include "results/headless_viewer.h"

#include <iostream>

namespace kv {

void ConsolePrompts::ShowMessage(const std::string& message) { std::cerr << message << '\n'; }

int CharacterMeasure::TextWidth(std::string_view text) {
  // "Да" is four bytes but two characters, giving 14.
  int characters = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++characters;  // count UTF-8 lead bytes only
  }
  return characters * 7;
}

}  // namespace kv
