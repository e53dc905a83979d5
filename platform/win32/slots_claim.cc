// The slots' claim on Windows: a named mutex of the logon session. Whoever
// creates it first owns the slots; a copy that finds it already there knows
// another copy runs (the handle is only held, never waited on).

#include "platform/slots_claim.h"

#include "platform/win32/win32_common.h"

namespace kv {
namespace {

constexpr wchar_t kSlotsMutex[] = L"Local\\Kvinta!.Slots";

class MutexClaim : public SlotsClaim {
 public:
  MutexClaim() {
    mutex_ = CreateMutexW(nullptr, FALSE, kSlotsMutex);
    other_copy_ = mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS;
  }
  ~MutexClaim() override {
    if (mutex_ != nullptr) CloseHandle(mutex_);
  }
  MutexClaim(const MutexClaim&) = delete;
  MutexClaim& operator=(const MutexClaim&) = delete;
  bool OtherCopyOwnsSlots() const override { return other_copy_; }

 private:
  HANDLE mutex_ = nullptr;
  bool other_copy_ = false;
};

}  // namespace

std::unique_ptr<SlotsClaim> ClaimSlots() { return std::make_unique<MutexClaim>(); }

}  // namespace kv
