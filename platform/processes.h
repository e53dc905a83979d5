// Processes port: console commands started hidden and never waited for
// (WinExec with SW_HIDE), as the collectors, packing and opening do.

#ifndef KVINTA_PLATFORM_PROCESSES_H_
#define KVINTA_PLATFORM_PROCESSES_H_

#include <string>

#include "platform/status.h"

namespace kv {

class Processes {
 public:
  virtual ~Processes() = default;
  // WinExec(command_line, SW_HIDE): starts the command line (normally
  // "cmd /c TOOL ARGS > TARGET") in the current directory of the program
  // and returns at once. Only a failure to start is reported; what the
  // command does is seen only in the files it writes.
  virtual Status StartHidden(const std::string& command_line) = 0;
  // Starts the command line like StartHidden and waits until it ends. Only
  // front ends without a window use it (no caller is waiting on screen).
  // *exit_code receives the command's exit status.
  virtual Status RunAndWait(const std::string& command_line, int* exit_code) = 0;
  // Sleep: pauses the calling thread. The fixed waits of the program go
  // through here so that a simulated machine can shorten them.
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_PROCESSES_H_
