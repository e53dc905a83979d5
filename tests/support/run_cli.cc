#include "tests/support/run_cli.h"

#include <sys/wait.h>

#include <cstdlib>

#include "tests/support/test_machine.h"

namespace kvtest {

CliResult RunCli(const std::vector<std::string>& args) {
  TempDir dir;
  std::string command = std::string("'") + KV_BINARY_DIR + "/kvinta-cli'";
  for (const std::string& arg : args) {
    std::string quoted;
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += " '" + quoted + "'";
  }
  command += " >'" + dir.path() + "/out' 2>'" + dir.path() + "/err'";
  const int status = std::system(command.c_str());
  CliResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadHostFile(dir.path() + "/out");
  r.err = ReadHostFile(dir.path() + "/err");
  return r;
}

}  // namespace kvtest
