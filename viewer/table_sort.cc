#include "viewer/table_sort.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace kv {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Joins texts with "\n" for one batched port call, and splits the answer.
std::string JoinLines(const std::vector<std::string_view>& cells) {
  size_t total = cells.size();
  for (std::string_view cell : cells) total += cell.size();
  std::string joined;
  joined.reserve(total);
  for (std::string_view cell : cells) {
    joined.append(cell);
    joined.push_back('\n');
  }
  return joined;
}

std::vector<std::string> SplitLines(std::string_view joined, size_t expected) {
  std::vector<std::string> parts;
  parts.reserve(expected);
  size_t start = 0;
  while (parts.size() < expected && start <= joined.size()) {
    size_t end = joined.find('\n', start);
    if (end == std::string_view::npos) end = joined.size();
    parts.emplace_back(joined.substr(start, end - start));
    start = end + 1;
  }
  parts.resize(expected);
  return parts;
}

}  // namespace

std::optional<int32_t> ParseCellInteger(std::string_view cell) {
  size_t i = 0;
  while (i < cell.size() && cell[i] == ' ') ++i;
  bool negative = false;
  if (i < cell.size() && (cell[i] == '+' || cell[i] == '-')) {
    negative = cell[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < cell.size() && cell[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < cell.size() && cell[i] == '0' && (cell[i + 1] == 'x' || cell[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == cell.size()) return std::nullopt;
  // The magnitude is capped just above the 32-bit range so long digit runs
  // cannot overflow.
  constexpr int64_t kCap = int64_t{1} << 32;
  int64_t value = 0;
  for (; i < cell.size(); ++i) {
    int digit =
        base == 16 ? HexDigit(cell[i]) : (cell[i] >= '0' && cell[i] <= '9' ? cell[i] - '0' : -1);
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    if (value > kCap) value = kCap;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(value);
}

std::vector<HeaderSortKey> HeaderSortKeys(const std::vector<std::string_view>& cells, Text& text,
                                          CodePages& codepages) {
  std::string lowered = text.ToLower(JoinLines(cells));
  std::string ansi = codepages.FromUtf8(lowered, codepages.AnsiCodePage());
  std::vector<std::string> texts = SplitLines(ansi, cells.size());
  std::vector<HeaderSortKey> keys(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    keys[i].number = ParseCellInteger(cells[i]);
    keys[i].ansi_lower = std::move(texts[i]);
  }
  return keys;
}

bool HeaderOutOfOrder(const HeaderSortKey& upper, const HeaderSortKey& lower) {
  if (upper.number && lower.number) return *lower.number < *upper.number;
  // std::string compares bytes as unsigned char, the ANSI codes' order.
  return upper.ansi_lower > lower.ansi_lower;
}

namespace {

// Bottom-up merge sort of the indices 0..n-1 by less, stable.
template <typename Less>
std::vector<uint32_t> MergeOrder(size_t n, const Less& less) {
  std::vector<uint32_t> order(n), buffer(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  // Bottom-up merge sort: bounded loops only, so an inconsistent less can
  // give an odd order but never an endless loop or a stray read.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        // Take from the right run only when strictly smaller: stability.
        if (less(order[j], order[i])) {
          buffer[k++] = order[j++];
        } else {
          buffer[k++] = order[i++];
        }
      }
      while (i < mid) buffer[k++] = order[i++];
      while (j < hi) buffer[k++] = order[j++];
    }
    order.swap(buffer);
  }
  return order;
}

}  // namespace

std::vector<uint32_t> StableOrder(size_t n, const std::function<bool(uint32_t, uint32_t)>& less) {
  return MergeOrder(n, less);
}

bool HeaderKeysSortConsistently(const std::vector<HeaderSortKey>& keys) {
  // Numbers compare as numbers, every other pair as texts. Each kind alone
  // is a total preorder, so the only way to break the order is a text cell
  // t and two numbers x, y on which the two comparisons disagree. With the
  // numbers in text order, t splits them into those below t (L), equal to
  // it (E) and above it (G); the relation is a strict weak order exactly
  // when, for every t, every number of L is smaller than every number of
  // E and G, every number of L and E is smaller than every number of G, and
  // the numbers of E are all equal.
  struct Number {
    std::string_view text;
    int32_t value;
  };
  std::vector<Number> numbers;
  std::vector<std::string_view> texts;
  for (const HeaderSortKey& k : keys) {
    if (k.number) {
      numbers.push_back({k.ansi_lower, *k.number});
    } else {
      texts.push_back(k.ansi_lower);
    }
  }
  if (numbers.size() <= 1 || texts.empty()) return true;
  std::sort(numbers.begin(), numbers.end(),
            [](const Number& a, const Number& b) { return a.text < b.text; });
  const size_t m = numbers.size();
  // prefix_max[i]: the largest value of numbers[0, i); suffix_min[i]: the
  // smallest of numbers[i, m).
  std::vector<int64_t> prefix_max(m + 1), suffix_min(m + 1);
  prefix_max[0] = std::numeric_limits<int64_t>::min();
  for (size_t i = 0; i < m; ++i)
    prefix_max[i + 1] = std::max<int64_t>(prefix_max[i], numbers[i].value);
  suffix_min[m] = std::numeric_limits<int64_t>::max();
  for (size_t i = m; i-- > 0;)
    suffix_min[i] = std::min<int64_t>(suffix_min[i + 1], numbers[i].value);
  for (std::string_view t : texts) {
    const size_t below = static_cast<size_t>(
        std::lower_bound(numbers.begin(), numbers.end(), t,
                         [](const Number& n, std::string_view v) { return n.text < v; }) -
        numbers.begin());
    const size_t not_above = static_cast<size_t>(
        std::upper_bound(numbers.begin(), numbers.end(), t,
                         [](std::string_view v, const Number& n) { return v < n.text; }) -
        numbers.begin());
    if (prefix_max[below] >= suffix_min[below]) return false;
    if (prefix_max[not_above] >= suffix_min[not_above]) return false;
    for (size_t i = below + 1; i < not_above; ++i) {
      if (numbers[i].value != numbers[below].value) return false;
    }
  }
  return true;
}

std::vector<uint32_t> HeaderBubblePasses(const std::vector<HeaderSortKey>& keys) {
  const size_t n = keys.size();
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  for (size_t pass = 0; pass < n; ++pass) {
    bool swapped = false;
    for (size_t r = 0; r + 1 < n; ++r) {
      if (HeaderOutOfOrder(keys[order[r]], keys[order[r + 1]])) {
        std::swap(order[r], order[r + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
  return order;
}

std::vector<uint32_t> HeaderClickOrder(const std::vector<std::string_view>& cells, Text& text,
                                       CodePages& codepages) {
  std::vector<HeaderSortKey> keys = HeaderSortKeys(cells, text, codepages);
  if (!HeaderKeysSortConsistently(keys)) return HeaderBubblePasses(keys);
  return StableOrder(
      cells.size(), [&keys](uint32_t a, uint32_t b) { return HeaderOutOfOrder(keys[b], keys[a]); });
}

namespace {

// The first eight bytes of a key as a number that orders as the bytes do
// (missing bytes as zeros: a tie still needs the whole keys).
uint64_t KeyPrefix(std::string_view key) {
  uint64_t value = 0;
  for (size_t k = 0; k < 8; ++k) {
    value = (value << 8) | (k < key.size() ? static_cast<unsigned char>(key[k]) : 0u);
  }
  return value;
}

// Looks strings up by string_view without making a string.
struct ViewHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The order by heads and rests: rank[i] orders text i's head key, rest(i)
// is the rest of its key.
template <typename Rest>
std::vector<uint32_t> OrderByHeads(const std::vector<uint32_t>& rank, const Rest& rest) {
  struct Entry {
    uint32_t rank;
    uint32_t index;
    uint64_t prefix;
  };
  const size_t n = rank.size();
  std::vector<Entry> entries(n);
  for (size_t i = 0; i < n; ++i) {
    entries[i] = {rank[i], static_cast<uint32_t>(i), KeyPrefix(rest(static_cast<uint32_t>(i)))};
  }
  std::stable_sort(entries.begin(), entries.end(), [&rest](const Entry& a, const Entry& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return rest(a.index) < rest(b.index);
  });
  std::vector<uint32_t> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = entries[i].index;
  return order;
}

}  // namespace

std::vector<uint32_t> CollatedOrder(size_t n, const CollatedText& write, Text& text) {
  // Keys side by side in one buffer: key i is keys[begin[i], begin[i + 1]).
  // Only texts without a key are kept: texts[text_begin[i], text_end[i]).
  std::string keys, texts, line;
  std::vector<size_t> begin(n + 1, 0);
  std::vector<bool> keyed(n);
  std::vector<size_t> text_begin(n, 0), text_end(n, 0);
  // The heads: each distinct one keyed once; head_of[i] is text i's.
  std::unordered_map<std::string, uint32_t, ViewHash, std::equal_to<>> head_ids;
  std::vector<std::string> head_keys;
  std::vector<uint32_t> head_of(n, 0);
  bool by_heads = true;
  // Gives up the heads: the keys of texts [0, count), all stripped of their
  // heads' keys, get them back; what follows stays as it is.
  auto give_up_heads = [&](size_t count) {
    by_heads = false;
    std::string whole;
    whole.reserve(keys.size() + count * (head_keys.empty() ? 0 : head_keys[0].size()));
    std::vector<size_t> whole_begin(n + 1, 0);
    for (size_t i = 0; i < count; ++i) {
      whole += head_keys[head_of[i]];
      whole.append(keys, begin[i], begin[i + 1] - begin[i]);
      whole_begin[i + 1] = whole.size();
    }
    whole.append(keys, begin[count], std::string::npos);
    keys.swap(whole);
    begin.swap(whole_begin);
  };
  for (size_t i = 0; i < n; ++i) {
    line.clear();
    const size_t head_length = write(i, &line);
    const size_t head = std::min(head_length, line.size());
    const size_t at = keys.size();
    keyed[i] = text.AppendCollationKey(line, true, &keys);
    bool stripped = false;
    if (!keyed[i]) {
      text_begin[i] = texts.size();
      texts += line;
      text_end[i] = texts.size();
    } else if (by_heads) {
      const std::string_view head_text = std::string_view(line).substr(0, head);
      auto it = head_ids.find(head_text);
      // Heads that hardly repeat save nothing: past a thousand, at most one
      // new head in four texts.
      if (it == head_ids.end() && head_keys.size() <= 1024 + i / 4) {
        std::string head_key;
        if (text.AppendCollationKey(head_text, true, &head_key)) {
          it = head_ids.emplace(head_text, static_cast<uint32_t>(head_keys.size())).first;
          head_keys.push_back(std::move(head_key));
        }
      }
      // The text's key must begin with its head's key; the rest is kept.
      if (it != head_ids.end() &&
          std::string_view(keys).substr(at).starts_with(head_keys[it->second])) {
        head_of[i] = it->second;
        keys.erase(at, head_keys[it->second].size());
        stripped = true;
      }
    }
    if (by_heads && !stripped) give_up_heads(i);
    begin[i + 1] = keys.size();
    // Room for all keys at the size of the first ones, to grow them once.
    if (i + 1 == 256 && n > 256) keys.reserve(keys.size() / 256 * n + keys.size() / 8 * n / 256);
  }
  auto key = [&](uint32_t i) {
    return std::string_view(keys).substr(begin[i], begin[i + 1] - begin[i]);
  };
  if (by_heads) {
    // The heads' keys ranked; no key may begin another (then the first
    // difference of two texts with different heads lies within the heads).
    std::vector<uint32_t> heads(head_keys.size());
    for (size_t h = 0; h < heads.size(); ++h) heads[h] = static_cast<uint32_t>(h);
    std::sort(heads.begin(), heads.end(),
              [&](uint32_t a, uint32_t b) { return head_keys[a] < head_keys[b]; });
    std::vector<uint32_t> head_rank(heads.size(), 0);
    uint32_t rank = 0;
    bool prefix_free = true;
    for (size_t k = 1; k < heads.size() && prefix_free; ++k) {
      const std::string& before = head_keys[heads[k - 1]];
      const std::string& here = head_keys[heads[k]];
      if (before != here) {
        ++rank;
        prefix_free = !here.starts_with(before);
      }
      head_rank[heads[k]] = rank;
    }
    if (prefix_free) {
      std::vector<uint32_t> rank_of(n);
      for (size_t i = 0; i < n; ++i) rank_of[i] = head_rank[head_of[i]];
      return OrderByHeads(rank_of, key);
    }
    // The heads do not decide: the whole keys are compared.
    give_up_heads(n);
  }
  // The text of a keyed row is written again when it meets one without.
  std::string scratch_a, scratch_b;
  auto text_of = [&](uint32_t i, std::string* scratch) {
    if (!keyed[i]) {
      return std::string_view(texts).substr(text_begin[i], text_end[i] - text_begin[i]);
    }
    scratch->clear();
    write(i, scratch);
    return std::string_view(*scratch);
  };
  return MergeOrder(n, [&](uint32_t a, uint32_t b) {
    // std::string_view compares bytes as unsigned char, a prefix first.
    if (keyed[a] && keyed[b]) return key(a) < key(b);
    return text.Collate(text_of(a, &scratch_a), text_of(b, &scratch_b), true) < 0;
  });
}

}  // namespace kv
