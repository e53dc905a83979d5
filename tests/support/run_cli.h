// Runs the built kvinta-cli as a separate program and collects what it
// printed and its exit status.

#ifndef KVINTA_TESTS_SUPPORT_RUN_CLI_H_
#define KVINTA_TESTS_SUPPORT_RUN_CLI_H_

#include <sys/types.h>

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

// Starts kvinta-cli with args without waiting for it, its standard output
// and error going to the files "out" and "err" in dir (which must outlive
// it); the process id.
pid_t StartCli(const std::vector<std::string>& args, const std::string& dir);
// Waits for the program StartCli started with dir and collects its result.
CliResult FinishCli(pid_t pid, const std::string& dir);

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_RUN_CLI_H_
