// The comparison of two results as a self-contained web page (no outside
// style sheets, scripts or images): the whole report, each differing node
// or file in a collapsible section with its remaining lines beside each
// other, or one node with both sides in full and the remaining lines marked.
// A short script in the page counts what the page shows into the element
// with id "kv-counts" (attributes data-items, data-rest1, data-rest2).

#ifndef KVINTA_CLI_COMPARISON_PAGE_H_
#define KVINTA_CLI_COMPARISON_PAGE_H_

#include <string>

#include "results/result_comparison.h"

namespace kv::cli {

struct ComparisonHeading {
  std::string file1;  // the results as named on the command line
  std::string file2;
  std::string settings;  // the table comparison settings, in words
};

// The whole report; an empty one says "Различий нет.".
std::string ReportPage(const ComparisonHeading& heading, const ResultComparison& comparison);

// One node: both panes in full, the lines without a partner marked.
std::string NodePage(const ComparisonHeading& heading, const SideBySide& side);

// "нет файла" for a missing side, else the count of remaining lines.
std::string RemainingText(bool present, size_t remaining);

}  // namespace kv::cli

#endif  // KVINTA_CLI_COMPARISON_PAGE_H_
