// kvinta-cli: the headless front end of Kvinta! for scripts, CI and support
// engineers.
//
// Adding a subcommand:
//   1. Write cli/<name>_command.cc defining
//        CommandRunner Define<Name>Command(CLI::App& sub)
//      which declares the subcommand's options and positionals on sub
//      (CLI11) and returns a function that runs the command and gives the
//      exit status (kExitOk, kExitFailure). Keep the parsed values in state
//      the returned function owns (e.g. a shared_ptr to an options struct).
//   2. Declare it in cli/command.h.
//   3. Add one row {name, description, Define<Name>Command} to kCommands
//      below.
// The build picks up every cli/*.cc. Subcommands print results on stdout and
// messages (log lines, errors) on stderr. A command line that does not parse
// exits with kExitUsage after one line naming the problem and the --help to
// read; a run that reported an error exits with kExitFailure.

#include <algorithm>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "platform/console.h"

namespace kv::cli {
namespace {

// The examples name paths of the system the program runs on.
#ifdef _WIN32
#define KV_EXAMPLE(windows, posix) windows
#else
#define KV_EXAMPLE(windows, posix) posix
#endif

const CommandRow kCommands[] = {
    {"md5", "Напечатать контрольные суммы MD5 файлов (заглавными буквами, как md5sum)",
     KV_EXAMPLE("kvinta-cli md5 \"C:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\\VELMAR.dll\"",
                "kvinta-cli md5 /opt/velmar/bin/velmar.dll"),
     DefineMd5Command},
    {"inventory", "Записать список файлов (NAME)Files.csv папки FOLDER в рабочую папку",
     KV_EXAMPLE("kvinta-cli inventory \"C:\\Program Files\\Zelvant\\VELMAR-3D\" VELMAR",
                "kvinta-cli inventory /opt/velmar VELMAR"),
     DefineInventoryCommand},
    {"collect", "Запуститься, как программа, и собрать информацию в рабочую папку",
     KV_EXAMPLE("kvinta-cli collect --variant main --out C:\\Users\\Public\\Documents\\",
                "kvinta-cli collect --machine examples/machines/demo-workstation --variant main "
                "--out ws.kv"),
     DefineCollectCommand},
    {"pack", "Упаковать рабочую папку в файл результата .kv",
     KV_EXAMPLE("kvinta-cli pack C:\\Users\\Public\\Documents\\    (записывает "
                "<компьютер>_<дата>_<время>.kv)",
                "kvinta-cli pack results/    (записывает results/<компьютер>_<дата>_<время>.kv)"),
     DefinePackCommand},
    {"redact", "Записать копию результата .kv, где личные данные заменены метками",
     KV_EXAMPLE("kvinta-cli redact C:\\Users\\Public\\Documents\\customer.kv "
                "C:\\Users\\Public\\Documents\\customer-redacted.kv",
                "kvinta-cli redact customer.kv customer-redacted.kv"),
     DefineRedactCommand},
    {"open", "Открыть файл результата .kv в слот 1 (рабочую папку) или в слот 2",
     KV_EXAMPLE("kvinta-cli open --slot 2 C:\\Users\\Public\\Documents\\customer.kv",
                "kvinta-cli open --slot 2 customer.kv"),
     DefineOpenCommand},
    {"clear", "Завершить программу: записать Kvinta.ini и удалить оба слота", "kvinta-cli clear",
     DefineClearCommand},
    {"nodes", "Напечатать дерево каталога; с FILE.kv отметить узлы с содержимым",
     "kvinta-cli nodes customer.kv", DefineNodesCommand},
    {"show", "Напечатать, что узел каталога показывает для результата .kv",
     "kvinta-cli show customer.kv \"Установленные программы\"", DefineShowCommand},
    {"diff", "Сравнить два результата .kv: отчёт о всех различающихся узлах или строки одного узла",
     "kvinta-cli diff before.kv after.kv --html report.html", DefineDiffCommand},
    {"check",
     "Проверить результат .kv по правилам известных проблем: находки, свидетельства, советы",
     "kvinta-cli check customer.kv --html report.html", DefineCheckCommand},
    {"archive", "Хранить результаты в архиве и спрашивать его: add, list, history, find, versions…",
     "kvinta-cli archive add results/ && kvinta-cli archive history WS-KOLESOV",
     DefineArchiveCommand},
};

// The words CLI11 writes into every help text.
const std::pair<const char*, const char*> kHelpLabels[] = {
    {"Usage", "Использование"}, {"OPTIONS", "ПАРАМЕТРЫ"},   {"SUBCOMMAND", "КОМАНДА"},
    {"SUBCOMMANDS", "КОМАНДЫ"}, {"Options", "Параметры"},   {"Positionals", "Аргументы"},
    {"Subcommands", "Команды"}, {"REQUIRED", "ОБЯЗАТЕЛЕН"}, {"TEXT", "ТЕКСТ"},
    {"INT", "ЧИСЛО"},
};

// The subcommand the command line names, or nullptr.
const CLI::App* ParsedSubcommand(const CLI::App& app) {
  for (const CLI::App* sub : app.get_subcommands()) return sub;
  return nullptr;
}

std::string UnknownCommandText(const char* name) {
  std::string what = std::string("unknown command \"") + name + "\"; the commands:";
  for (const CommandRow& command : kCommands) what += std::string(" ") + command.name;
  return what;
}

int Main(int argc, const char* const* argv) {
  CLI::App app{"Kvinta! из командной строки: сбор, просмотр и сравнение результатов", "kvinta-cli"};
  app.require_subcommand(1);
  // The help's own words in Russian, like the rest of the program.
  // Set before the subcommands, which take them over.
  for (const auto& [word, russian] : kHelpLabels) app.get_formatter()->label(word, russian);
  app.option_defaults()->group("Параметры");
  app.set_help_flag("-h,--help", "Показать эту справку и выйти");
  std::vector<std::pair<CLI::App*, CommandRunner>> runners;
  for (const CommandRow& command : kCommands) {
    CLI::App* sub = app.add_subcommand(command.name, command.description);
    sub->group("Команды");
    runners.emplace_back(sub, command.define(*sub));
    // A command's own footer (exit statuses) comes before the example.
    const std::string own = sub->get_footer();
    sub->footer(own + (own.empty() ? "" : "\n") + "Пример:\n  " + command.example + "\n");
  }
  // Set after the subcommands, which would otherwise inherit it.
  app.footer(
      "Просмотр результатов:\n"
      "  kvinta-cli nodes customer.kv\n"
      "  kvinta-cli show customer.kv \"Установленные программы\"\n"
      "  kvinta-cli diff before.kv after.kv --html report.html\n"
      "Параметры команды: kvinta-cli COMMAND --help.\n");
  // A mistyped command name followed by --help would otherwise print the
  // general help and report success.
  if (argc > 1 && argv[1][0] != '-' &&
      std::none_of(std::begin(kCommands), std::end(kCommands), [&](const CommandRow& command) {
        return command.name == std::string_view(argv[1]);
      })) {
    std::cerr << "kvinta-cli: " << UnknownCommandText(argv[1]) << " (see kvinta-cli --help)\n";
    return kExitUsage;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    const CLI::App* sub = ParsedSubcommand(app);
    const std::string name = sub == nullptr ? "kvinta-cli" : "kvinta-cli " + sub->get_name();
    std::string what = e.what();
    // A mistyped command name reaches the parser as a stray argument.
    if (sub == nullptr && argc > 1 && argv[1][0] != '-') what = UnknownCommandText(argv[1]);
    while (!what.empty() && what.back() == '\n') what.pop_back();
    for (char& c : what) c = c == '\n' ? ' ' : c;
    std::cerr << name << ": " << what << " (see " << name << " --help)\n";
    return kExitUsage;
  }
  for (auto& [sub, run] : runners) {
    if (sub->parsed()) return run();
  }
  return kExitFailure;
}

}  // namespace
}  // namespace kv::cli

int main(int argc, char** argv) {
  kv::SetUpConsoleOutput();
  // The arguments in UTF-8 (on Windows read as UTF-16 from the system).
  const std::vector<std::string> args = kv::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  pointers.push_back(nullptr);
  return kv::cli::Main(static_cast<int>(args.size()), pointers.data());
}
