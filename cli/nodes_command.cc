// kvinta-cli nodes [--temp DIR] [--json] [FILE.kv]: the catalogue as an
// indented tree, one node a line: its caption, what it shows and its result
// file, joined by tabs. With FILE.kv, a "*" in front marks the nodes that
// have content in that result (a group: when a node below it has), and the
// files no node shows follow under their own heading. --json prints the
// same as one object for scripts: "nodes" in tree order, each with its
// path (which show and diff accept), and with FILE.kv "other_files".

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command.h"
#include "cli/machine_args.h"
#include "results/result_cache.h"
#include "results/result_contents.h"
#include "viewer/catalogue.h"
#include "viewer/node_lookup.h"

namespace kv::cli {
namespace {

struct NodesArgs {
  MachineArgs machine;
  bool json = false;
  std::string file;
};

struct KindName {
  NodeKind kind;
  const char* shown;  // in the tree
  const char* json;
};
const KindName kKindNames[] = {
    {NodeKind::kGroup, "группа", "group"},
    {NodeKind::kDocument, "документ", "document"},
    {NodeKind::kConsole, "вывод команды", "console"},
    {NodeKind::kTable, "таблица", "table"},
};

const KindName& NameOf(NodeKind kind) {
  for (const KindName& name : kKindNames) {
    if (name.kind == kind) return name;
  }
  return kKindNames[0];
}

void PrintTree(const std::vector<bool>* has_content, const std::vector<std::string>& others) {
  const auto nodes = CatalogueNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    std::string line;
    if (has_content != nullptr) line += (*has_content)[i] ? "* " : "  ";
    line += std::string(2 * static_cast<size_t>(nodes[i].level), ' ') + nodes[i].caption + '\t' +
            NameOf(nodes[i].kind).shown;
    if (nodes[i].file[0] != '\0') line += std::string("\t") + nodes[i].file;
    std::cout << line << '\n';
  }
  if (has_content == nullptr) return;
  std::cout << "\nФайлы вне каталога: " << others.size() << '\n';
  for (const std::string& name : others) std::cout << "* " << name << '\n';
}

void PrintJson(const std::vector<bool>* has_content, const std::vector<std::string>& others,
               const std::string& file) {
  nlohmann::ordered_json out;
  if (has_content != nullptr) out["file"] = file;
  out["nodes"] = nlohmann::ordered_json::array();
  const auto nodes = CatalogueNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    nlohmann::ordered_json node;
    node["path"] = CatalogueNodePath(i);
    node["caption"] = nodes[i].caption;
    node["level"] = nodes[i].level;
    node["kind"] = NameOf(nodes[i].kind).json;
    node["file"] = nodes[i].file;
    if (has_content != nullptr) node["has_content"] = static_cast<bool>((*has_content)[i]);
    out["nodes"].push_back(std::move(node));
  }
  if (has_content != nullptr) out["other_files"] = others;
  // Captions are UTF-8; a byte that is not is replaced rather than failing.
  std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

int RunNodes(const NodesArgs& args) {
  if (args.file.empty()) {
    if (args.json) {
      PrintJson(nullptr, {}, "");
    } else {
      PrintTree(nullptr, {});
    }
    return kExitOk;
  }
  std::unique_ptr<Machine> machine;
  if (!OpenMachineOrReport(args.machine, std::cerr, &machine)) return kExitFailure;
  ResultCache cache(machine->platform());
  std::string folder, why;
  if (!cache.Open(args.file, &folder, &why)) {
    std::cerr << "kvinta-cli: " << why << '\n';
    return kExitFailure;
  }
  const ResultContents contents(machine->platform(), folder);
  const std::vector<bool> has_content = contents.NodesWithContent();
  const std::vector<std::string> others = contents.FilesOutsideCatalogue();
  if (args.json) {
    PrintJson(&has_content, others, args.file);
  } else {
    PrintTree(&has_content, others);
  }
  return kExitOk;
}

}  // namespace

CommandRunner DefineNodesCommand(CLI::App& sub) {
  auto args = std::make_shared<NodesArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Папка, которая служит временной (в ней кэш открытых результатов)");
  sub.add_flag("--json", args->json, "Печатать дерево в JSON для сценариев");
  sub.add_option("FILE", args->file, "Файл .kv, узлы с содержимым которого отмечаются *");
  return [args] { return RunNodes(*args); };
}

}  // namespace kv::cli
