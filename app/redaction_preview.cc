/*
 * Turns a redaction report into display rows, skipping kinds with a zero count, and renders them
 * as text. The position in the report's array is also the Kind value, so the two must keep the
 * same order.
 */
#include "app/redaction_preview.h"

namespace kv {

RedactionPreview::RedactionPreview(const privacy::RedactReport& report)
    : left_out_(report.left_out) {
  for (size_t k = 0; k < privacy::kKindCount; ++k) {
    const privacy::KindCount& kind = report.kinds[k];
    if (kind.count == 0) continue;
    PreviewRow row{privacy::KindInfo(static_cast<privacy::Kind>(k)).caption, kind.count, ""};
    for (const auto& [value, token] : kind.examples) {
      row.examples += (row.examples.empty() ? "" : ", ") + value + " → " + token;
    }
    rows_.push_back(std::move(row));
  }
}

std::vector<std::string> RedactionPreview::Lines() const {
  std::vector<std::string> lines;
  if (rows_.empty()) lines.push_back("Личные данные не найдены.");
  for (const PreviewRow& row : rows_) {
    // A count of 3 with one example gives "caption: 3 (value → token)"; without examples the
    // brackets are dropped.
    lines.push_back(row.caption + ": " + std::to_string(row.count) +
                    (row.examples.empty() ? "" : " (" + row.examples + ")"));
  }
  if (!left_out_.empty()) {
    lines.push_back("Не будут включены (их нельзя очистить):");
    for (const std::string& name : left_out_) lines.push_back("  " + name);
  }
  return lines;
}

}  // namespace kv
