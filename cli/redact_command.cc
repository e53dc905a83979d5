// kvinta-cli redact [--temp DIR] [--key-folder DIR] [--rules FILE] IN.kv
// OUT.kv: writes OUT.kv, a copy of the result IN.kv with personal data
// replaced by tokens (OUT.kv is never overwritten; IN.kv is never changed).
// kvinta-cli redact --reveal MAPPING [TOKEN...]: prints the values of the
// tokens (all of them without TOKEN) from the customer's mapping file.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/command.h"
#include "cli/pack_target.h"
#include "cli/redaction_args.h"
#include "cli/session.h"
#include "privacy/token_map.h"
#include "results/host_path.h"
#include "results/result_cache.h"

namespace kv::cli {
namespace {

// The option parser fills this and RunRedact reads it. reveal picks the mode and files changes
// meaning with it: IN.kv and OUT.kv, in that order, when reveal is empty, and tokens to look up
// otherwise.
struct RedactArgs {
  MachineArgs machine;
  RedactionArgs redaction;
  std::string reveal;
  std::vector<std::string> files;
};

// Opens only the machine, not a session, so no slots are claimed and tokens can be looked up while
// another copy of the program holds them. Lines come out in the order of the mapping, not of the
// command line, and a token asked for twice does not print its entry twice.
int Reveal(const RedactArgs& args) {
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args.machine, std::cerr, &machine)) return kExitFailure;
  Platform& platform = machine->platform();
  const std::string path = platform.files.HostToWindows(args.reveal);
  std::string text;
  // An empty path means the machine cannot reach the host file; the message then names the file
  // alone, without the status text.
  if (Status s = platform.files.ReadFileBytes(path, &text); path.empty() || !s.ok()) {
    std::cerr << "kvinta-cli: cannot read the mapping " << args.reveal
              << (path.empty() ? "" : ": " + s.message()) << '\n';
    return kExitFailure;
  }
  // The key is not needed to read a mapping.
  privacy::TokenMap tokens("", platform.text);
  if (Status s = tokens.Load(text); !s.ok()) {
    std::cerr << "kvinta-cli: " << args.reveal << ": " << s.message() << '\n';
    return kExitFailure;
  }
  int status = kExitOk;
  std::vector<bool> shown(args.files.size(), false);
  for (const privacy::MappingEntry& entry : tokens.entries()) {
    bool wanted = args.files.empty();
    for (size_t i = 0; i < args.files.size(); ++i) {
      // There is no break here: a token given twice must have both its places marked, or the
      // second would be reported as missing below.
      if (args.files[i] == entry.token) wanted = shown[i] = true;
    }
    if (wanted) std::cout << entry.token << '\t' << entry.value << '\n';
  }
  for (size_t i = 0; i < args.files.size(); ++i) {
    if (!shown[i]) {
      std::cerr << "kvinta-cli: no token " << args.files[i] << " in " << args.reveal << '\n';
      status = kExitFailure;
    }
  }
  return status;
}

int RunRedact(const RedactArgs& args) {
  // This must come before the count check, since with --reveal any number of tokens is valid, none
  // included.
  if (!args.reveal.empty()) return Reveal(args);
  if (args.files.size() != 2) {
    std::cerr << "kvinta-cli redact: give IN.kv and OUT.kv (see kvinta-cli redact --help)\n";
    return kExitUsage;
  }
  auto session = OpenSession(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  Platform& platform = session->platform();
  ResultCache cache(platform);
  std::string folder, why;
  if (!cache.Open(args.files[0], &folder, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  PackTarget target;
  // Settled before any redaction work, so an OUT.kv that exists already or a folder that cannot be
  // written ends the command early.
  if (!ResolvePackTarget(platform, args.files[1], &target, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  RedactionSetup setup;
  if (!MakeRedactionSetup(platform, args.redaction, &setup, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  Redaction redaction(session->ctx(), setup);
  privacy::RedactReport report;
  if (!redaction.Save(folder, target.windows, CommandWait::kProcessExit, &report)) {
    std::cerr << "kvinta-cli: " << target.host << " was not written: " << redaction.error() << '\n';
    return kExitFailure;
  }
  // The report goes to stderr so that stdout carries just the path written; when OUT.kv names a
  // folder, that path is how the caller learns the proposed file name.
  PrintRedactReport(report, std::cerr);
  std::cout << target.host << '\n';
  return kExitOk;
}

}  // namespace

CommandRunner DefineRedactCommand(CLI::App& sub) {
  // The options keep references to these fields, and parsing happens after this function returns;
  // the pointer copied into the returned runner keeps the fields alive until then.
  auto args = std::make_shared<RedactArgs>();
  AddMachineOptions(sub, args->machine);
  AddRedactionOptions(sub, args->redaction);
  sub.add_option("--reveal", args->reveal,
                 "Напечатать значения названных меток (без меток — всех) из этого файла "
                 "соответствий вместо скрытия");
  sub.add_option("FILES", args->files,
                 "IN.kv и OUT.kv (OUT.kv не перезаписывается) или, с --reveal, метки, которые "
                 "нужно найти");
  sub.footer(
      "Скрываются: имена пользователей, компьютера и домена, адреса IPv4/IPv6 и MAC, адреса "
      "электронной почты (каждое меткой, одной и той же во всех файлах и во всех результатах "
      "с тем же ключом) и секреты (***). Двоичные файлы не включаются и перечислены в "
      "Kvinta_redacted.txt.");
  return [args] { return RunRedact(*args); };
}

}  // namespace kv::cli
