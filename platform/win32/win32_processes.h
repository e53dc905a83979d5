// The processes port on CreateProcess: a command line started hidden
// (SW_HIDE, as WinExec starts it) and never waited for, or started the same
// way and waited for. Where the system has no makecab (Wine, stripped
// images), "cmd /c makecab ..." is carried out by cabinet.dll's own cabinet
// API inside this process instead, on a thread of its own when the caller
// does not wait.

#ifndef KVINTA_PLATFORM_WIN32_WIN32_PROCESSES_H_
#define KVINTA_PLATFORM_WIN32_WIN32_PROCESSES_H_

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/processes.h"

namespace kv {

class Win32Processes : public Processes {
 public:
  Win32Processes() = default;
  // Waits for the cabinet makers still running.
  ~Win32Processes() override;
  Win32Processes(const Win32Processes&) = delete;
  Win32Processes& operator=(const Win32Processes&) = delete;

  Status StartHidden(const std::string& command_line) override;
  Status RunAndWait(const std::string& command_line, int* exit_code) override;
  void Sleep(int milliseconds) override;

 private:
  std::mutex mutex_;
  std::vector<std::thread> makers_;
};

// "cmd /c makecab ARGS > LISTING" taken apart: true when command_line runs
// makecab through the command interpreter; *args are makecab's arguments,
// *listing the redirection target (empty without one).
bool ParseMakecabCommand(const std::string& command_line, std::vector<std::string>* args,
                         std::string* listing);

// For "cmd /c expand ARGS > LISTING": the arguments after the program name
// and the listing's path (empty without a redirection). False for any other
// command line.
bool ParseExpandCommand(const std::string& command_line, std::vector<std::string>* args,
                        std::string* listing);

}  // namespace kv

#endif  // KVINTA_PLATFORM_WIN32_WIN32_PROCESSES_H_
