/*
 * Turns message boxes and questions into lines on the given stream, counting errors for the caller
 * and declining questions without waiting.
 */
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

}  // namespace kv::cli
