// On the simulated machine every run has slots of its own (a temporary
// folder per test or per --temp): no copy ever holds another's.

#include "platform/slots_claim.h"

namespace kv {
namespace {

class NoClaim : public SlotsClaim {
 public:
  bool OtherCopyOwnsSlots() const override { return false; }
};

}  // namespace

std::unique_ptr<SlotsClaim> ClaimSlots() { return std::make_unique<NoClaim>(); }

}  // namespace kv
