/*
 * Folds typed text and the catalogue's captions the same way and compares them, to find nodes by
 * caption or path. LookUpCatalogueNode splits the text at its bars, then climbs from each node
 * towards the top, taking the last caption first. When no node matches, ClosestNodes ranks the
 * captions against the last typed one. Both steps use the list from FoldedCaptions, whose
 * positions are the catalogue's node indexes.
 */
#include "viewer/node_lookup.h"

#include <algorithm>
#include <optional>

#include "platform/utf.h"
#include "viewer/catalogue.h"

namespace kv {
namespace {

// Lower-case Cyrillic letters and the Latin letter each looks like (in
// either case: В looks like B, so в folds to b as well).
struct LookAlike {
  char32_t cyrillic;
  char latin;
};
constexpr LookAlike kLookAlikes[] = {
    {U'а', 'a'}, {U'в', 'b'}, {U'е', 'e'}, {U'ё', 'e'}, {U'к', 'k'}, {U'м', 'm'}, {U'н', 'h'},
    {U'о', 'o'}, {U'р', 'p'}, {U'с', 'c'}, {U'т', 't'}, {U'у', 'y'}, {U'х', 'x'},
};

std::u32string CodePoints(std::string_view text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) out += DecodeUtf8(text, &i);
  return out;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u00A0'; }

char32_t FoldLetter(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // Capital А to Я lie 0x20 below their small letters, but Ё lies outside that range and needs its
  // own line. Lowering comes first because the table holds small letters only: В becomes в, then
  // b.
  if (c >= U'А' && c <= U'Я') c += 0x20;
  if (c == U'Ё') c = U'ё';
  for (const LookAlike& pair : kLookAlikes) {
    if (c == pair.cyrillic) return static_cast<char32_t>(pair.latin);
  }
  return c;
}

std::u32string Fold32(std::string_view text) {
  std::u32string out;
  bool blank = false;
  for (char32_t c : CodePoints(text)) {
    if (IsBlank(c)) {
      // A blank is only noted here and written before the next letter, so leading and trailing
      // ones vanish: " Х  Y " folds to "x y".
      blank = !out.empty();
      continue;
    }
    if (blank) out += U' ';
    blank = false;
    out += FoldLetter(c);
  }
  return out;
}

// Splits typed at each "|" into folded captions.
std::vector<std::u32string> TypedCaptions(std::string_view typed) {
  std::vector<std::u32string> parts;
  size_t start = 0;
  while (true) {
    const size_t bar = typed.find('|', start);
    // Empty text, or text ending in a bar, still yields an empty last part, so the result has at
    // least one element.
    parts.push_back(
        Fold32(typed.substr(start, bar == std::string_view::npos ? typed.npos : bar - start)));
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  return parts;
}

const std::vector<std::u32string>& FoldedCaptions() {
  static const auto* folded = [] {
    auto* built = new std::vector<std::u32string>;
    for (const CatalogueNode& node : CatalogueNodes()) built->push_back(Fold32(node.caption));
    return built;
  }();
  return *folded;
}

// Edits (insert, delete, replace) that turn a into b.
size_t EditDistance(const std::u32string& a, const std::u32string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // Until overwritten, row[j] holds the distance for one letter less of a; it is kept as the
      // diagonal of the next column. Turning "cat" into "cart" gives 1.
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::vector<size_t> ClosestNodes(const std::u32string& typed) {
  const auto& folded = FoldedCaptions();
  struct Candidate {
    bool contains;  // the caption holds what was typed
    size_t distance;
    size_t index;
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < folded.size(); ++i) {
    const bool contains = !typed.empty() && folded[i].find(typed) != std::u32string::npos;
    candidates.push_back({contains, EditDistance(typed, folded[i]), i});
  }
  // Captions containing the typed text come first whatever their distance, and ties keep catalogue
  // order. The distance check below can stop at the first caption too far off, since none nearer
  // follows.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& x, const Candidate& y) {
                     if (x.contains != y.contains) return x.contains;
                     return x.distance < y.distance;
                   });
  std::vector<size_t> closest;
  std::vector<std::u32string> seen;
  for (const Candidate& c : candidates) {
    if (closest.size() == 5) break;
    // Far-off captions help nobody: keep those sharing at least half.
    if (!c.contains && c.distance > std::max<size_t>(3, typed.size() / 2)) break;
    closest.push_back(c.index);
  }
  return closest;
}

}  // namespace

std::string CatalogueNodePath(size_t index) {
  std::string path = CatalogueNodes()[index].caption;
  for (auto parent = CatalogueParent(index); parent; parent = CatalogueParent(*parent)) {
    path = std::string(CatalogueNodes()[*parent].caption) + std::string(kNodePathSeparator) + path;
  }
  return path;
}

std::string FoldCaption(std::string_view text) {
  std::string out;
  for (char32_t c : Fold32(text)) AppendUtf8(c, &out);
  return out;
}

NodeLookup LookUpCatalogueNode(std::string_view typed) {
  NodeLookup result;
  const std::vector<std::u32string> parts = TypedCaptions(typed);
  const auto& folded = FoldedCaptions();
  // An empty caption matches nothing, so "A |" goes straight to the closest captions.
  const bool any_empty =
      std::any_of(parts.begin(), parts.end(), [](const std::u32string& p) { return p.empty(); });
  if (!any_empty) {
    for (size_t i = 0; i < folded.size(); ++i) {
      std::optional<size_t> node = i;
      bool match = true;
      for (auto part = parts.rbegin(); part != parts.rend() && match; ++part) {
        // node is empty once the climb has passed a top node, so a path with more captions than
        // the node has levels fails here.
        match = node.has_value() && folded[*node] == *part;
        if (match) node = CatalogueParent(*node);
      }
      if (match) result.matches.push_back(i);
    }
  }
  if (result.matches.empty()) result.closest = ClosestNodes(parts.back());
  return result;
}

}  // namespace kv
