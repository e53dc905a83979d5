// Fuzzes the .reg parser and MemoryRegistry::Load, and checks that whatever
// loads exports and loads back into the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console_tools/reg_export_text.h"
#include "platform/simulated/memory_registry.h"
#include "platform/simulated/reg_file.h"

namespace {

// Every key and value below the root, one line each.
void Dump(kv::Registry& registry, kv::RegRoot root, const std::string& path, std::string* out) {
  // A key that cannot be opened becomes a line of the dump rather than an abort, so a difference
  // between two trees still shows up when their dumps are compared.
  std::unique_ptr<kv::RegistryKey> key;
  if (!registry.OpenKey(root, path, kv::RegView::k64, kv::RegAccess::kRead, &key).ok()) {
    out->append("unopenable " + path + "\n");
    return;
  }
  out->append("[" + path + "]\n");
  for (const std::string& name : key->ValueNames()) {
    kv::RegValue value;
    // A name the key has just listed must be readable; failing here is a registry error, whatever
    // the input was.
    if (!key->QueryValue(name, &value).ok()) abort();
    // The numeric type is part of the line, so a value that keeps its data but changes type still
    // differs: type 1 with data x under the name Key gives "Key=1:x".
    out->append(value.name + "=" + std::to_string(value.type) + ":" + value.data + "\n");
  }
  for (const std::string& subkey : key->SubkeyNames()) {
    // Under the root itself no separator is added, giving "A" and then "A\B" rather than "\A".
    Dump(registry, root, path.empty() ? subkey : path + "\\" + subkey, out);
  }
}

constexpr kv::RegRoot kRoots[] = {
    kv::RegRoot::kClassesRoot, kv::RegRoot::kCurrentUser,     kv::RegRoot::kLocalMachine,
    kv::RegRoot::kUsers,       kv::RegRoot::kPerformanceData, kv::RegRoot::kCurrentConfig,
    kv::RegRoot::kDynData,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<kv::RegFileOp> ops;
  kv::Status parsed = kv::ParseRegFile(bytes, "fuzz.reg", 1251, &ops);
  // A failed parse must hand back no operations, so a caller cannot apply half a file.
  if (!parsed.ok() && !ops.empty()) abort();

  kv::MemoryRegistry registry({});
  kv::Status loaded = registry.Load(bytes, "fuzz.reg", 1251);
  if (loaded.ok() != parsed.ok()) abort();
  if (!loaded.ok()) return 0;

  for (kv::RegRoot root : kRoots) {
    std::string exported;
    if (!kv::ExportRegText(registry, root, "", kv::RegView::k64, &exported).ok()) abort();
    // A fresh registry for each root, so the copy holds nothing but what this root's export
    // carried.
    kv::MemoryRegistry copy({});
    if (!copy.Load(exported, "export.reg", 1251).ok()) abort();
    std::string before, after;
    Dump(registry, root, "", &before);
    Dump(copy, root, "", &after);
    // The dumps are compared as text, so the order in which keys and values are listed counts too.
    if (before != after) abort();
  }
  // The 32-bit view redirects; walking it must not fail either.
  std::string view32;
  kv::Status status = kv::ExportRegText(registry, kv::RegRoot::kLocalMachine, "SOFTWARE",
                                        kv::RegView::kDefault, &view32);
  // NotFound is legitimate, since the input need not have created SOFTWARE.
  if (!status.ok() && !status.IsNotFound()) abort();
  return 0;
}
