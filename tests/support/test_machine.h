// Test helpers: fresh host folders and small machine profiles built in the
// test, opened as a simulated Windows machine.

#ifndef KVINTA_TESTS_SUPPORT_TEST_MACHINE_H_
#define KVINTA_TESTS_SUPPORT_TEST_MACHINE_H_

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/simulated/simulated_machine.h"

namespace kvtest {

// A fresh host folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Builds a machine profile in a fresh TempDir: 64-bit, administrator, ANSI
// 1251, OEM 866, "dd.MM.yyyy", "H:mm:ss", time zone UTC+3, computer
// "WS-TEST", user "user", drive C, the temporary folder
// C:\Users\user\AppData\Local\Temp\ mapped to a separate fresh host folder.
// The machine runs kvinta-shell of this build with every wait shortened to
// a hundredth.
class MachineBuilder {
 public:
  MachineBuilder();

  // A machine.ini key (replaces an earlier value of the same key).
  MachineBuilder& Set(const std::string& section, const std::string& key, const std::string& value);
  // A .reg file (UTF-8 text with its "Windows Registry Editor Version 5.00"
  // header); files load in the order they are added.
  MachineBuilder& Registry(const std::string& reg_text_utf8);
  // A file of the machine, e.g. "C:\\Data\\a.txt" (folders created). A path
  // in the temporary folder lands in the temporary host folder. May be
  // called after Open() too.
  MachineBuilder& File(const std::string& windows_path, const std::string& bytes);
  MachineBuilder& Folder(const std::string& windows_path);
  // The kvinta-shell program the machine uses.
  MachineBuilder& ShellPath(const std::string& shell_path);

  // Writes machine.ini and returns the options that open this machine
  // (for front ends that call kv::OpenMachine themselves).
  kv::MachineOptions Prepare();
  // Prepare() and open; fails the test (ADD_FAILURE) and returns nullptr on
  // error.
  std::unique_ptr<kv::SimulatedMachine> Open();

  std::string profile_dir() const { return profile_.path(); }
  std::string temp_dir() const { return temp_.path(); }
  // The host path a Windows path of this machine is built at.
  std::string HostPath(const std::string& windows_path);

 private:
  using Entries = std::vector<std::pair<std::string, std::string>>;
  std::string Get(const std::string& section, const std::string& key) const;

  TempDir profile_;
  TempDir temp_;
  std::vector<std::pair<std::string, Entries>> ini_;
  int reg_files_ = 0;
  std::string shell_path_;
};

// The whole file's bytes; empty when it cannot be read.
std::string ReadHostFile(const std::string& host_path);
// Writes bytes to a host file, creating its folders.
void WriteHostFile(const std::string& host_path, const std::string& bytes);
// The host path of the built kvinta-shell.
std::string ShellPath();

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_TEST_MACHINE_H_
