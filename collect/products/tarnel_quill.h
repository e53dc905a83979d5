// The collaboration product Tarnel-Quill: its logs in the user's, the
// all-users and both temporary folders, copied with the index
// "(Tarnel-Quill)_Log.csv".

#ifndef KVINTA_COLLECT_PRODUCTS_TARNEL_QUILL_H_
#define KVINTA_COLLECT_PRODUCTS_TARNEL_QUILL_H_

#include <string>

#include "engine/collect_context.h"

namespace kv {

// Copies the logs of every folder of the product's table, in its order.
void CollectTarnelQuill(CollectContext& ctx);

// Copies the files of folder (ending in a backslash) that match mask as
// "(Tarnel-Quill)" + prefix + name and lists them in the index; only with
// the setting "Tarnel-Quill" on.
void CollectTarnelQuillLogs(CollectContext& ctx, const std::string& folder,
                            const std::string& prefix, const std::string& mask);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_TARNEL_QUILL_H_
