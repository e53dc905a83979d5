// kvinta-cli clear [--machine DIR] [--temp DIR]: the end of the program.
// Reads Kvinta.ini as start-up does, writes it back from those settings and
// deletes the workspace and slot 2.

#include <iostream>
#include <memory>

#include "app/start_up.h"
#include "cli/command.h"
#include "cli/session.h"
#include "platform/error.h"
#include "settings/settings.h"

namespace kv::cli {
namespace {

int RunClear(const MachineArgs& args) {
  auto session = OpenSession(args, std::cerr);
  if (session == nullptr) return kExitFailure;
  SettingsFile file(session->platform(), session->log());
  file.ReadWindowSettings(session->settings());
  file.ReadOptionSettings(session->settings());
  try {
    EndProgram(session->ctx());
  } catch (const Error& e) {
    std::cerr << "kvinta-cli: " << e.what() << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

CommandRunner DefineClearCommand(CLI::App& sub) {
  auto args = std::make_shared<MachineArgs>();
  AddMachineOptions(sub, *args);
  return [args] { return RunClear(*args); };
}

}  // namespace kv::cli
