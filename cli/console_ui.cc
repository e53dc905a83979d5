#include "cli/console_ui.h"

#include <iostream>

namespace kv::cli {

void ConsoleUi::ShowError(const std::string& message, const std::string& caption) {
  ++errors_;
  err_ << caption << ": " << message << '\n';
}

void ConsoleUi::ShowMessage(const std::string& message) { err_ << message << '\n'; }

bool ConsoleUi::Confirm(const std::string& question) {
  err_ << question << " -> no\n";
  return false;
}

void ConsolePrompts::ShowMessage(const std::string& message) { std::cerr << message << '\n'; }

int CharacterMeasure::TextWidth(std::string_view text) {
  int characters = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++characters;  // count UTF-8 lead bytes only
  }
  return characters * 7;
}

}  // namespace kv::cli
