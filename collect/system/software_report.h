// The system report's own order of steps: the connection proxy of the PLM
// product, software.txt, hardware.txt and Paths.txt. The collectors the
// report calls at its places (hardware, installed programs, COM+) are passed
// in, so the report can run with stand-ins.

#ifndef KVINTA_COLLECT_SYSTEM_SOFTWARE_REPORT_H_
#define KVINTA_COLLECT_SYSTEM_SOFTWARE_REPORT_H_

#include <functional>

#include "engine/collect_context.h"

namespace kv {

using Collector = std::function<void(CollectContext& ctx)>;

// The collectors the system report runs at their places. An empty one is
// skipped.
struct SystemReportCollectors {
  Collector hardware_sections;     // writes hardware.txt (scratch buffer empty on entry)
  Collector installed_programs32;  // programs.csv
  Collector installed_programs64;  // programs64.csv (does nothing on 32-bit Windows)
  Collector complus_applications;  // the COM+ catalogue, with its own log lines and trace
};

// The sections of software.txt in order, assembled in the scratch buffer,
// with a trace line after each; then the buffer is saved as software.txt,
// cleared, and "software.txt" traced. Raises kv::Error when the file cannot
// be written or a registry listing fails.
void WriteSoftwareReport(CollectContext& ctx, const SystemReportCollectors& collectors);

// The whole report: the connection proxy, software.txt, hardware.txt,
// Paths.txt. An error raised by a step ends the report there and passes to
// the caller.
void WriteSystemReportWith(CollectContext& ctx, const SystemReportCollectors& collectors);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_SOFTWARE_REPORT_H_
