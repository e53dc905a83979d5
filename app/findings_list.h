// The main window's findings pane: "Проверить" runs the known-problem rules
// over the result in slot 1 and, while slot 2 is shown, the one in slot 2,
// and lists what they find, most serious first: each row with its
// severity's picture, its title and its evidence (and its slot when two
// results were checked). A double click on a row names the catalogue node
// where the evidence is, for the window to select and show. Toolkit-free:
// the window renders the rows and forwards the clicks.

#ifndef KVINTA_APP_FINDINGS_LIST_H_
#define KVINTA_APP_FINDINGS_LIST_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "known_problems/rule_runner.h"
#include "known_problems/rule_set.h"
#include "platform/platform.h"
#include "viewer/catalogue_view.h"

namespace kv {

// The tool button's and the menu item's text.
inline constexpr char kCheckCommandText[] = "Проверить";

class FindingsList {
 public:
  struct Row {
    int slot = 1;
    Severity severity = Severity::kInfo;
    std::string title;
    std::string evidence;
    std::string node;  // path of captions, as `show` takes it
    std::string advice;
    std::string rule;  // the rule's id
  };

  // rules: those the check runs (the program's own by default).
  explicit FindingsList(RuleSet rules = BuiltInRules());

  // Checks the result opened into slot1_folder and, when slot2_folder is
  // not empty, the one in it (Windows paths). The pane is shown either way:
  // with the findings, or with why the check could not run.
  void Check(Platform& platform, const std::string& slot1_folder, const std::string& slot2_folder);
  // The results in the slots changed (opened, cleared, collected again):
  // the findings no longer describe them, so the pane empties and hides.
  void Clear();
  // "Скрыть": hides the pane and keeps its rows.
  void Hide() { shown_ = false; }

  bool shown() const { return shown_; }
  // Bumped by every Check and Clear, so that a window renders only a change.
  int generation() const { return generation_; }

  const std::vector<Row>& rows() const { return rows_; }
  // The list's column titles and a row's cells in their order: the slot
  // first when two results were checked, then title, evidence, node.
  std::vector<std::string> Columns() const;
  std::vector<std::string> Cells(size_t row) const;
  // The line above the list: the counts per severity of each slot checked,
  // or the reason the check could not run; rules refused are counted.
  const std::string& summary() const { return summary_; }
  // The rules that could not be used, one line each (file, rule, reason).
  const std::vector<std::string>& refusals() const { return refusals_; }

  // The catalogue node the double click on row shows: the node its
  // finding names. nullopt for a row out of range or a node the catalogue
  // does not have.
  std::optional<size_t> NodeOf(size_t row) const;
  // The double click on row: selects that node in catalogue with its
  // ancestors expanded and the tree focused, which shows it in the slots.
  // False (nothing changed) when the row names no node of the catalogue.
  bool ShowRow(size_t row, CatalogueView& catalogue) const;
  // The slot whose result a row's finding is in (1 or 2).
  int SlotOf(size_t row) const { return row < rows_.size() ? rows_[row].slot : 1; }

 private:
  RuleSet rules_;
  std::vector<Row> rows_;
  std::vector<std::string> refusals_;
  std::string summary_;
  bool two_slots_ = false;
  bool shown_ = false;
  int generation_ = 0;
};

}  // namespace kv

#endif  // KVINTA_APP_FINDINGS_LIST_H_
