// kvinta-cli archive add|list|history|find|versions|file|show|diff|export|check:
// the archive of results. Every subcommand takes --db FILE|postgresql://...
// (else KV_ARCHIVE, else the user's data folder) and the query commands
// --json. The queries live in archive_queries.cc, add and the commands on
// one archived result in archive_results.cc.

#include <memory>
#include <string>

#include "cli/archive_commands.h"
#include "cli/command.h"

namespace kv::cli {
namespace {

// One archive subcommand: its name, what it does, and how it is declared.
struct ArchiveRow {
  const char* name;
  const char* description;
  // Called once while the command line is being declared: it adds the subcommand's own options and
  // returns the runner to call after parsing.
  ArchiveDefiner define;
};

// A new subcommand needs only a row here. The loop in DefineArchiveCommand gives each one --db and
// --temp, so a definer must not add these itself: CLI11 throws on a repeated option name.
const ArchiveRow kArchiveCommands[] = {
    {"add", "Добавить в архив результаты .kv (файлы или папки, где ищутся файлы .kv)",
     DefineArchiveAdd},
    {"list", "Список результатов архива с отбором по компьютеру, продукту и дате",
     DefineArchiveList},
    {"history", "Результаты компьютера по времени, у каждого узлы, изменившиеся с предыдущего",
     DefineArchiveHistory},
    {"find", "Найти текст в узлах результатов архива: результаты, узлы и строки",
     DefineArchiveFind},
    {"versions", "Версии продукта в работе: сколько компьютеров и последний результат",
     DefineArchiveVersions},
    {"file", "Результаты, в списках файлов которых есть файл (по имени или MD5)",
     DefineArchiveFile},
    {"show", "Напечатать узел каталога результата из архива (как show)", DefineArchiveShow},
    {"diff", "Сравнить два результата из архива (как diff)", DefineArchiveDiff},
    {"export", "Записать результат из архива в файл .kv", DefineArchiveExport},
    {"check", "Проверить результаты архива по правилам известных проблем: где срабатывает правило",
     DefineArchiveCheck},
};

}  // namespace

// Declares every subcommand up front, keeps each one's runner beside its CLI11 object, and returns
// one runner that picks the pair to run once the command line is parsed.
CommandRunner DefineArchiveCommand(CLI::App& sub) {
  // Exactly one subcommand: CLI11 rejects none, or a second one, while parsing.
  sub.require_subcommand(1);
  auto runners = std::make_shared<std::vector<std::pair<CLI::App*, CommandRunner>>>();
  // One set of common options serves all the subcommands, since only one of them is parsed in a
  // run and writes to it.
  auto common = std::make_shared<ArchiveArgs>();
  for (const ArchiveRow& row : kArchiveCommands) {
    CLI::App* command = sub.add_subcommand(row.name, row.description);
    command->add_option("--db", common->db,
                        "Архив: файл SQLite или адрес postgresql:// (по умолчанию KV_ARCHIVE, "
                        "иначе папка данных пользователя)");
    command->add_option("--temp", common->machine.temp,
                        "Папка, которая служит временной (в ней кэш открытых результатов)");
    // The command pointer belongs to sub, so the stored pairs are usable only while that app
    // exists.
    runners->emplace_back(command, row.define(*command, common));
  }
  sub.footer(
      "Архив: --db ФАЙЛ называет файл SQLite, --db postgresql://user@host/db сервер группы; "
      "KV_ARCHIVE задаёт то же для оболочки; по умолчанию "
      "$XDG_DATA_HOME/kvinta/archive.sqlite (%LOCALAPPDATA%\\Kvinta\\archive.sqlite в Windows).\n"
      "Примеры:\n"
      "  kvinta-cli archive add results/\n"
      "  kvinta-cli archive list --computer WS-KOLESOV --since 2024-01-01\n"
      "  kvinta-cli archive history WS-KOLESOV\n"
      "  kvinta-cli archive find \"Access denied\" --node \"Журналы\"\n"
      "  kvinta-cli archive versions ВЕЛМАР-3D --json\n"
      "  kvinta-cli archive file VELMAR.Exe\n"
      "  kvinta-cli archive show 12 \"Установленные программы\"\n"
      "  kvinta-cli archive diff 11 12\n"
      "  kvinta-cli archive export 12 customer.kv\n"
      "  kvinta-cli archive check --rule smb2-cache --since 2024-01-01\n"
      "  kvinta-cli archive list --db postgresql://support@db.example/kvinta");
  // Captures the shared pointer by value, because the local one is gone by the time this runs.
  return [runners]() {
    for (auto& [command, run] : *runners) {
      // CLI11 sets parsed() during parsing, so calling the runner earlier would match nothing.
      if (command->parsed()) return run();
    }
    // A fallback for when no subcommand was parsed, which the requirement above already turns into
    // a parse error.
    return kExitUsage;
  };
}

}  // namespace kv::cli
