// A processes port for collector tests: records every command line started
// and every wait asked for (without sleeping). With run set, each command
// runs to its end through the machine's shell, so its output is there when
// the call returns.

#ifndef KVINTA_TESTS_SUPPORT_RECORDING_PROCESSES_H_
#define KVINTA_TESTS_SUPPORT_RECORDING_PROCESSES_H_

#include <string>
#include <vector>

#include "platform/forwarding.h"

namespace kvtest {

class RecordingProcesses : public kv::ProcessesWrapper {
 public:
  explicit RecordingProcesses(kv::Processes& target, bool run = false)
      : ProcessesWrapper(target), run_(run) {}
  kv::Status StartHidden(const std::string& command_line) override {
    started.push_back(command_line);
    if (!run_) return kv::Status::OK();
    int exit_code = 0;
    return target().RunAndWait(command_line, &exit_code);
  }
  void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

  std::vector<std::string> started;
  std::vector<int> sleeps;

 private:
  bool run_;
};

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_RECORDING_PROCESSES_H_
