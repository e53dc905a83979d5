// kvinta-cli diff [--temp DIR] [--slot 1|2] [--md5 all|only|none] [--date]
//                 [--html FILE] A.kv B.kv [NODE]
// Opens A into slot 1 and B into slot 2 and compares them as "Построчное
// сравнение" does. With NODE: prints what remains of that node's panes
// (slot 1, a line "-----", slot 2; or one slot's pane with --slot). Without
// NODE: a report of every catalogue node whose results differ, with how
// many lines or rows remain on each side; --html writes it as a page too.

#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/viewer_session.h"
#include "viewer/catalogue.h"
#include "viewer/comparison.h"

namespace kv::cli {
namespace {

struct DiffArgs {
  MachineArgs machine;
  int slot = 0;  // 0: both panes
  std::string md5 = "only";
  bool date = false;
  std::string html;
  std::string file_a;
  std::string file_b;
  std::string node;
};

struct NodeDifference {
  std::string path;  // captions from the top, joined by " / "
  size_t remaining1 = 0;
  size_t remaining2 = 0;
};

ComparisonOptions OptionsOf(const DiffArgs& args) {
  ComparisonOptions options;
  options.ignore_date = !args.date;
  options.mode = args.md5 == "all"    ? DigestMode::kAll
                 : args.md5 == "none" ? DigestMode::kNoDigest
                                      : DigestMode::kDigestOnly;
  return options;
}

// Lines or rows a pane still holds after the comparison (a table's header
// does not count).
size_t Remaining(ViewerSession& viewer, int slot) {
  SlotPane& pane = viewer.model().slot(slot);
  if (pane.table_visible()) return static_cast<size_t>(std::max(0, pane.table().RowCount() - 1));
  size_t count = 0;
  for (const std::string& line : pane.text_pane().Lines()) count += line.empty() ? 0 : 1;
  return count;
}

std::string NodePath(size_t index) {
  std::string path = CatalogueNodes()[index].caption;
  for (auto parent = CatalogueParent(index); parent; parent = CatalogueParent(*parent)) {
    path = std::string(CatalogueNodes()[*parent].caption) + " / " + path;
  }
  return path;
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool WriteHtml(const std::string& path, const DiffArgs& args,
               const std::vector<NodeDifference>& differences) {
  std::ofstream out(path, std::ios::binary);
  out << "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
      << "<title>Kvinta! — сравнение результатов</title>"
      << "<style>body{font-family:sans-serif}table{border-collapse:collapse}"
      << "td,th{border:1px solid #999;padding:2px 8px}td.n{text-align:right}</style>"
      << "</head><body>\n<h1>Сравнение результатов</h1>\n<p>(1) " << HtmlEscape(args.file_a)
      << "<br>(2) " << HtmlEscape(args.file_b) << "</p>\n";
  if (differences.empty()) {
    out << "<p>Различий нет.</p>\n";
  } else {
    out << "<table><tr><th>Раздел</th><th>(1) осталось</th><th>(2) осталось</th></tr>\n";
    for (const NodeDifference& d : differences) {
      out << "<tr><td>" << HtmlEscape(d.path) << "</td><td class=\"n\">" << d.remaining1
          << "</td><td class=\"n\">" << d.remaining2 << "</td></tr>\n";
    }
    out << "</table>\n";
  }
  out << "</body></html>\n";
  return static_cast<bool>(out);
}

int RunDiff(const DiffArgs& args) {
  auto session = Session::Open(args.machine, std::cerr);
  if (session == nullptr) return kExitFailure;
  if (OpenIntoSlot(*session, args.file_a, 1) != kExitOk) return kExitFailure;
  if (OpenIntoSlot(*session, args.file_b, 2) != kExitOk) return kExitFailure;
  ViewerSession viewer(*session);
  viewer.model().SetSlot2Visible(true);
  Text& text = session->platform().text;
  const ComparisonOptions options = OptionsOf(args);

  if (!args.node.empty()) {
    if (!viewer.ShowNode(args.node)) {
      std::cerr << "kvinta-cli: no catalogue node is captioned \"" << args.node << "\"\n";
      return kExitFailure;
    }
    CompareSlots(viewer.model().slot(1), viewer.model().slot(2), text, options);
    for (int slot : {1, 2}) {
      if (args.slot != 0 && args.slot != slot) continue;
      if (args.slot == 0 && slot == 2) std::cout << "-----\n";
      for (const std::string& line : viewer.PaneLines(slot)) std::cout << line << '\n';
    }
    return kExitOk;
  }

  std::vector<NodeDifference> differences;
  const auto nodes = CatalogueNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind == NodeKind::kGroup) continue;
    SlotPane& one = viewer.model().slot(1);
    SlotPane& two = viewer.model().slot(2);
    // Nodes whose file neither result holds say nothing about a difference.
    if (!one.FindFile(nodes[i].file) && !two.FindFile(nodes[i].file)) continue;
    viewer.model().catalogue().Select(i);
    CompareSlots(one, two, text, options);
    const NodeDifference d{NodePath(i), Remaining(viewer, 1), Remaining(viewer, 2)};
    if (d.remaining1 == 0 && d.remaining2 == 0) continue;
    differences.push_back(d);
  }
  if (differences.empty()) std::cout << "No differences.\n";
  for (const NodeDifference& d : differences) {
    if (args.slot == 2) {
      std::cout << d.path << '\t' << d.remaining2 << '\n';
    } else if (args.slot == 1) {
      std::cout << d.path << '\t' << d.remaining1 << '\n';
    } else {
      std::cout << d.path << '\t' << d.remaining1 << '\t' << d.remaining2 << '\n';
    }
  }
  if (!args.html.empty() && !WriteHtml(args.html, args, differences)) {
    std::cerr << "kvinta-cli: cannot write " << args.html << '\n';
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace

CommandRunner DefineDiffCommand(CLI::App& sub) {
  auto args = std::make_shared<DiffArgs>();
  sub.add_option("--temp", args->machine.temp,
                 "Host folder used as the temporary folder (holds the slots)");
  sub.add_option("--slot", args->slot, "Print only this slot's pane: 1 or 2")
      ->check(CLI::IsMember({1, 2}));
  sub.add_option("--md5", args->md5, "Digests in table comparisons: all, only (default) or none")
      ->check(CLI::IsMember({"all", "only", "none"}));
  sub.add_flag("--date", args->date, "Take file dates into account (ignored by default)");
  sub.add_option("--html", args->html, "Also write the report of differing nodes as a page");
  sub.add_option("A", args->file_a, "The first .kv file (slot 1)")->required();
  sub.add_option("B", args->file_b, "The second .kv file (slot 2)")->required();
  sub.add_option("NODE", args->node, "A catalogue node's caption, exactly");
  return [args] { return RunDiff(*args); };
}

}  // namespace kv::cli
