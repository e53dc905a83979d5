/*
 * Gives the program its arguments and environment and tells whether standard error and input are
 * terminals; an unset variable reads the same as an empty one.
 */
#include "platform/console.h"

#include <unistd.h>

#include <cstdlib>

namespace kv {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string EnvironmentVariable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void SetUpConsoleOutput() {}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace kv
