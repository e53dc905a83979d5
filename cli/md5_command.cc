// kvinta-cli md5 FILE...: the digest text of each host file, two spaces and
// the file name as given, like md5sum but in upper case. A file that cannot
// be read gets one message on stderr and makes the exit status non-zero; the
// other files are still printed.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/machine_args.h"
#include "formats/md5.h"
#include "platform/error.h"

namespace kv::cli {
namespace {

// Digest of one host file, read with sharing allowed as md5sum reads it.
// Raises Error when the file cannot be opened or read.
Md5Digest DigestHostFile(Files& files, const std::string& host_path) {
  std::unique_ptr<ReadableFile> file;
  const Status status = files.OpenForRead(files.HostToWindows(host_path), ShareMode::kRead, &file);
  if (!status.ok()) throw Error(error_kind::kFileOpen, status);
  return Md5OfStream(*file);
}

int RunMd5(const std::vector<std::string>& paths) {
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(MachineArgs{}, std::cerr, &machine)) return kExitFailure;
  Files& files = machine->platform().files;
  int status = kExitOk;
  for (const std::string& path : paths) {
    try {
      std::cout << Md5ToText(DigestHostFile(files, path)) << "  " << path << '\n';
    } catch (const Error& e) {
      std::cout.flush();
      std::cerr << "kvinta-cli: " << path << ": " << e.what() << '\n';
      status = kExitFailure;
    }
  }
  return status;
}

}  // namespace

CommandRunner DefineMd5Command(CLI::App& sub) {
  auto paths = std::make_shared<std::vector<std::string>>();
  sub.add_option("FILE", *paths, "Файлы, для которых считаются контрольные суммы")->required();
  return [paths] { return RunMd5(*paths); };
}

}  // namespace kv::cli
