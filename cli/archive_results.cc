// kvinta-cli archive add, history, show, diff and export: the archive
// commands that open results.
//
// add: exit status 0 when every result was stored or was there already,
// 1 when one or more were refused (each reported with its reason), 2 for a
// command line that does not parse.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "archive/result_adder.h"
#include "archive/result_history.h"
#include "cli/archive_commands.h"
#include "cli/archive_location.h"
#include "cli/console_ui.h"
#include "cli/result_commands.h"
#include "platform/console.h"
#include "results/host_path.h"
#include "results/result_cache.h"
#include "results/result_comparison.h"
#include "results/result_contents.h"

namespace kv::cli {
namespace {

namespace fs = std::filesystem;

// An archive and the machine whose temporary folder opens its results.
struct OpenedArchive {
  // Declared first so that it outlives the store, which was opened on its text services.
  std::unique_ptr<Machine> machine;
  std::unique_ptr<ArchiveStore> store;
};

// Opens the machine first because the archive needs its text services; when the machine fails, the
// archive is not tried.
bool OpenBoth(const ArchiveArgs& args, OpenedArchive* opened) {
  return OpenMachineOrReport(args.machine, std::cerr, &opened->machine) &&
         OpenArchiveOrReport(args.db, opened->machine->platform().text, std::cerr, &opened->store);
}

// A host .kv file holding archived result id, or false after saying why.
bool ArchivedFile(OpenedArchive& opened, int64_t id, std::string* host_file) {
  // The file is made or found through the opened machine's platform, so both members of opened
  // must be set before this call.
  const Status found = ArchivedResultFile(opened.machine->platform(), *opened.store, id, host_file);
  if (!found.ok()) std::cerr << "kvinta-cli: " << found.message() << '\n';
  return found.ok();
}

// ---- add ----------------------------------------------------------------------

struct AddArgs {
  std::vector<std::string> paths;
  bool keep_path = false;
};

// Gathers the files of all paths, then adds them one by one. A refused file is reported and
// counted but does not stop the rest, and the last line gives the three totals.
int RunAdd(const ArchiveArgs& common, const AddArgs& args) {
  OpenedArchive opened;
  if (!OpenBoth(common, &opened)) return kExitFailure;
  std::vector<std::string> files;
  for (const std::string& path : args.paths) {
    // The list is completed before anything is added, because the progress display needs the total
    // number of files.
    for (std::string& file : ResultFilesOf(path)) files.push_back(std::move(file));
  }
  // The progress line uses terminal control codes, which would only litter a redirected log, and a
  // single file needs no counter.
  const bool progress = StandardErrorIsTerminal() && files.size() > 1;
  size_t stored = 0, present = 0, refused = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    // "\r" goes back to the start of the line and "\033[K" clears it, so a shorter name leaves no
    // tail of a longer one. With i = 2 of 10 files the line begins "[3/10]".
    if (progress) std::cerr << "\r\033[K[" << i + 1 << "/" << files.size() << "] " << files[i];
    AddedFile added;
    const Status status =
        AddResultFile(opened.machine->platform(), *opened.store, files[i], args.keep_path, &added);
    // Clears the progress line before the outcome is printed, or the message would follow the file
    // name on the same line.
    if (progress) std::cerr << "\r\033[K";
    if (!status.ok()) {
      ++refused;
      std::cerr << "kvinta-cli: not added: " << status.message() << '\n';
    } else if (added.outcome == AddOutcome::kAlreadyThere) {
      ++present;
      std::cout << files[i] << ": уже в архиве (" << added.id << ")\n";
    } else {
      ++stored;
      std::cout << files[i] << ": добавлен (" << added.id << ")\n";
    }
  }
  std::cout << "Добавлено: " << stored << ", уже в архиве: " << present
            << ", не добавлено: " << refused << "\n";
  // A result already there counts as success: stored 2, present 1, refused 0 gives kExitOk, while
  // a single refusal gives kExitFailure. With no files found the totals are all 0 and the status
  // is kExitOk.
  return refused == 0 ? kExitOk : kExitFailure;
}

// ---- show, diff, export -------------------------------------------------------

struct ShowArchivedArgs {
  int64_t id = 0;
  std::string node;
};

// Turns the id into a host file and leaves the rest to RunShow, so an archived result is shown by
// the same code as a .kv file. The machine arguments are passed along so that --temp applies there
// too.
int RunShowArchived(const ArchiveArgs& common, const ShowArchivedArgs& args) {
  OpenedArchive opened;
  if (!OpenBoth(common, &opened)) return kExitFailure;
  ShowArgs show;
  show.machine = common.machine;
  show.node = args.node;
  if (!ArchivedFile(opened, args.id, &show.file)) return kExitFailure;
  return RunShow(show);
}

struct DiffArchivedArgs {
  int64_t id_a = 0;
  int64_t id_b = 0;
  std::string node;
};

int RunDiffArchived(const ArchiveArgs& common, const DiffArchivedArgs& args) {
  // Status 1 already means that the results differ, so failures before the comparison need a
  // status of their own.
  constexpr int kExitTrouble = 2;
  OpenedArchive opened;
  if (!OpenBoth(common, &opened)) return kExitTrouble;
  DiffArgs diff;
  diff.machine = common.machine;
  diff.node = args.node;
  // The order of the ids is kept: A becomes file_a and B file_b. If A cannot be had, B is not
  // tried, and ArchivedFile has already printed the reason.
  if (!ArchivedFile(opened, args.id_a, &diff.file_a) ||
      !ArchivedFile(opened, args.id_b, &diff.file_b))
    return kExitTrouble;
  return RunDiff(diff);
}

struct ExportArgs {
  int64_t id = 0;
  std::string file;
};

// Reads the whole result into memory before touching the target, so a failed read leaves no file
// behind.
int RunExport(const ArchiveArgs& common, const ExportArgs& args) {
  OpenedArchive opened;
  if (!OpenBoth(common, &opened)) return kExitFailure;
  std::string bytes;
  if (Status read = opened.store->ReadKv(args.id, &bytes); !read.ok()) {
    ResultSummary summary;
    // A second query tells a result stored by path only from other failures, so that the message
    // can name where the file was. If this query fails too, the message of the first failure is
    // printed.
    if (opened.store->Get(args.id, &summary).ok() && !summary.kv_kept) {
      std::cerr << "kvinta-cli: the archive keeps only the path of result " << args.id << ": "
                << summary.source_path << '\n';
    } else {
      std::cerr << "kvinta-cli: " << read.message() << '\n';
    }
    return kExitFailure;
  }
  std::error_code ec;
  // With an error code exists() does not throw but returns false on failure; the run then goes on
  // to the write, which reports what it cannot do.
  if (fs::exists(HostPath(args.file), ec)) {
    std::cerr << "kvinta-cli: " << args.file << " exists; it is not overwritten\n";
    return kExitFailure;
  }
  // Binary mode, since in text mode Windows would turn each line feed byte of the result into two
  // bytes.
  std::ofstream out(HostPath(args.file), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test below also sees a write that fails only at
  // the end, such as on a full disk. A failed open sets the same stream state.
  out.close();
  if (!out) {
    std::cerr << "kvinta-cli: cannot write " << args.file << '\n';
    return kExitFailure;
  }
  std::cout << args.file << '\n';
  return kExitOk;
}

// ---- history ------------------------------------------------------------------

struct HistoryArgs {
  std::string computer;
  bool json = false;
};

// Compares each result with the one before it in the order List returns: for ids 11, 12 and 15 it
// compares 12 with 11, then 15 with 12.
int RunHistory(const ArchiveArgs& common, const HistoryArgs& args) {
  OpenedArchive opened;
  if (!OpenBoth(common, &opened)) return kExitFailure;
  ListFilter filter;
  filter.computer = args.computer;
  std::vector<ResultSummary> results;
  if (Status listed = opened.store->List(filter, &results); !listed.ok()) {
    std::cerr << "kvinta-cli: " << listed.message() << '\n';
    return kExitFailure;
  }
  // An unknown computer is a failure with --json as well: standard output stays empty, with no []
  // printed.
  if (results.empty()) {
    std::cerr << "kvinta-cli: the archive holds no result of the computer " << args.computer
              << '\n';
    return kExitFailure;
  }
  nlohmann::json json = nlohmann::json::array();
  for (size_t i = 0; i < results.size(); ++i) {
    const ResultSummary& r = results[i];
    std::vector<std::string> changed;
    if (i > 0) {
      if (Status kept = ChangesSince(opened.machine->platform(), *opened.store, results[i - 1].id,
                                     r.id, &changed);
          !kept.ok()) {
        // In text form the lines of earlier results are already out by now; the JSON is printed
        // only after the loop, so there a failure leaves no partial document.
        std::cerr << "kvinta-cli: " << kept.message() << '\n';
        return kExitFailure;
      }
    }
    if (args.json) {
      json.push_back({{"id", r.id},
                      {"run_time", r.facts.run_time},
                      {"previous", i > 0 ? nlohmann::json(results[i - 1].id) : nlohmann::json()},
                      {"changed", changed}});
      continue;
    }
    std::cout << r.id << "  " << r.facts.run_time << "  " << r.facts.variant << "  ";
    if (i == 0) {
      std::cout << "первый результат\n";
    } else if (changed.empty()) {
      std::cout << "без изменений\n";
    } else {
      std::cout << "изменилось: " << changed.size() << "\n";
      for (const std::string& name : changed) std::cout << "    " << name << '\n';
    }
  }
  if (args.json) std::cout << json.dump(2) << '\n';
  return kExitOk;
}

}  // namespace

CommandRunner DefineArchiveAdd(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<AddArgs>();
  sub.add_flag("--keep-path", args->keep_path, "Хранить в архиве путь к файлу .kv, а не его копию");
  // Bound to a vector, so one call takes several paths, files and folders mixed.
  sub.add_option("PATH", args->paths, "Файлы .kv или папки, где ищутся файлы .kv")->required();
  sub.footer(
      "Код завершения: 0 все результаты добавлены или уже были в архиве, 1 некоторые не приняты, "
      "2 ошибка вызова.\nПример:\n  kvinta-cli archive add results/ customer.kv");
  return [common, args] { return RunAdd(*common, *args); };
}

CommandRunner DefineArchiveShow(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<ShowArchivedArgs>();
  sub.add_option("ID", args->id, "Номер результата в архиве (его показывает archive list)")
      ->required();
  // Required here, while diff takes its NODE as optional.
  sub.add_option("NODE", args->node, "Узел каталога, как его принимает show")->required();
  sub.footer("Пример:\n  kvinta-cli archive show 12 \"Установленные программы\"");
  return [common, args] { return RunShowArchived(*common, *args); };
}

CommandRunner DefineArchiveDiff(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<DiffArchivedArgs>();
  sub.add_option("A", args->id_a, "Первый результат из архива (слот 1)")->required();
  sub.add_option("B", args->id_b, "Второй результат из архива (слот 2)")->required();
  // When left out, node stays empty and is passed to RunDiff that way.
  sub.add_option("NODE", args->node, "Узел каталога, как его принимает diff");
  sub.footer(
      "Код завершения: 0 результаты совпадают, 1 различаются, 2 сравнить не удалось.\n"
      "Пример:\n  kvinta-cli archive diff 11 12");
  return [common, args] { return RunDiffArchived(*common, *args); };
}

CommandRunner DefineArchiveExport(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<ExportArgs>();
  sub.add_option("ID", args->id, "Номер результата в архиве")->required();
  sub.add_option("FILE", args->file, "Записываемый файл .kv (существующий не перезаписывается)")
      ->required();
  sub.footer("Пример:\n  kvinta-cli archive export 12 customer.kv");
  return [common, args] { return RunExport(*common, *args); };
}

CommandRunner DefineArchiveHistory(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<HistoryArgs>();
  sub.add_option("COMPUTER", args->computer, "Имя компьютера")->required();
  sub.add_flag("--json", args->json, "Напечатать JSON для сценариев");
  sub.footer("Пример:\n  kvinta-cli archive history WS-KOLESOV");
  return [common, args] { return RunHistory(*common, *args); };
}

}  // namespace kv::cli
