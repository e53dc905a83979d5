/*
 * Runs the rules over one or two result folders, turns the report into rows and a summary, and
 * leads from a row back to its catalogue node. When Check or Clear replaces the rows it raises
 * generation_, and row numbers held from before no longer apply. Columns and Cells both follow
 * two_slots_, which keeps titles and cells aligned.
 */
#include "app/findings_list.h"

#include "known_problems/result_check.h"
#include "viewer/catalogue.h"
#include "viewer/node_lookup.h"

namespace kv {

FindingsList::FindingsList(RuleSet rules) : rules_(std::move(rules)) {}

void FindingsList::Check(Platform& platform, const std::string& slot1_folder,
                         const std::string& slot2_folder) {
  rows_.clear();
  refusals_.clear();
  shown_ = true;
  // Raised before the check can fail, so the reason for a failure is rendered too.
  ++generation_;
  two_slots_ = !slot2_folder.empty();
  std::vector<std::string> folders = {slot1_folder};
  if (two_slots_) folders.push_back(slot2_folder);
  CheckReport report;
  if (Status checked = CheckResultFolders(platform, folders, rules_, &report); !checked.ok()) {
    two_slots_ = false;
    summary_ = "Проверка не выполнена: " + checked.message();
    return;
  }
  for (const Finding& f : report.findings) {
    // f.rule is an index into rules_.rules, and f.result_id the slot number, counted from 1 in the
    // order of folders.
    const Rule& rule = rules_.rules[f.rule];
    rows_.push_back({static_cast<int>(f.result_id), rule.severity, rule.title, f.evidence, f.node,
                     f.advice, rule.id});
  }
  for (const RuleRefusal& r : report.refusals)
    refusals_.push_back(r.file + (r.id.empty() ? "" : ": " + r.id) + ": " + r.reason);
  summary_.clear();
  // Two slots give "(1) Найдено: ...; (2) Найдено: ...", a single one no number.
  for (size_t slot = 1; slot <= folders.size(); ++slot) {
    std::vector<Finding> of_slot;
    for (const Finding& f : report.findings) {
      if (f.result_id == static_cast<int64_t>(slot)) of_slot.push_back(f);
    }
    summary_ += (slot == 1 ? "" : "; ") +
                (two_slots_ ? "(" + std::to_string(slot) + ") " : std::string()) +
                "Найдено: " + CountsText(rules_, of_slot);
  }
  summary_ += ".";
  if (!refusals_.empty())
    summary_ += " Правил не принято: " + std::to_string(refusals_.size()) + ".";
}

void FindingsList::Clear() {
  // Rows kept by Hide still have to go, so a hidden pane alone is no reason to return.
  if (!shown_ && rows_.empty()) return;
  rows_.clear();
  refusals_.clear();
  summary_.clear();
  two_slots_ = false;
  shown_ = false;
  ++generation_;
}

std::vector<std::string> FindingsList::Columns() const {
  std::vector<std::string> columns;
  if (two_slots_) columns.push_back("Слот");
  for (const char* title : {"Находка", "Свидетельство", "Узел"}) columns.push_back(title);
  return columns;
}

std::vector<std::string> FindingsList::Cells(size_t row) const {
  if (row >= rows_.size()) return {};
  const Row& r = rows_[row];
  std::vector<std::string> cells;
  if (two_slots_) cells.push_back(std::to_string(r.slot));
  for (const std::string* cell : {&r.title, &r.evidence, &r.node}) cells.push_back(*cell);
  return cells;
}

std::optional<size_t> FindingsList::NodeOf(size_t row) const {
  if (row >= rows_.size() || rows_[row].node.empty()) return std::nullopt;
  const NodeLookup found = LookUpCatalogueNode(rows_[row].node);
  // A path matching several nodes is treated like one matching none.
  if (found.matches.size() != 1) return std::nullopt;
  return found.matches[0];
}

bool FindingsList::ShowRow(size_t row, CatalogueView& catalogue) const {
  const std::optional<size_t> node = NodeOf(row);
  if (!node) return false;
  // Starts at the parent, so the node's own expansion is left alone.
  for (auto parent = CatalogueParent(*node); parent; parent = CatalogueParent(*parent))
    catalogue.SetExpanded(*parent, true);
  catalogue.SetFocused(true);
  catalogue.Select(*node);
  return true;
}

}  // namespace kv
