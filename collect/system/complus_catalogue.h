// The COM+ applications of the vendor's server products: for each name of a
// fixed list that the local COM+ catalogue holds, one RTF report of its
// identity, security, shutdown, role and component settings in the
// workspace.

#ifndef KVINTA_COLLECT_SYSTEM_COMPLUS_CATALOGUE_H_
#define KVINTA_COLLECT_SYSTEM_COMPLUS_CATALOGUE_H_

#include <span>
#include <string>

#include "engine/collect_context.h"

namespace kv {

// The applications examined, in order.
std::span<const char* const> ComPlusApplicationNames();

// The report file of an application: its name with every space replaced by
// "_", plus ".rtf".
std::string ComPlusReportFileName(const std::string& name);

// With the COM+ option off: the "[X]" line. With it on: the blue heading,
// then a report for every listed application the catalogue holds. Then the
// "COM+" trace. A catalogue that cannot be created or read is logged as one
// "[!!]" line with the error's kind and message; never raises.
void CollectComPlusApplications(CollectContext& ctx);

// True when the "Applications" collection of a new catalogue object holds
// an application of that name (letter case ignored). Raises kv::Error when
// the catalogue cannot be created or its applications cannot be read.
bool ComPlusApplicationExists(CollectContext& ctx, const std::string& name);

// Writes the report of application name into the workspace and logs it. Any
// failure is logged instead and leaves no report file; never raises.
void DumpComPlusApplication(CollectContext& ctx, const std::string& name);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_COMPLUS_CATALOGUE_H_
