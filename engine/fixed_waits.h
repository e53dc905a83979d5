// The program's fixed pauses, in milliseconds, held in one place. A run and
// the result-file services wait these as the program always has; a caller
// that needs a quicker run (a test on a simulated machine) hands in shorter
// ones through the collect context.

#ifndef KVINTA_ENGINE_FIXED_WAITS_H_
#define KVINTA_ENGINE_FIXED_WAITS_H_

namespace kv {

struct FixedWaits {
  // After each "reg export" console command of the registry exports.
  int after_reg_export = 1500;
  // After Start deletes the workspace of an earlier finished result.
  int after_earlier_result = 500;
  // The one-second pauses of packing, opening and clearing the results.
  int slot_pause = 1000;
  // Between two looks at the cabinet maker's listing while it packs.
  int cabinet_poll = 333;
  // How long the listing's size must stand still before packing counts as done.
  int cabinet_still = 1000;
};

}  // namespace kv

#endif  // KVINTA_ENGINE_FIXED_WAITS_H_
