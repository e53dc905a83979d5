/*
 * Starts kvinta-cli in a child process with its output sent to two files, waits for it and reads
 * the files back; RunCli joins both steps over a temporary directory.
 */
#include "tests/support/run_cli.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/test_machine.h"

namespace kvtest {

pid_t StartCli(const std::vector<std::string>& args, const std::string& dir) {
  const std::string program = std::string(KV_BINARY_DIR) + "/kvinta-cli";
  const std::string out_path = dir + "/out";
  const std::string err_path = dir + "/err";
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    execv(program.c_str(), argv.data());
    // Reached only when execv fails; _exit ends the child without running the exit handlers it
    // inherited from the test program.
    _exit(127);
  }
  return pid;
}

CliResult FinishCli(pid_t pid, const std::string& dir) {
  int status = 0;
  waitpid(pid, &status, 0);
  CliResult r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadHostFile(dir + "/out");
  r.err = ReadHostFile(dir + "/err");
  return r;
}

CliResult RunCli(const std::vector<std::string>& args) {
  // Must live until FinishCli has read the output files.
  TempDir dir;
  return FinishCli(StartCli(args, dir.path()), dir.path());
}

}  // namespace kvtest
