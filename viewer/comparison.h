// "Построчное сравнение": removes from the panes of slot 1 and slot 2
// everything that has a partner on the other side, so that what remains is
// what differs. Documents pair equal lines; file inventories pair rows
// whose name, path, size, date, version and digest match by containment
// under the comparison settings.
//
// Pairing is greedy and order-dependent: each line (row) of slot 1, top to
// bottom, takes the first unpaired partner in slot 2 at or after a start
// position; after a pair the next line starts from the partner's position,
// after a line without partner the next one starts from the top. The
// functions here give exactly that result in near-linear time by indexing
// slot 2 (by line, by name); the tests check it against the plain quadratic
// scan of that rule.

#ifndef KVINTA_VIEWER_COMPARISON_H_
#define KVINTA_VIEWER_COMPARISON_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"
#include "viewer/table_model.h"
#include "viewer/text_pane.h"

namespace kv {

class Settings;
class SlotPane;

// Which tests make two inventory rows a pair.
enum class DigestMode {
  kAll,         // "Учитывать md5": size, date, version and digest
  kDigestOnly,  // "Только по md5": digest only
  kNoDigest,    // "Не учитывать md5": size, date and version
};

struct ComparisonOptions {
  bool ignore_date = true;  // "Не учитывать дату"
  DigestMode mode = DigestMode::kDigestOnly;
  // The settings' radio buttons, the first one set winning; none set means
  // "Только по md5", the default.
  static ComparisonOptions FromSettings(const Settings& settings);
};

// Which lines of each side found a partner.
struct LinePairing {
  std::vector<bool> paired1;
  std::vector<bool> paired2;
};

// Pairs equal lines (exact, case and blanks included).
LinePairing PairLines(const std::vector<std::string_view>& lines1,
                      const std::vector<std::string_view>& lines2);
LinePairing PairLines(const std::vector<std::string>& lines1,
                      const std::vector<std::string>& lines2);

// Compares two text panes: paired lines are removed from both, the others
// keep their styles. Word wrap of both panes ends as pane 1 had it.
void CompareTexts(TextPane& pane1, TextPane& pane2);

// Compares two tables of file inventories (row 0 the header): paired rows
// are deleted from both. The current cells end where the row-by-row scan
// leaves them. Letters are compared without regard to case through text.
void CompareTables(TableModel& table1, TableModel& table2, Text& text,
                   const ComparisonOptions& options);

// The button: the texts when both slots show their text panes, then the
// tables when both show their table views. The window gives the slot-1
// table the focus before a table comparison.
void CompareSlots(SlotPane& slot1, SlotPane& slot2, Text& text, const ComparisonOptions& options);

}  // namespace kv

#endif  // KVINTA_VIEWER_COMPARISON_H_
