// The table comparison without scanning table 2 for every row of table 1.
//
// A row of table 2 can only pair with a row of table 1 whose name occurs in
// its own name. So every row of table 2 is listed under each distinct name
// of table 1 it contains (mostly just its own name; containment of other
// names is found by walking the sorted names of table 1 from every start
// position of the name of table 2). A row of table 1 then scans only the
// rows listed under its name, from the start position on, skipping rows
// already paired, and the remaining tests decide as in the plain scan.

#include <algorithm>
#include <array>
#include <cstdint>

#include "viewer/comparison.h"
#include "viewer/comparison_rules.h"

namespace kv {

namespace {

// Counts of removed rows before a position (a Fenwick tree), to turn an
// index of the original rows into the row number the table shows.
class RemovedCounter {
 public:
  explicit RemovedCounter(size_t n) : tree_(n + 1, 0) {}
  void Add(size_t index) {
    for (size_t i = index + 1; i < tree_.size(); i += i & (~i + 1)) ++tree_[i];
  }
  // Removed rows among indices [0, index).
  uint32_t Before(size_t index) const {
    uint32_t sum = 0;
    for (size_t i = index; i > 0; i -= i & (~i + 1)) sum += tree_[i];
    return sum;
  }

 private:
  std::vector<uint32_t> tree_;
};

// The distinct non-empty names of table 1, sorted byte-wise, with the
// ranges of names by their first byte, for finding every name of table 1
// that occurs in a given text.
class NameFinder {
 public:
  explicit NameFinder(std::vector<std::string_view> names) : names_(std::move(names)) {
    std::sort(names_.begin(), names_.end());
    ranges_.fill({0, 0});
    for (size_t k = 0; k < names_.size();) {
      auto first = static_cast<unsigned char>(names_[k][0]);
      size_t end = k;
      while (end < names_.size() && static_cast<unsigned char>(names_[end][0]) == first) ++end;
      ranges_[first] = {static_cast<uint32_t>(k), static_cast<uint32_t>(end)};
      k = end;
    }
  }

  const std::vector<std::string_view>& names() const { return names_; }

  // Calls found(k) for the index k of every name occurring in text (a name
  // occurring several times is reported several times).
  template <typename Found>
  void ForEachContained(std::string_view text, Found&& found) const {
    for (size_t i = 0; i < text.size(); ++i) {
      auto [lo, hi] = ranges_[static_cast<unsigned char>(text[i])];
      // All names in [lo, hi) start with text[i .. i + depth).
      for (size_t depth = 1; lo < hi; ++depth) {
        if (names_[lo].size() == depth) found(lo++);  // the prefix itself sorts first
        if (lo >= hi || i + depth >= text.size()) break;
        unsigned char c = static_cast<unsigned char>(text[i + depth]);
        auto at = [depth](std::string_view name) {
          return static_cast<unsigned char>(name[depth]);
        };
        lo = static_cast<uint32_t>(
            std::partition_point(names_.begin() + lo, names_.begin() + hi,
                                 [&](std::string_view n) { return at(n) < c; }) -
            names_.begin());
        hi = static_cast<uint32_t>(
            std::partition_point(names_.begin() + lo, names_.begin() + hi,
                                 [&](std::string_view n) { return at(n) <= c; }) -
            names_.begin());
      }
    }
  }

 private:
  std::vector<std::string_view> names_;
  std::array<std::pair<uint32_t, uint32_t>, 256> ranges_;
};

// The rows of table 2 listed under each name of table 1, ascending:
// rows[start[k] .. start[k + 1]) for name k of the finder.
struct Candidates {
  std::vector<uint32_t> start;
  std::vector<uint32_t> rows;
};

Candidates ListCandidates(const NameFinder& finder, const PreparedTable& table2) {
  // Rows of table 2 grouped by name, so each distinct name is searched once.
  std::vector<uint32_t> by_name(table2.size());
  for (size_t j = 0; j < by_name.size(); ++j) by_name[j] = static_cast<uint32_t>(j);
  std::sort(by_name.begin(), by_name.end(),
            [&table2](uint32_t a, uint32_t b) { return table2.Name(a) < table2.Name(b); });
  std::vector<uint32_t> name_of_row(table2.size());
  std::vector<uint32_t> found_start(1, 0);
  std::vector<uint32_t> found;
  std::vector<uint32_t> seen(finder.names().size(), UINT32_MAX);
  for (size_t g = 0; g < by_name.size();) {
    std::string_view name = table2.Name(by_name[g]);
    auto id = static_cast<uint32_t>(found_start.size() - 1);
    finder.ForEachContained(name, [&](uint32_t k) {
      if (seen[k] != id) {
        seen[k] = id;
        found.push_back(k);
      }
    });
    found_start.push_back(static_cast<uint32_t>(found.size()));
    for (; g < by_name.size() && table2.Name(by_name[g]) == name; ++g) name_of_row[by_name[g]] = id;
  }
  by_name = std::vector<uint32_t>();
  Candidates candidates;
  candidates.start.assign(finder.names().size() + 1, 0);
  for (uint32_t id : name_of_row) {
    for (uint32_t f = found_start[id]; f < found_start[id + 1]; ++f)
      ++candidates.start[found[f] + 1];
  }
  for (size_t k = 0; k < finder.names().size(); ++k) {
    candidates.start[k + 1] += candidates.start[k];
  }
  candidates.rows.resize(candidates.start.back());
  std::vector<uint32_t> fill(candidates.start.begin(), candidates.start.end() - 1);
  for (size_t j = 0; j < table2.size(); ++j) {
    uint32_t id = name_of_row[j];
    for (uint32_t f = found_start[id]; f < found_start[id + 1]; ++f) {
      candidates.rows[fill[found[f]]++] = static_cast<uint32_t>(j);
    }
  }
  return candidates;
}

// Skips rows of table 2 already paired within one candidate list; links
// are compressed as they are followed, so every removed entry is passed
// over about once.
class CandidateCursor {
 public:
  CandidateCursor(const Candidates& candidates, const std::vector<bool>& removed)
      : rows_(candidates.rows), removed_(removed), skip_(candidates.rows.size(), 0) {}

  // The first entry at or after p, below end, whose row is not removed; end
  // when none.
  uint32_t Next(uint32_t p, uint32_t end) {
    uint32_t r = p;
    while (r < end && removed_[rows_[r]]) r = skip_[r] > r ? skip_[r] : r + 1;
    for (uint32_t q = p; q < r;) {
      uint32_t n = skip_[q] > q ? skip_[q] : q + 1;
      skip_[q] = r;
      q = n;
    }
    return r;
  }

 private:
  const std::vector<uint32_t>& rows_;
  const std::vector<bool>& removed_;
  std::vector<uint32_t> skip_;
};

}  // namespace

void CompareTables(TableModel& table1, TableModel& table2, Text& text,
                   const ComparisonOptions& options) {
  PreparedTable rows1(table1, text);
  PreparedTable rows2(table2, text);
  if (rows1.size() == 0) return;

  std::vector<std::string_view> names;
  for (size_t i = 0; i < rows1.size(); ++i) {
    if (!rows1.Name(i).empty()) names.push_back(rows1.Name(i));
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  NameFinder finder(std::move(names));
  Candidates candidates = ListCandidates(finder, rows2);
  const std::vector<std::string_view>& sorted_names = finder.names();

  std::vector<bool> removed1(rows1.size(), false), removed2(rows2.size(), false);
  CandidateCursor cursor(candidates, removed2);
  RemovedCounter removed_before(rows2.size());
  // The last row of table 2 whose name passed the key test: where the scan
  // leaves the current cell of table 2.
  bool any_key_pass = false;
  uint32_t last_shown_row2 = 0;
  uint32_t from = 0;
  for (size_t i = 0; i < rows1.size(); ++i) {
    std::string_view name = rows1.Name(i);
    auto it = std::lower_bound(sorted_names.begin(), sorted_names.end(), name);
    bool paired = false;
    if (!name.empty() && it != sorted_names.end() && *it == name) {
      auto k = static_cast<uint32_t>(it - sorted_names.begin());
      PreparedRow row1 = rows1[i];
      uint32_t end = candidates.start[k + 1];
      auto first = std::lower_bound(candidates.rows.begin() + candidates.start[k],
                                    candidates.rows.begin() + end, from);
      uint32_t last_seen = UINT32_MAX;
      for (uint32_t p = cursor.Next(static_cast<uint32_t>(first - candidates.rows.begin()), end);
           p < end; p = cursor.Next(p + 1, end)) {
        uint32_t j = candidates.rows[p];
        last_seen = j;
        if (RowsPairAfterKey(row1, rows2[j], options)) {
          removed1[i] = removed2[j] = true;
          paired = true;
          from = j + 1;
          break;
        }
      }
      if (last_seen != UINT32_MAX) {
        any_key_pass = true;
        last_shown_row2 = 1 + last_seen - removed_before.Before(last_seen);
        if (paired) removed_before.Add(last_seen);
      }
    }
    if (!paired) from = 0;
  }

  auto kept1 = static_cast<uint32_t>(std::count(removed1.begin(), removed1.end(), false));
  if (kept1 != rows1.size()) table1.KeepDataRows(removed1);
  table1.SetCurrentCell(0, static_cast<int>(kept1));
  if (std::find(removed2.begin(), removed2.end(), true) != removed2.end()) {
    table2.KeepDataRows(removed2);
  }
  if (any_key_pass) table2.SetCurrentCell(0, static_cast<int>(last_shown_row2));
}

}  // namespace kv
