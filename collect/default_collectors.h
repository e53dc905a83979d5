// The collectors of this build, bound to the stages that call them.

#ifndef KVINTA_COLLECT_DEFAULT_COLLECTORS_H_
#define KVINTA_COLLECT_DEFAULT_COLLECTORS_H_

#include "engine/run_stages.h"

namespace kv {

// Every collector of this build bound to its id. A stage whose collector is
// not bound writes only the run's own lines.
CollectorSet DefaultCollectors();

}  // namespace kv

#endif  // KVINTA_COLLECT_DEFAULT_COLLECTORS_H_
