// The comparison of slot 1 and slot 2 done the plain way: for every line
// (row) of side 1 a scan of side 2, deleting pairs as they are found, with
// every test lower-casing its cells on the spot. Quadratic; kept as the
// reference that the indexed comparison (comparison.h) must match exactly.

#ifndef KVINTA_TESTS_VIEWER_COMPARISON_ORACLE_H_
#define KVINTA_TESTS_VIEWER_COMPARISON_ORACLE_H_

#include <string>
#include <vector>

#include "platform/text.h"
#include "viewer/comparison.h"
#include "viewer/table_model.h"

namespace kv {

// Removes paired lines from both lists, scanning side 2 from the partner's
// position after a pair and from the top after a line without partner.
void CompareLinesByScan(std::vector<std::string>& lines1, std::vector<std::string>& lines2);

// Deletes paired rows from both tables row by row (DeleteRow), moving the
// current cells as the scan goes.
void CompareTablesByScan(TableModel& table1, TableModel& table2, Text& text,
                         const ComparisonOptions& options);

}  // namespace kv

#endif  // KVINTA_TESTS_VIEWER_COMPARISON_ORACLE_H_
