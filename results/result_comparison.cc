/*
 * Compares two opened results through the viewer's own panes. For an item held by either result,
 * CompareAll first tries SameBytes, then makes both slots of the shared model show the item, and
 * CompareShown has CompareSlots remove what matches; the lines left in the panes are the
 * difference. The order is fixed: an item must be shown before it is compared, and its full lines
 * copied before CompareSlots changes the panes.
 */
#include "results/result_comparison.h"

#include <memory>
#include <set>

#include "viewer/catalogue.h"
#include "viewer/node_lookup.h"

namespace kv {
namespace {

// How a file outside the catalogue is shown, by its name as collectors
// write them: console outputs carry "(cmd)" in front, inventories end in
// "Files.csv"; anything else is a document.
struct OutsideShape {
  const char* prefix;  // lower case; "" for any
  const char* suffix;  // lower case; "" for any
  NodeKind kind;
};
// The first matching row wins, so the catch-all must stay last. "InstalledFiles.csv", lower-cased,
// fails the first row and matches the second; "(cmd) files.csv" stops at the first and is a
// console output.
const OutsideShape kOutsideShapes[] = {
    {"(cmd)", "", NodeKind::kConsole},
    {"", "files.csv", NodeKind::kTable},
    {"", "", NodeKind::kDocument},
};

NodeKind ShapeOf(const std::string& lower_name) {
  for (const OutsideShape& shape : kOutsideShapes) {
    if (lower_name.starts_with(shape.prefix) && lower_name.ends_with(shape.suffix))
      return shape.kind;
  }
  return NodeKind::kDocument;
}

// Climbs from node towards the top of the tree, starting with node itself, so root counts as
// within itself and a node at any depth below it is found.
bool IsWithin(size_t node, size_t root) {
  for (std::optional<size_t> at = node; at; at = CatalogueParent(*at)) {
    if (*at == root) return true;
  }
  return false;
}

// What the pane shows that counts: a table's rows without its header, a
// text's non-empty lines.
std::vector<std::string> Counted(const SlotPane& pane) {
  std::vector<std::string> lines = pane.ShownLines();
  if (pane.table_visible()) {
    if (!lines.empty()) lines.erase(lines.begin());
  } else {
    std::erase_if(lines, [](const std::string& line) { return line.empty(); });
  }
  return lines;
}

// Marks in shown the lines that remained: rest is what remained, in order,
// a subsequence of shown's counted lines (from first on, empty ones skipped
// unless a table's).
std::vector<bool> MarkRest(const std::vector<std::string>& shown, size_t first, bool table,
                           const std::vector<std::string>& rest) {
  std::vector<bool> marks(shown.size(), false);
  size_t next = 0;
  // One forward pass finds all of rest because it is a subsequence: for a text, shown {a, "", b,
  // a} with rest {b, a} marks the last two lines. Among equal lines the earliest candidate is
  // marked, whichever one the comparison left.
  for (size_t i = first; i < shown.size() && next < rest.size(); ++i) {
    if (!table && shown[i].empty()) continue;
    if (shown[i] == rest[next]) {
      marks[i] = true;
      ++next;
    }
  }
  return marks;
}

}  // namespace

// False also covers a file that cannot be found, opened or read: the caller then goes on to the
// line comparison, so such a failure does not pass for equality.
bool ResultComparer::SameBytes(const std::string& file) {
  std::string path1, path2;
  uint64_t size1 = 0, size2 = 0;
  if (!one_.Find(file, &path1, &size1) || !two_.Find(file, &path2, &size2) || size1 != size2)
    return false;
  // Compared piece by piece: a result's file may be bigger than memory.
  Files& files = platform_.files;
  std::unique_ptr<ReadableFile> file1, file2;
  if (!files.OpenForRead(path1, ShareMode::kRead, &file1).ok() ||
      !files.OpenForRead(path2, ShareMode::kRead, &file2).ok()) {
    return false;
  }
  constexpr size_t kPiece = size_t{1} << 20;
  std::string piece1(kPiece, '\0'), piece2(kPiece, '\0');
  while (true) {
    size_t got1 = 0, got2 = 0;
    if (!file1->Read(kPiece, piece1.data(), &got1).ok() ||
        !file2->Read(kPiece, piece2.data(), &got2).ok() || got1 != got2) {
      return false;
    }
    // Both files ended together with every earlier piece equal; two empty files get here on the
    // first pass.
    if (got1 == 0) return true;
    if (piece1.compare(0, got1, piece2, 0, got2) != 0) return false;
  }
}

SideBySide ResultComparer::CompareShown(ComparedItem item, bool full) {
  SlotPane& pane1 = model_.slot(1);
  SlotPane& pane2 = model_.slot(2);
  SideBySide side;
  // Taken before CompareSlots alters the panes, so that the flags describe the same state as the
  // full lines copied below.
  const bool table1 = pane1.table_visible();
  const bool table2 = pane2.table_visible();
  if (full) {
    if (item.present1) side.lines1 = pane1.ShownLines();
    if (item.present2) side.lines2 = pane2.ShownLines();
  }
  item.table = table1 || table2;
  CompareSlots(pane1, pane2, platform_.text, options_);
  // A side without the file contributes no lines, whatever its pane shows.
  if (item.present1) item.rest1 = Counted(pane1);
  if (item.present2) item.rest2 = Counted(pane2);
  if (full) {
    side.rest1 = MarkRest(side.lines1, table1 ? 1 : 0, table1, item.rest1);
    side.rest2 = MarkRest(side.lines2, table2 ? 1 : 0, table2, item.rest2);
    side.header1 = table1 && !side.lines1.empty() ? 1 : 0;
    side.header2 = table2 && !side.lines2.empty() ? 1 : 0;
  }
  side.item = std::move(item);
  return side;
}

ResultComparison ResultComparer::CompareAll(std::optional<size_t> root) {
  ResultComparison result;
  const auto nodes = CatalogueNodes();
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].kind == NodeKind::kGroup || (root && !IsWithin(i, *root))) continue;
    ComparedItem item;
    item.present1 = one_.Contains(nodes[i].file);
    item.present2 = two_.Contains(nodes[i].file);
    // A node whose file neither result holds says nothing about a difference.
    if (!item.present1 && !item.present2) continue;
    ++result.nodes_compared;
    if (item.present1 && item.present2 && SameBytes(nodes[i].file)) continue;
    item.name = CatalogueNodePath(i);
    model_.catalogue().Select(i);
    ComparedItem compared = CompareShown(std::move(item), false).item;
    // A file held by only one result is reported even when it is empty, since differs() also
    // compares presence.
    if (compared.differs()) result.differing.push_back(std::move(compared));
  }
  if (root) return result;

  std::vector<std::string> others = one_.FilesOutsideCatalogue();
  std::set<std::string> seen;
  for (const std::string& name : others) seen.insert(platform_.text.ToLower(name));
  for (const std::string& name : two_.FilesOutsideCatalogue()) {
    // Names are matched without case: with "Report.txt" in result 1 and "report.txt" in result 2,
    // only the first is listed, and Contains finds it in both.
    if (seen.insert(platform_.text.ToLower(name)).second) others.push_back(name);
  }
  for (const std::string& name : others) {
    ComparedItem item;
    item.name = name;
    item.outside = true;
    item.present1 = one_.Contains(name);
    item.present2 = two_.Contains(name);
    ++result.files_compared;
    if (item.present1 && item.present2 && SameBytes(name)) continue;
    switch (ShapeOf(platform_.text.ToLower(name))) {
      case NodeKind::kConsole:
        model_.ShowConsoleOutput(name);
        break;
      case NodeKind::kTable:
        model_.ShowTable(name);
        break;
      default:
        model_.ShowDocument(name);
        break;
    }
    ComparedItem compared = CompareShown(std::move(item), false).item;
    if (compared.differs()) result.differing.push_back(std::move(compared));
  }
  return result;
}

// Unlike CompareAll it makes no byte check, so identical files still yield their lines for the
// page. The index is not checked, so node must be a valid catalogue index.
SideBySide ResultComparer::CompareNode(size_t node, bool with_lines) {
  ComparedItem item;
  item.name = CatalogueNodePath(node);
  const char* file = CatalogueNodes()[node].file;
  item.present1 = one_.Contains(file);
  item.present2 = two_.Contains(file);
  model_.catalogue().Select(node);
  return CompareShown(std::move(item), with_lines);
}

}  // namespace kv
