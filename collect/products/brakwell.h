// The collector of the PLM product БРАКВЕЛ:PLM (Brakwell): its client,
// integrator and CAD proxies, application server, module settings, logs and
// plug-ins, from its install folder, its shared-data folder, the all-users
// and the user's application data folders, the temporary folder and the
// common files folder.

#ifndef KVINTA_COLLECT_PRODUCTS_BRAKWELL_H_
#define KVINTA_COLLECT_PRODUCTS_BRAKWELL_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

// HKEY_LOCAL_MACHINE\SOFTWARE\Zelvant\Brakwell: the product has no version
// subkey; Path (install folder), CommonPath (shared-data folder) and SP are
// values of the key itself.
extern const char kBrakwellKeyPath[];

// Stage 8, the PLM product (the handler of the hidden tool button
// "БРАКВЕЛ", invoked by the run as a procedure).
void CollectBrakwell(CollectContext& ctx);

// The full path of the integrator's log named by the entry LogFileName of
// the section CommonOptions of the workspace copy copy_path: an absolute
// path unchanged, a bare name in base_folder, a value with environment
// variables expanded. Empty when the copy is missing. Logs what it read and
// how it was taken.
std::string ResolveIntegratorLogPath(CollectContext& ctx, const std::string& copy_path,
                                     const std::string& base_folder);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_BRAKWELL_H_
