/*
 * Animates the run's progress dots.
 */
#include "engine/collect_context.h"

#include "engine/primitives.h"

namespace kv {

// Needs kv:: because the member hides the free function.
void CollectContext::ShowActivity() { kv::ShowActivity(run, ".", 5); }

}  // namespace kv
