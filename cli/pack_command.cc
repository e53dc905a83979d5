// kvinta-cli pack [--machine DIR] [--temp DIR] FILE.kv: packs the machine's
// workspace (slot 1) into the result file FILE.kv (a host path) as
// "Сохранить информацию..." does, waiting for the cabinet maker to end
// instead of polling. An existing FILE.kv is never overwritten.

#include <iostream>
#include <memory>
#include <string>

#include "archive/result_file.h"
#include "cli/command.h"
#include "cli/session.h"

namespace kv::cli {
namespace {

struct PackArgs {
  MachineArgs machine;
  std::string file;
};

int RunPack(const PackArgs& args) {
  auto session = Session::Open(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  const int status = PackWorkspace(*session, args.file);
  session->PrintNewLogLines(std::cerr);
  return status;
}

}  // namespace

int PackWorkspace(Session& session, const std::string& host_file) {
  Files& files = session.platform().files;
  const std::string workspace = session.ctx().Workspace();
  if (!files.DirectoryExists(workspace)) {
    std::cerr << "kvinta-cli: there is no workspace to pack at " << files.WindowsToHost(workspace)
              << '\n';
    return kExitFailure;
  }
  const std::string target = files.HostToWindows(host_file);
  if (target.empty()) {
    std::cerr << "kvinta-cli: cannot write " << host_file << '\n';
    return kExitFailure;
  }
  if (files.FileExists(target) || files.DirectoryExists(target)) {
    std::cerr << "kvinta-cli: " << host_file << " already exists; choose another name\n";
    return kExitFailure;
  }
  const bool saved = SaveResultFile(
      session.ctx(), [&](const std::string&) { return target; }, CommandWait::kProcessExit);
  if (!saved) {
    session.PrintNewLogLines(std::cerr);
    std::cerr << "kvinta-cli: the result file was not written\n";
    return kExitFailure;
  }
  std::cout << files.WindowsToHost(target) << '\n';
  return kExitOk;
}

CommandRunner DefinePackCommand(CLI::App& sub) {
  auto args = std::make_shared<PackArgs>();
  AddMachineOptions(sub, args->machine);
  sub.add_option("FILE", args->file, "The .kv file to write (a host path)")->required();
  return [args] { return RunPack(*args); };
}

}  // namespace kv::cli
