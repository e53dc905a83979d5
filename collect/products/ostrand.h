// The collectors of the technology-preparation products Ostrand (the
// process-planning system "САПР ТП ОСТРАНД", with its CSV logs) and Tabulor
// (the technological reference "Справочник технолога", short "УТС").

#ifndef KVINTA_COLLECT_PRODUCTS_OSTRAND_H_
#define KVINTA_COLLECT_PRODUCTS_OSTRAND_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

// The workspace name of the CSV logs' index.
extern const char kOstrandLogIndex[];

// Stage 28: Ostrand's section heading, its branch and folder (setting on),
// the CSV logs of the temporary folder, its settings files and logs, the
// reports of its executable and of the three PLM components it carries,
// and its product version.
void CollectOstrand(CollectContext& ctx);

// With the setting "САПР ТП ОСТРАНД" on, copies every file of folder that
// matches mask (not its subfolders) into the workspace as
// "(Ostrand)" + extra + its name, never over a copy already there, and
// adds a row for each copy to "(Ostrand)_Log.csv", continuing the index an
// earlier call or run left in the workspace.
void CollectOstrandCsvLogs(CollectContext& ctx, const std::string& folder, const std::string& mask,
                           const std::string& extra);

// Stage 32: Tabulor's executable, branch and folder when its executable is
// there, its product version and the SQL server type of its connection.
void CollectTabulor(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_OSTRAND_H_
