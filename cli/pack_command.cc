// kvinta-cli pack [--machine DIR] [--temp DIR] FILE.kv: packs the machine's
// workspace (slot 1) into the result file FILE.kv (a host path) as
// "Сохранить информацию..." does, waiting for the cabinet maker to end
// instead of polling. An existing FILE.kv is never overwritten; given a
// folder, pack writes the name the save dialog proposes into it. With
// --redact the result holds a copy of the workspace with personal data
// replaced by tokens; the workspace itself stays as it is.

#include <iostream>
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/pack_target.h"
#include "cli/redaction_args.h"
#include "cli/session.h"
#include "resultfile/result_file.h"

namespace kv::cli {
namespace {

struct PackArgs {
  MachineArgs machine;
  bool redact = false;
  RedactionArgs redaction;
  std::string file;
};

// Packs a copy of the workspace with personal data hidden.
int PackRedacted(Session& session, const std::string& host_file, const RedactionArgs& args) {
  Platform& platform = session.platform();
  PackTarget target;
  std::string why;
  RedactionSetup setup;
  if (ResolvePackTarget(platform, host_file, &target, &why) &&
      MakeRedactionSetup(platform, args, &setup, &why)) {
    Redaction redaction(session.ctx(), setup);
    privacy::RedactReport report;
    if (redaction.Save(session.ctx().Workspace(), target.windows, CommandWait::kProcessExit,
                       &report)) {
      PrintRedactReport(report, std::cerr);
      std::cout << target.host << '\n';
      return kExitOk;
    }
    why = target.host + " was not written: " + redaction.error();
  }
  std::cerr << "kvinta-cli: " << why << '\n';
  return kExitFailure;
}

int RunPack(const PackArgs& args) {
  auto session = OpenSession(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  if (args.redact) session->settings().Set(Option::kRedact, true);
  const int status = PackWorkspace(*session, args.file, args.redaction);
  // The log of a packing that failed would follow its error line.
  if (status == kExitOk) session->PrintNewLogLines(std::cerr);
  return status;
}

}  // namespace

int PackWorkspace(Session& session, const std::string& host_file, const RedactionArgs& redaction) {
  Files& files = session.platform().files;
  const std::string workspace = session.ctx().Workspace();
  if (!files.DirectoryExists(workspace)) {
    std::cerr << "kvinta-cli: there is no workspace to pack at " << files.WindowsToHost(workspace)
              << '\n';
    return kExitFailure;
  }
  // "Скрыть личные данные" (pack --redact, or Redact=1 in Kvinta.ini
  // read by collect's start-up).
  if (session.settings().Get(Option::kRedact)) {
    return PackRedacted(session, host_file, redaction);
  }
  PackTarget target;
  std::string why;
  if (!ResolvePackTarget(session.platform(), host_file, &target, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  const size_t logged = session.log().paragraph_count();
  const bool saved = SaveResultFile(
      session.ctx(), [&](const std::string&) { return target.windows; }, CommandWait::kProcessExit);
  if (!saved) {
    // The packing's last log line says what went wrong.
    std::string said;
    for (const LogParagraph& paragraph : session.log().ParagraphsSince(logged)) {
      std::string line = paragraph.text;
      std::erase(line, '\r');
      if (line.find_first_not_of(' ') != std::string::npos) said = line;
    }
    std::cerr << "kvinta-cli: " << target.host << " was not written"
              << (said.empty() ? "" : ": " + said) << '\n';
    return kExitFailure;
  }
  std::cout << target.host << '\n';
  return kExitOk;
}

CommandRunner DefinePackCommand(CLI::App& sub) {
  auto args = std::make_shared<PackArgs>();
  AddMachineOptions(sub, args->machine);
  sub.add_flag("--redact", args->redact,
               "Скрыть личные данные в результате: имена, адреса и почту метками, секреты — ***; "
               "рабочая папка не меняется (см. kvinta-cli redact --help)");
  AddRedactionOptions(sub, args->redaction);
  sub.add_option("FILE", args->file,
                 "Записываемый файл .kv (существующий не перезаписывается) или папка, куда он "
                 "записывается под именем из окна сохранения: имя компьютера, дата, время")
      ->required();
  return [args] { return RunPack(*args); };
}

}  // namespace kv::cli
