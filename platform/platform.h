// The platform handed to the core: one reference per port. The core never
// reaches for globals, so a test hands it a small simulated machine.

#ifndef KVINTA_PLATFORM_PLATFORM_H_
#define KVINTA_PLATFORM_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/codepage.h"
#include "platform/complus.h"
#include "platform/files.h"
#include "platform/materials_server.h"
#include "platform/network.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/status.h"
#include "platform/system.h"
#include "platform/text.h"

namespace kv {

struct Platform {
  Files& files;
  Registry& registry;
  Processes& processes;
  System& system;
  CodePages& codepages;
  Text& text;
  Profile& profile;
  Network& network;
  ComPlus& complus;
  MaterialsServer& materials_server;
};

// What a front end asks for when it opens the machine it works on.
struct MachineOptions {
  // posix: the machine profile folder; empty describes the host itself.
  // win32: must be empty (the program works on this computer only).
  std::string profile_dir;
  // posix: the writable host folder that stands for the machine's temporary
  // folder (never inside the profile). win32: the folder the program and the
  // tools it starts take as their temporary folder (TEMP and TMP).
  std::string temp_dir;
  // posix: the kvinta-shell program that stands in for cmd and the console
  // tools; empty looks for it beside the running program.
  std::string shell_path;
};

// The machine a front end works on: owns the ports.
class Machine {
 public:
  virtual ~Machine() = default;
  virtual Platform& platform() = 0;
};

// Opens the machine: the simulated Windows machine of a profile on posix,
// the real one on Windows. Fails with a clear message for a missing or
// damaged profile or an unusable temporary folder.
Status OpenMachine(const MachineOptions& options, std::unique_ptr<Machine>* machine);

}  // namespace kv

#endif  // KVINTA_PLATFORM_PLATFORM_H_
