// The claim a running copy of the program holds on the slots (the workspace
// and slot 2 in the user's temporary folder). Both front ends take it before
// they touch the slots: the copy that finds the slots claimed by another
// copy, the desktop program or kvinta-cli, leaves them alone, so one program
// never empties or deletes the results another one is working on.

#ifndef KVINTA_PLATFORM_SLOTS_CLAIM_H_
#define KVINTA_PLATFORM_SLOTS_CLAIM_H_

#include <memory>

namespace kv {

class SlotsClaim {
 public:
  virtual ~SlotsClaim() = default;
  // True when another running copy had claimed the slots first.
  virtual bool OtherCopyOwnsSlots() const = 0;
};

// Claims the slots for as long as the object lives. On Windows a named
// mutex of the logon session ("Local\Kvinta!.Slots"); on the simulated
// machine, whose slots are the test's own, nothing and never another copy.
std::unique_ptr<SlotsClaim> ClaimSlots();

}  // namespace kv

#endif  // KVINTA_PLATFORM_SLOTS_CLAIM_H_
