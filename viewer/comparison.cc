#include "viewer/comparison.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <unordered_map>

#include "settings/settings.h"
#include "viewer/slot_pane.h"

namespace kv {

namespace {

// Positions in a flat array of groups, some removed; finds the first
// position at or after p that is not removed, in near-constant time
// (path-compressed skip links).
class SkipList {
 public:
  explicit SkipList(size_t n) : next_(n + 1) {
    for (size_t i = 0; i <= n; ++i) next_[i] = static_cast<uint32_t>(i);
  }
  uint32_t Find(uint32_t p) {
    uint32_t r = p;
    while (next_[r] != r) r = next_[r];
    while (next_[p] != r) {
      uint32_t n = next_[p];
      next_[p] = r;
      p = n;
    }
    return r;
  }
  void Remove(uint32_t p) { next_[p] = p + 1; }

 private:
  std::vector<uint32_t> next_;
};

// The plain text of every line of a pane, without copying single-run
// paragraphs; the texts of others are kept in storage.
std::vector<std::string_view> LineViews(const TextPane& pane, std::deque<std::string>& storage) {
  std::vector<std::string_view> lines;
  lines.reserve(pane.LineCount());
  for (const Paragraph& paragraph : pane.paragraphs()) {
    if (paragraph.runs.empty()) {
      lines.emplace_back();
    } else if (paragraph.runs.size() == 1) {
      lines.emplace_back(paragraph.runs[0].text);
    } else {
      lines.emplace_back(storage.emplace_back(paragraph.Text()));
    }
  }
  return lines;
}

}  // namespace

ComparisonOptions ComparisonOptions::FromSettings(const Settings& settings) {
  ComparisonOptions options;
  options.ignore_date = settings.Get(Option::kDate);
  if (settings.Get(Option::kMd5_1)) {
    options.mode = DigestMode::kAll;
  } else if (settings.Get(Option::kMd5_2)) {
    options.mode = DigestMode::kDigestOnly;
  } else if (settings.Get(Option::kMd5_3)) {
    options.mode = DigestMode::kNoDigest;
  } else {
    options.mode = DigestMode::kDigestOnly;
  }
  return options;
}

LinePairing PairLines(const std::vector<std::string>& lines1,
                      const std::vector<std::string>& lines2) {
  return PairLines(std::vector<std::string_view>(lines1.begin(), lines1.end()),
                   std::vector<std::string_view>(lines2.begin(), lines2.end()));
}

LinePairing PairLines(const std::vector<std::string_view>& lines1,
                      const std::vector<std::string_view>& lines2) {
  LinePairing result;
  result.paired1.assign(lines1.size(), false);
  result.paired2.assign(lines2.size(), false);
  // Group the lines of side 2 by text: group g holds the indices of its
  // occurrences, ascending, at flat[start[g] .. start[g + 1]).
  std::unordered_map<std::string_view, uint32_t> group_of;
  group_of.reserve(lines2.size());
  std::vector<uint32_t> line_group(lines2.size());
  for (size_t j = 0; j < lines2.size(); ++j) {
    auto [it, added] = group_of.try_emplace(lines2[j], static_cast<uint32_t>(group_of.size()));
    line_group[j] = it->second;
  }
  std::vector<uint32_t> start(group_of.size() + 1, 0);
  for (uint32_t g : line_group) ++start[g + 1];
  for (size_t g = 0; g < group_of.size(); ++g) start[g + 1] += start[g];
  std::vector<uint32_t> flat(lines2.size());
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (size_t j = 0; j < lines2.size(); ++j)
      flat[fill[line_group[j]]++] = static_cast<uint32_t>(j);
  }
  SkipList live(flat.size());
  // from: the scan of side 2 starts at the first line after the last
  // partner, or at the top after a line without one.
  uint32_t from = 0;
  for (size_t i = 0; i < lines1.size(); ++i) {
    auto it = group_of.find(lines1[i]);
    if (it == group_of.end()) {
      from = 0;
      continue;
    }
    uint32_t g = it->second;
    auto begin = flat.begin() + start[g], end = flat.begin() + start[g + 1];
    auto at = static_cast<uint32_t>(std::lower_bound(begin, end, from) - flat.begin());
    uint32_t pos = live.Find(at);
    if (pos >= start[g + 1]) {
      from = 0;
      continue;
    }
    uint32_t j = flat[pos];
    live.Remove(pos);
    result.paired1[i] = true;
    result.paired2[j] = true;
    from = j + 1;
  }
  return result;
}

void CompareTexts(TextPane& pane1, TextPane& pane2) {
  // Lines are paragraphs whatever the wrapping; wrapping is switched off
  // while lines are removed and then set on both panes as pane 1 had it.
  bool wrap = pane1.word_wrap();
  if (wrap) {
    pane1.SetWordWrap(false);
    pane2.SetWordWrap(false);
  }
  std::deque<std::string> joined;  // texts of paragraphs of several runs
  LinePairing pairing = PairLines(LineViews(pane1, joined), LineViews(pane2, joined));
  auto keep = [](const TextPane& pane, const std::vector<bool>& paired) {
    std::vector<Paragraph> kept;
    const std::vector<Paragraph>& all = pane.paragraphs();
    for (size_t i = 0; i < all.size(); ++i) {
      if (!paired[i]) kept.push_back(all[i]);
    }
    return kept;
  };
  // Removing line by line would move the rest of a long document each time.
  if (std::find(pairing.paired1.begin(), pairing.paired1.end(), true) != pairing.paired1.end()) {
    pane1.SetParagraphs(keep(pane1, pairing.paired1));
    pane2.SetParagraphs(keep(pane2, pairing.paired2));
  }
  pane1.SetWordWrap(wrap);
  pane2.SetWordWrap(wrap);
}

void CompareSlots(SlotPane& slot1, SlotPane& slot2, Text& text, const ComparisonOptions& options) {
  if (slot1.text_visible() && slot2.text_visible()) {
    CompareTexts(slot1.text_pane(), slot2.text_pane());
  }
  if (slot1.table_visible() && slot2.table_visible()) {
    CompareTables(slot1.table(), slot2.table(), text, options);
  }
}

}  // namespace kv
