// kvinta-cli archive list, find, versions and file: questions to the
// archive, answered as aligned Russian text or, with --json, as JSON.

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/aligned_table.h"
#include "cli/archive_commands.h"
#include "cli/archive_location.h"

namespace kv::cli {
namespace {

// The archive opened on a machine's text services (letter case).
struct Query {
  // Declared before store and so destroyed after it: the store was opened on this machine's text
  // services.
  std::unique_ptr<Machine> machine;
  std::unique_ptr<ArchiveStore> store;
};

// The order matters: the archive needs the text services of a machine already opened, and && stops
// before query->machine is used if that failed. Both calls get std::cerr to report on, so callers
// return kExitFailure without a message of their own.
bool OpenQuery(const ArchiveArgs& args, Query* query) {
  return OpenMachineOrReport(args.machine, std::cerr, &query->machine) &&
         OpenArchiveOrReport(args.db, query->machine->platform().text, std::cerr, &query->store);
}

// Reports the status and hands back the exit status, so a command can end with return
// Failed(status).
int Failed(const Status& status) {
  std::cerr << "kvinta-cli: " << status.message() << '\n';
  return kExitFailure;
}

// Any value other than the two known ones leaves the table cell blank; the JSON output carries the
// stored value itself.
const char* EndedText(const std::string& ended) {
  if (ended == "finished") return "завершен";
  if (ended == "stopped") return "остановлен";
  return "";
}

// ---- list ---------------------------------------------------------------------

struct ListArgs {
  // The command line options write straight into these fields, and the store gets the filter as it
  // stands; an option not given leaves its field at its initial value.
  ListFilter filter;
  bool json = false;
};

// Asks the store once, then prints the same results in one of two forms. The JSON form has fields
// the table leaves out, among them the digest, the size and the source path.
int RunList(const ArchiveArgs& common, const ListArgs& args) {
  Query query;
  if (!OpenQuery(common, &query)) return kExitFailure;
  std::vector<ResultSummary> results;
  if (Status listed = query.store->List(args.filter, &results); !listed.ok()) return Failed(listed);
  if (args.json) {
    // An explicit array: a default json value is null, so without this an empty list would print
    // as null and not as [].
    nlohmann::json json = nlohmann::json::array();
    for (const ResultSummary& r : results) {
      const ResultFacts& f = r.facts;
      // nlohmann::json turns a braced list into an object when each element is a pair that starts
      // with a string, so every pair here becomes a key and its value.
      json.push_back({{"id", r.id},
                      {"computer", f.computer},
                      {"user", f.user},
                      {"domain", f.domain},
                      {"run_time", f.run_time},
                      {"variant", f.variant},
                      {"ended", f.ended},
                      {"windows", f.windows_name},
                      {"windows_version", f.windows_version},
                      {"bitness", f.bitness},
                      {"memory", f.memory},
                      {"digest", r.digest},
                      {"size", r.kv_size},
                      {"kept", r.kv_kept},
                      {"source", r.source_path}});
    }
    std::cout << json.dump(2) << '\n';
    // Returning here keeps the table and the total line off standard output, which then holds one
    // JSON document and nothing else.
    return kExitOk;
  }
  TableRows rows;
  for (const ResultSummary& r : results) {
    const ResultFacts& f = r.facts;
    rows.push_back({std::to_string(r.id), f.computer, f.user, f.run_time, f.variant,
                    EndedText(f.ended), f.windows_name});
  }
  PrintAligned(std::cout,
               {"№", "Компьютер", "Пользователь", "Дата и время", "Вариант", "Сбор", "Windows"},
               rows);
  std::cout << "Результатов: " << results.size() << '\n';
  return kExitOk;
}

// ---- find ---------------------------------------------------------------------

struct FindArgs {
  std::string text;
  std::string node;
  bool json = false;
};

// Both texts go to the store unchanged; node is empty when --node was not given. Finding nothing
// is no failure: the table has no rows, the total is 0 and the status is kExitOk.
int RunFind(const ArchiveArgs& common, const FindArgs& args) {
  Query query;
  if (!OpenQuery(common, &query)) return kExitFailure;
  std::vector<FoundLine> found;
  if (Status searched = query.store->Find(args.text, args.node, &found); !searched.ok())
    return Failed(searched);
  if (args.json) {
    nlohmann::json json = nlohmann::json::array();
    for (const FoundLine& f : found) {
      json.push_back({{"id", f.result_id},
                      {"computer", f.computer},
                      {"run_time", f.run_time},
                      {"node", f.node},
                      {"line", f.line}});
    }
    std::cout << json.dump(2) << '\n';
    return kExitOk;
  }
  TableRows rows;
  for (const FoundLine& f : found)
    rows.push_back({std::to_string(f.result_id), f.computer, f.run_time, f.node, f.line});
  PrintAligned(std::cout, {"№", "Компьютер", "Дата и время", "Раздел", "Строка"}, rows);
  // Counts found lines, not results: a result with three matching entries adds 3.
  std::cout << "Найдено строк: " << found.size() << '\n';
  return kExitOk;
}

// ---- versions -----------------------------------------------------------------

struct VersionsArgs {
  std::string product;
  bool json = false;
};

// Prints one row for each VersionUse, in the order the store gives them. Unlike list and find, it
// ends without a total line.
int RunVersions(const ArchiveArgs& common, const VersionsArgs& args) {
  Query query;
  if (!OpenQuery(common, &query)) return kExitFailure;
  std::vector<VersionUse> uses;
  if (Status read = query.store->Versions(args.product, &uses); !read.ok()) return Failed(read);
  if (args.json) {
    nlohmann::json json = nlohmann::json::array();
    for (const VersionUse& u : uses) {
      json.push_back({{"product", u.product},
                      {"version", u.version},
                      {"file_version", u.file_version},
                      {"computers", u.computers},
                      {"latest_id", u.latest_result},
                      {"latest_computer", u.latest_computer},
                      {"latest_run_time", u.latest_run_time}});
    }
    std::cout << json.dump(2) << '\n';
    return kExitOk;
  }
  TableRows rows;
  for (const VersionUse& u : uses) {
    rows.push_back(
        {u.product, u.version, u.file_version, std::to_string(u.computers),
         std::to_string(u.latest_result) + " " + u.latest_computer + " " + u.latest_run_time});
  }
  PrintAligned(std::cout,
               {"Продукт", "Версия", "Версия файла", "Компьютеров", "Последний результат"}, rows);
  return kExitOk;
}

// ---- file ---------------------------------------------------------------------

struct FileArgs {
  std::string name;
  bool json = false;
};

// The name may be a file name or an MD5 sum; it is not examined here, so telling the two apart is
// left to FindFile.
int RunFile(const ArchiveArgs& common, const FileArgs& args) {
  Query query;
  if (!OpenQuery(common, &query)) return kExitFailure;
  std::vector<FileHolding> holdings;
  if (Status read = query.store->FindFile(args.name, &holdings); !read.ok()) return Failed(read);
  if (args.json) {
    nlohmann::json json = nlohmann::json::array();
    for (const FileHolding& h : holdings) {
      json.push_back({{"id", h.result_id},
                      {"computer", h.computer},
                      {"run_time", h.run_time},
                      {"name", h.name},
                      {"size", h.size},
                      {"version", h.version},
                      {"md5", h.md5},
                      {"folder", h.folder}});
    }
    std::cout << json.dump(2) << '\n';
    return kExitOk;
  }
  TableRows rows;
  for (const FileHolding& h : holdings) {
    // The MD5 sum is left out of the table and appears only in the JSON form.
    rows.push_back({std::to_string(h.result_id), h.computer, h.run_time, h.name,
                    std::to_string(h.size), h.version, h.folder});
  }
  PrintAligned(std::cout, {"№", "Компьютер", "Дата и время", "Имя файла", "Байт", "Версия", "Путь"},
               rows);
  return kExitOk;
}

}  // namespace

// CLI11 keeps references to the fields bound here and writes them while parsing, after this
// function has returned. So args lives on the heap, and the returned runner's copy of the pointer
// keeps it alive; the runner must exist during the parse and be called after it. The other Define
// functions work the same way.
CommandRunner DefineArchiveList(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<ListArgs>();
  sub.add_option("--computer", args->filter.computer, "Только результаты этого компьютера");
  sub.add_option("--product", args->filter.product,
                 "Только результаты с этим продуктом (\"ВЕЛМАР-3D\" или его раздел реестра)");
  sub.add_option("--since", args->filter.since,
                 "Только результаты, собранные в этот день (ГГГГ-ММ-ДД) или позже");
  sub.add_option("--until", args->filter.until,
                 "Только результаты, собранные в этот день (ГГГГ-ММ-ДД) или раньше");
  sub.add_flag("--json", args->json, "Напечатать JSON для сценариев");
  sub.footer("Пример:\n  kvinta-cli archive list --product VELMAR-3D --since 2024-01-01");
  return [common, args] { return RunList(*common, *args); };
}

CommandRunner DefineArchiveFind(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<FindArgs>();
  // A name without dashes makes this a positional argument; being required, it makes the parse
  // fail when missing, so RunFind does not run without it.
  sub.add_option("TEXT", args->text, "Текст (регистр не важен; он начинается с начала слова)")
      ->required();
  sub.add_option("--node", args->node, "Только узлы, путь которых содержит этот текст");
  sub.add_flag("--json", args->json, "Напечатать JSON для сценариев");
  sub.footer("Пример:\n  kvinta-cli archive find \"Access denied\" --node Журналы");
  return [common, args] { return RunFind(*common, *args); };
}

CommandRunner DefineArchiveVersions(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<VersionsArgs>();
  // The catalog name and the registry key are both accepted by passing the text on as typed;
  // RunVersions does not translate one into the other.
  sub.add_option("PRODUCT", args->product,
                 "Продукт, как его называет каталог (\"ВЕЛМАР-3D\"), или его раздел реестра "
                 "(\"VELMAR-3D\"); регистр не важен")
      ->required();
  sub.add_flag("--json", args->json, "Напечатать JSON для сценариев");
  sub.footer("Пример:\n  kvinta-cli archive versions ВЕЛМАР-3D");
  return [common, args] { return RunVersions(*common, *args); };
}

CommandRunner DefineArchiveFile(CLI::App& sub, std::shared_ptr<ArchiveArgs> common) {
  auto args = std::make_shared<FileArgs>();
  // One positional argument serves both kinds of search, so there is no option to say which kind
  // was meant.
  sub.add_option("NAME", args->name, "Имя файла (регистр не важен) или сумма MD5")->required();
  sub.add_flag("--json", args->json, "Напечатать JSON для сценариев");
  sub.footer("Пример:\n  kvinta-cli archive file VELMAR.Exe");
  return [common, args] { return RunFile(*common, *args); };
}

}  // namespace kv::cli
