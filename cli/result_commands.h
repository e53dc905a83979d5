// The commands that read .kv results (show, diff) as functions of their
// parsed arguments, so that the archive's commands run them on archived
// results.

#ifndef KVINTA_CLI_RESULT_COMMANDS_H_
#define KVINTA_CLI_RESULT_COMMANDS_H_

#include <string>

#include "cli/machine_args.h"

namespace kv::cli {

struct ShowArgs {
  MachineArgs machine;
  int slot = 1;
  bool no_oem = false;
  bool all = false;  // a file bigger than the view limit whole
  std::string file;
  std::string node;
};

// kvinta-cli show; returns the exit status.
int RunShow(const ShowArgs& args);

struct DiffArgs {
  MachineArgs machine;
  int slot = 0;  // 0: both sides
  std::string md5 = "only";
  bool date = false;
  std::string html;
  std::string file_a;
  std::string file_b;
  std::string node;
};

// kvinta-cli diff; returns the exit status (0 same, 1 different, 2 trouble).
int RunDiff(const DiffArgs& args);

}  // namespace kv::cli

#endif  // KVINTA_CLI_RESULT_COMMANDS_H_
