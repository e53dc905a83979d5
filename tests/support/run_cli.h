// Runs the built kvinta-cli as a separate program and collects what it
// printed and its exit status.

#ifndef KVINTA_TESTS_SUPPORT_RUN_CLI_H_
#define KVINTA_TESTS_SUPPORT_RUN_CLI_H_

#include <string>
#include <vector>

namespace kvtest {

struct CliResult {
  int exit_code = -1;  // -1 when a signal ended it
  std::string out;
  std::string err;
};

// Runs kvinta-cli with args, each passed as one word.
CliResult RunCli(const std::vector<std::string>& args);

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_RUN_CLI_H_
