// The system collectors of a run: the registry branches exported as .reg
// files, the console commands whose outputs are kept, and the system report
// (software.txt, hardware.txt, Paths.txt, the lists of installed programs and
// the COM+ catalogue).

#ifndef KVINTA_COLLECT_SYSTEM_SYSTEM_INFO_H_
#define KVINTA_COLLECT_SYSTEM_SYSTEM_INFO_H_

#include "engine/collect_context.h"

namespace kv {

// Exports the registry export set into the workspace.
void RunRegistryExportSet(CollectContext& ctx);

// Starts the console command set, each output redirected into the workspace.
void RunConsoleCommandSet(CollectContext& ctx);

// Writes software.txt, hardware.txt, Paths.txt, the programs lists and the
// COM+ report into the workspace.
void WriteSystemReport(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_SYSTEM_INFO_H_
