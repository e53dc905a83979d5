// Orderings of table rows: the header-click order of one column and the
// first-column order, computed as a permutation of row indices.
//
// The header click is defined as passes of a bubble sort. Where its
// comparison is a strict weak order over the column's cells (numbers only,
// texts only, or a mix whose numbers sit among the texts in numeric order)
// those passes give exactly the stable sorted order, so a stable merge sort
// computes it in O(n log n). A column that mixes numbers and texts
// inconsistently (9 < 10 as numbers, "10" < "1x" < "9" as texts) gets the
// passes themselves, at most one per row, so the result is the one the
// passes give and the sort always ends.

#ifndef KVINTA_VIEWER_TABLE_SORT_H_
#define KVINTA_VIEWER_TABLE_SORT_H_

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/text.h"

namespace kv {

// A cell read as a header-click number: optional leading blanks, an
// optional sign, then decimal digits or a hexadecimal number after "$" or
// "0x"; the value must fit a signed 32-bit integer. Anything else (the empty
// cell, a single blank, trailing characters) is not a number.
std::optional<int32_t> ParseCellInteger(std::string_view cell);

// The key a header click compares a cell by: its number, or its text
// lower-cased by the locale and encoded in the ANSI code page.
struct HeaderSortKey {
  std::optional<int32_t> number;
  std::string ansi_lower;
};

// Keys of cells, built with one case mapping and one conversion for all of
// them (cells hold no line breaks).
std::vector<HeaderSortKey> HeaderSortKeys(const std::vector<std::string_view>& cells, Text& text,
                                          CodePages& codepages);

// True when the row keyed by upper must move below the row keyed by lower:
// both numbers and lower's is smaller, or otherwise upper's text is greater
// byte by byte.
bool HeaderOutOfOrder(const HeaderSortKey& upper, const HeaderSortKey& lower);

// The stable order of n items by less (indices 0..n-1): equal items keep
// their order. With a consistent less this is exactly the result of
// bubble-sort passes that swap adjacent items when less(lower, upper).
std::vector<uint32_t> StableOrder(size_t n, const std::function<bool(uint32_t, uint32_t)>& less);

// True when HeaderOutOfOrder is a strict weak order over keys, so that any
// stable sort by it gives the bubble-sort result. O(n log n).
bool HeaderKeysSortConsistently(const std::vector<HeaderSortKey>& keys);

// The bubble-sort passes over keys as the header click defines them: each
// pass swaps every adjacent pair that is out of order, top to bottom; the
// sort ends after a pass without a swap or after keys.size() passes.
std::vector<uint32_t> HeaderBubblePasses(const std::vector<HeaderSortKey>& keys);

// The header-click order of cells (the permutation that sorts them).
std::vector<uint32_t> HeaderClickOrder(const std::vector<std::string_view>& cells, Text& text,
                                       CodePages& codepages);

// Appends text i to *out and returns the length of its head: a beginning
// that many of the texts share (0 when there is none to tell).
using CollatedText = std::function<size_t(size_t i, std::string* out)>;

// The stable order of n texts in the locale's collation, case ignored.
// Texts the port can key are compared by their keys (only those are kept),
// the others through Collate; the result is the same as comparing every
// pair through Collate. When every text is keyed, its key begins with its
// head's key and no head's key begins another's, the texts are ordered by
// their heads' ranks (each distinct head keyed once) and then by the rest
// of their keys, which gives the same order with far fewer visits to the
// keys themselves.
std::vector<uint32_t> CollatedOrder(size_t n, const CollatedText& write, Text& text);

}  // namespace kv

#endif  // KVINTA_VIEWER_TABLE_SORT_H_
