#include "log/run_summary.h"

namespace kv {

void RunSummary::AddSummaryLine(std::string line) {
  lines_.Add(std::move(line));
  if (observer_) observer_();
}

}  // namespace kv
