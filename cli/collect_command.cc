// kvinta-cli collect [--machine DIR] [--temp DIR] [--variant settings|main|full]
//                    [--settings FILE] [--out FILE.kv]
// Starts up as the program does (slots emptied and prepared, Kvinta.ini
// read), runs one collection of the chosen variant and leaves the workspace
// in place, printing its host folder on stdout. Progress goes to stderr as
// the window shows it: the percentage, the collector label with its
// activity dots, and the run summary lines. Ctrl+C is the Stop command: the
// running collector finishes, the run ends with its "СТОП" lines. With
// --out the finished run is packed into FILE.kv as autosave does.
//
// Exit status: 0 for a finished run; kExitStopped for a stopped run (its
// result is incomplete and is not packed); kExitFailure when the run
// cannot start (machine, settings file, workspace), a collector raised an
// error, or packing failed.

#include <atomic>
#include <csignal>
#include <iostream>
#include <memory>
#include <string>

#include "app/start_up.h"
#include "app/workspace.h"
#include "cli/command.h"
#include "cli/pack_target.h"
#include "cli/session.h"
#include "collect/default_collectors.h"
#include "engine/collection_run.h"
#include "platform/console.h"
#include "settings/settings.h"

namespace kv::cli {
namespace {

struct CollectArgs {
  MachineArgs machine;
  std::string variant = "settings";
  std::string settings_file;
  std::string out;
};

struct VariantName {
  const char* name;
  CollectionVariant variant;
};
const VariantName kVariantNames[] = {
    {"settings", CollectionVariant::kBySettings},
    {"main", CollectionVariant::kSystemAndProducts},
    {"full", CollectionVariant::kWithLibraries},
};

// The run state Ctrl+C asks to stop; set only while a run executes.
std::atomic<RunState*> g_stop_target{nullptr};

void OnInterrupt(int) {
  if (RunState* run = g_stop_target.load()) run->RequestStop();
  // A second Ctrl+C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Shows the run's progress on stderr: on a terminal one status line
// rewritten in place, otherwise one line per collector; the run summary's
// lines as they come.
class ProgressPrinter {
 public:
  ProgressPrinter(RunState& run, std::ostream& err, bool terminal)
      : run_(run), err_(err), terminal_(terminal) {}

  void RunChanged() {
    std::string label = run_.label();
    label.erase(0, label.find_first_not_of(' '));  // the label is padded to stay centred
    const std::string line = "[" + run_.percentage_text() + "] " + label;
    if (terminal_) {
      if (line == shown_) return;
      shown_ = line;
      err_ << '\r' << line << "\x1b[K" << std::flush;
      return;
    }
    // Plain lines leave out the activity dots, so each collector shows once.
    const size_t end = label.find_last_not_of(". ");
    const std::string core = end == std::string::npos ? "" : label.substr(0, end + 1);
    if (core.empty() || core == shown_) return;
    shown_ = core;
    err_ << "[" << run_.percentage_text() << "] " << core << '\n';
  }

  void SummaryLine(const std::string& line) {
    if (terminal_ && !shown_.empty()) err_ << "\r\x1b[K";
    err_ << line << '\n';
    if (terminal_ && !shown_.empty()) err_ << shown_ << std::flush;
  }

  void Done() {
    if (terminal_ && !shown_.empty()) err_ << "\r\x1b[K" << std::flush;
    shown_.clear();
  }

 private:
  RunState& run_;
  std::ostream& err_;
  bool terminal_;
  std::string shown_;
};

// Reports a problem that keeps the run from starting.
int CannotStart(const std::string& reason) {
  std::cerr << "kvinta-cli: " << reason << '\n';
  return kExitFailure;
}

int RunCollect(const CollectArgs& args) {
  auto session = OpenSession(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  Files& files = session->platform().files;
  CollectContext& ctx = session->ctx();

  if (!args.out.empty()) {
    // Checked before the run; packing resolves it again (a folder gets the
    // name of the moment the run ends).
    PackTarget target;
    if (std::string why; !ResolvePackTarget(session->platform(), args.out, &target, &why)) {
      return CannotStart(why);
    }
  }
  std::string settings_path;
  if (!args.settings_file.empty()) {
    settings_path = files.HostToWindows(args.settings_file);
    std::string bytes;
    if (settings_path.empty() || !files.FileExists(settings_path) ||
        !files.ReadFileBytes(settings_path, &bytes).ok()) {
      return CannotStart("cannot read the settings file " + args.settings_file);
    }
  }

  const StartUpResult started = StartUp(ctx);
  std::cerr << started.window_title << '\n';
  const std::string workspace = NormalizeSlotPath(ctx.Workspace());
  if (!files.DirectoryExists(workspace)) {
    return CannotStart("cannot create the workspace " + files.WindowsToHost(workspace));
  }
  FirstActivation(ctx);
  if (!settings_path.empty()) {
    (void)SettingsFile(session->platform(), session->log())
        .LoadSettingsFile(session->settings(), [&] { return settings_path; });
  }

  const CollectorSet collectors = DefaultCollectors();
  // Packing waits until the run has printed where its workspace is.
  struct AutosaveNote : RunView {
    void Autosave() override { due = true; }
    bool due = false;
  } autosave;
  CollectionRun run(ctx, collectors, &autosave);
  for (const VariantName& v : kVariantNames) {
    if (args.variant == v.name) run.SelectVariant(v.variant);
  }

  ProgressPrinter progress(session->run(), std::cerr, StandardErrorIsTerminal());
  session->run().SetChangeObserver([&] { progress.RunChanged(); });
  session->summary().SetChangeObserver(
      [&] { progress.SummaryLine(session->summary().lines().lines().back()); });

  g_stop_target.store(&session->run());
  std::signal(SIGINT, OnInterrupt);
  const RunOutcome outcome = run.Start();
  std::signal(SIGINT, SIG_DFL);
  g_stop_target.store(nullptr);
  progress.Done();
  session->run().SetChangeObserver(nullptr);
  session->summary().SetChangeObserver(nullptr);

  switch (outcome) {
    case RunOutcome::kFailed:
      std::cerr << "kvinta-cli: the collection ended with an error\n";
      return kExitFailure;
    case RunOutcome::kStopped:
      std::cout << files.WindowsToHost(workspace) << '\n';
      std::cerr << "kvinta-cli: the collection was stopped; the workspace holds an incomplete "
                   "result, which is not packed\n";
      return kExitStopped;
    case RunOutcome::kFinished:
      break;
  }
  std::cout << files.WindowsToHost(workspace) << '\n';
  if (!args.out.empty()) return PackWorkspace(*session, args.out);
  if (autosave.due) {
    std::cerr << "kvinta-cli: autosave is on, but without --out FILE.kv there is no file to "
                 "pack into\n";
  }
  return kExitOk;
}

}  // namespace

CommandRunner DefineCollectCommand(CLI::App& sub) {
  auto args = std::make_shared<CollectArgs>();
  AddMachineOptions(sub, args->machine);
  sub.add_option("--variant", args->variant,
                 "settings: решают параметры настройки (по умолчанию); main: система и все "
                 "продукты; full: то же с библиотеками САПР")
      ->check(CLI::IsMember({"settings", "main", "full"}));
  sub.add_option("--settings", args->settings_file,
                 "Загрузить этот файл настроек после Kvinta.ini, как \"Загрузить настройки\"");
  sub.add_option("--out", args->out,
                 "Упаковать готовый результат в этот файл .kv (существующий файл не "
                 "перезаписывается) или в папку под именем, которое предлагает окно сохранения");
  return [args] { return RunCollect(*args); };
}

}  // namespace kv::cli
