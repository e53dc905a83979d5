// Comparing two opened results node by node, as "Построчное сравнение" does
// for one node at a time: what remains of each node's panes after the
// comparison is what differs. Files no catalogue node shows are compared as
// the viewer would show them (console outputs, inventories, documents).

#ifndef KVINTA_RESULTS_RESULT_COMPARISON_H_
#define KVINTA_RESULTS_RESULT_COMPARISON_H_

#include <optional>
#include <string>
#include <vector>

#include "results/result_contents.h"
#include "viewer/comparison.h"
#include "viewer/viewer_model.h"

namespace kv {

// What remains of one node or file after the comparison.
struct ComparedItem {
  std::string name;       // the node's path, or the file's name
  bool outside = false;   // a file no catalogue node shows
  bool table = false;     // shown as a table (rows of tab-separated cells)
  bool present1 = false;  // result 1 holds the file
  bool present2 = false;
  std::vector<std::string> rest1;  // lines (table rows) of result 1 without a partner
  std::vector<std::string> rest2;

  bool differs() const { return present1 != present2 || !rest1.empty() || !rest2.empty(); }
};

struct ResultComparison {
  std::vector<ComparedItem> differing;  // catalogue nodes in tree order, then the other files
  size_t nodes_compared = 0;            // nodes whose file either result holds
  size_t files_compared = 0;            // files outside the catalogue
};

// One node shown side by side: every line of both panes, the remaining ones
// marked. A table's header row comes first and is never marked.
struct SideBySide {
  ComparedItem item;
  std::vector<std::string> lines1;
  std::vector<std::string> lines2;
  std::vector<bool> rest1;  // per line of lines1: without a partner
  std::vector<bool> rest2;
  size_t header1 = 0;  // leading lines that are a table's header
  size_t header2 = 0;
};

class ResultComparer {
 public:
  // model's slots show result 1 and result 2, whose contents are one and
  // two.
  ResultComparer(ViewerModel& model, Platform& platform, const ComparisonOptions& options,
                 const ResultContents& one, const ResultContents& two)
      : model_(model), platform_(platform), options_(options), one_(one), two_(two) {}

  // Every node with a file in either result, below root when given (root
  // itself included); without root also every file outside the catalogue.
  ResultComparison CompareAll(std::optional<size_t> root);

  // One catalogue node, side by side; with_lines also keeps every line
  // each side showed before the comparison (for a page of both sides).
  SideBySide CompareNode(size_t node, bool with_lines = true);

 private:
  // Compares what both slots show now.
  SideBySide CompareShown(ComparedItem item, bool full);
  // Whether both results hold byte-identical copies of file, which the
  // comparison would empty completely.
  bool SameBytes(const std::string& file);

  ViewerModel& model_;
  Platform& platform_;
  const ComparisonOptions& options_;
  const ResultContents& one_;
  const ResultContents& two_;
};

}  // namespace kv

#endif  // KVINTA_RESULTS_RESULT_COMPARISON_H_
