// A simulated machine for product collector tests: the machine builder, the
// collection context over it, a processes port that runs every console
// command to its end (so access-list dumps are in the workspace when the
// collector returns), and the helpers to read the workspace and the log.

#ifndef KVINTA_TESTS_SUPPORT_PRODUCT_MACHINE_H_
#define KVINTA_TESTS_SUPPORT_PRODUCT_MACHINE_H_

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/platform_with.h"
#include "tests/support/recording_processes.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kvtest {

// "Windows Registry Editor Version 5.00" and a blank line.
inline constexpr char kRegFileHeader[] = "Windows Registry Editor Version 5.00\r\n\r\n";

// The key line of HKLM\SOFTWARE\<path> as a 32-bit program sees it: under
// WOW6432Node on a 64-bit machine.
inline std::string Software32(bool is64, const std::string& path) {
  return std::string("[HKEY_LOCAL_MACHINE\\SOFTWARE\\") + (is64 ? "WOW6432Node\\" : "") + path +
         "]\r\n";
}

class ProductMachine {
 public:
  // Opens the machine the builder describes, creates the workspace and
  // sets the running flag.
  // With run_commands the console commands run to their end.
  void Open(bool run_commands = true) {
    machine_ = builder.Open();
    ASSERT_NE(machine_, nullptr);
    kv::Platform& p = machine_->platform();
    processes_ = std::make_unique<RecordingProcesses>(p.processes, run_commands);
    platform_ = std::make_unique<kv::Platform>(PlatformWith(p, {.processes = processes_.get()}));
    context_ = std::make_unique<TestContext>(*platform_);
    // Collectors run inside a run; the file walks end early once it stops.
    context_->run.SetRunning(true);
    const kv::Status made = p.files.CreateDirectory(ctx().Workspace());
    ASSERT_TRUE(made.ok() || made.code() == kv::Status::Code::kAlreadyExists) << made.ToString();
  }

  kv::CollectContext& ctx() { return context_->ctx(); }
  TestContext& test_context() { return *context_; }
  kv::Settings& settings() { return context_->settings; }
  RecordingProcesses& processes() { return *processes_; }
  kv::SimulatedMachine& machine() { return *machine_; }

  bool InWorkspace(const std::string& name) {
    return platform_->files.FileExists(ctx().WorkspaceFile(name));
  }
  // A workspace file's text, decoded from the ANSI code page 1251.
  std::string WorkspaceText(const std::string& name) {
    const std::string bytes = ReadHostFile(builder.HostPath(ctx().WorkspaceFile(name)));
    return platform_->codepages.ToUtf8(bytes, 1251);
  }
  // The names of the workspace's files, sorted.
  std::vector<std::string> WorkspaceFiles() {
    std::vector<kv::DirEntry> entries;
    std::vector<std::string> names;
    if (!platform_->files.ListDirectory(ctx().Workspace() + "\\", &entries).ok()) return names;
    for (const kv::DirEntry& e : entries) {
      if (!e.is_directory()) names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::vector<std::string> LogLines() const { return context_->LogLines(); }

  MachineBuilder builder;

 private:
  std::unique_ptr<kv::SimulatedMachine> machine_;
  std::unique_ptr<RecordingProcesses> processes_;
  std::unique_ptr<kv::Platform> platform_;
  std::unique_ptr<TestContext> context_;
};

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_PRODUCT_MACHINE_H_
