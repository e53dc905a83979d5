// The machine a conformance suite runs against: the posix stand-in (a small
// machine profile) natively, the real Windows API under Wine or Windows.
// Each suite is written once against the ports; the environment only sets
// up the state the suite reads (registry keys, a scratch folder, a file
// held open by someone else) by the means of its own platform.

#ifndef KVINTA_TESTS_CONFORMANCE_CONFORMANCE_ENV_H_
#define KVINTA_TESTS_CONFORMANCE_CONFORMANCE_ENV_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace kvconf {

// One registry value to create. For REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ
// data is UTF-8 text with its terminating NUL(s); otherwise the raw bytes.
struct RegValueState {
  std::string name;
  uint32_t type;
  std::string data;
};

// One key to create with its values, in order.
struct RegKeyState {
  kv::RegRoot root;  // kCurrentUser or kLocalMachine
  bool view64;       // HKLM\SOFTWARE: which view it is written in
  std::string path;  // below the root
  std::vector<RegValueState> values;
};

// Something holding a file open (with read sharing) until destroyed.
class Holder {
 public:
  virtual ~Holder() = default;
};

class Env {
 public:
  virtual ~Env() = default;
  // The environment of this build's platform, with keys created.
  static std::unique_ptr<Env> Create(const std::vector<RegKeyState>& keys);

  virtual kv::Platform& platform() = 0;
  // A fresh empty folder the ports may write in (a Windows path, no
  // trailing backslash).
  virtual std::string Scratch() = 0;
  // Another process's handle on the file, allowing others to read.
  virtual std::unique_ptr<Holder> HoldOpen(const std::string& windows_path) = 0;
  // Sets the file's read-only attribute; false when the file system lets
  // this user write it all the same (Wine run by root).
  virtual bool MakeReadOnly(const std::string& windows_path) = 0;
  // Creates a hidden file in folder (on Windows hidden and system, on the
  // stand-in a dot-name) and returns its name.
  virtual std::string CreateHiddenFile(const std::string& folder) = 0;
  // Makes a file of size bytes that ends in tail, the bytes before it a
  // hole of zeros that takes no disk (a sparse file). False where the file
  // system cannot hold one.
  virtual bool MakeSparseFile(const std::string& windows_path, uint64_t size,
                              const std::string& tail) = 0;
  // True on a 64-bit machine (registry views differ there).
  virtual bool Is64Bit() = 0;
  // True where a key's values are enumerated in the order they were
  // created, as on Windows and the stand-in; Wine keeps them sorted by name.
  virtual bool ValuesInCreationOrder() = 0;
};

// Where the suites' keys live: below HKCU\Software and HKLM\SOFTWARE.
inline constexpr char kKeyBase[] = "Software\\KvintaConformance";

}  // namespace kvconf

#endif  // KVINTA_TESTS_CONFORMANCE_CONFORMANCE_ENV_H_
