// The conformance environment of the posix stand-in: a small machine
// profile whose registry file holds the keys.

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/simulated/simulated_machine.h"
#include "platform/utf.h"
#include "tests/conformance/conformance_env.h"
#include "tests/support/test_machine.h"

namespace kvconf {
namespace {

// Writes two lower-case digits per byte with commas between, the form .reg files use: "ab" gives
// 61,62 and an empty string gives nothing. The cast to unsigned char matters, since a byte from
// 0x80 up could otherwise be sign-extended and print as more than two digits.
std::string Hex(const std::string& bytes) {
  std::string out;
  char buf[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(bytes[i]));
    if (i > 0) out += ',';
    out += buf;
  }
  return out;
}

// Every value as hex(type): its bytes as Windows stores them.
std::string RegText(const std::vector<RegKeyState>& keys, bool is64) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (const RegKeyState& key : keys) {
    std::string path = key.path;
    // Software\KvintaConformance becomes Software\WOW6432Node\KvintaConformance. The path needs a
    // backslash, as insert throws when find returns npos. Keys under the current user stay as they
    // are.
    if (key.root == kv::RegRoot::kLocalMachine && !key.view64 && is64) {
      // The 32-bit view of HKLM\SOFTWARE lies under WOW6432Node.
      path.insert(path.find('\\'), "\\WOW6432Node");
    }
    text += "[" + std::string(kv::RegRootName(key.root)) + "\\" + path + "]\r\n";
    for (const RegValueState& v : key.values) {
      std::string bytes = v.data;
      // Text is stored as UTF-16 with the low byte first, so "A" with its NUL becomes 41,00,00,00.
      // No terminator is added here; the caller's data must bring it.
      if (v.type == kv::reg_type::kSz || v.type == kv::reg_type::kExpandSz ||
          v.type == kv::reg_type::kMultiSz) {
        bytes.clear();
        for (const char16_t unit : kv::Utf8ToUtf16(v.data)) {
          bytes += static_cast<char>(unit & 0xFF);
          bytes += static_cast<char>(unit >> 8);
        }
      }
      // Large enough for any type: "hex(", up to eight digits, "):" and the NUL take 15
      // characters.
      char type[16];
      std::snprintf(type, sizeof type, "hex(%x):", v.type);
      // A value without a name is the key's default value, written as @. Other names go in
      // unescaped.
      text += (v.name.empty() ? std::string("@") : "\"" + v.name + "\"") + "=" + type + Hex(bytes) +
              "\r\n";
    }
    text += "\r\n";
  }
  return text;
}

// Keeps the lease for as long as the holder lives; destroying the holder gives the file free
// again.
class FileLease : public Holder {
 public:
  explicit FileLease(kv::FileLocks::Lease lease) : lease_(std::move(lease)) {}

 private:
  kv::FileLocks::Lease lease_;
};

class PosixEnv : public Env {
 public:
  // A constructor cannot return a failure, so a machine that did not open is left null and Create
  // asks ok() before handing the environment out.
  explicit PosixEnv(const std::vector<RegKeyState>& keys) {
    builder_.Registry(RegText(keys, true));
    machine_ = builder_.Open();
  }
  bool ok() const { return machine_ != nullptr; }

  kv::Platform& platform() override { return machine_->platform(); }
  std::string Scratch() override {
    // The counter gives each call a new folder name: scratch1, scratch2 and so on.
    const std::string folder = machine_->files().TempPath() + "scratch" + std::to_string(++count_);
    (void)machine_->files().CreateDirectory(folder);
    return folder;
  }
  std::unique_ptr<Holder> HoldOpen(const std::string& windows_path) override {
    return std::make_unique<FileLease>(machine_->HoldOpen(windows_path));
  }
  bool MakeReadOnly(const std::string& windows_path) override {
    // The stand-in honours the attribute whoever runs it.
    return ::chmod(machine_->files().WindowsToHost(windows_path).c_str(), 0444) == 0;
  }
  std::string CreateHiddenFile(const std::string& folder) override {
    // The stand-in gives host dot-names the hidden attribute.
    const std::string name = ".hidden.dat";
    return machine_->files().WriteFileBytes(folder + "\\" + name, "h").ok() ? name : "";
  }
  // Extends an empty file to size less the tail and then appends the tail: 1000 bytes with a
  // 4-byte tail means a hole of 996. size must not be smaller than the tail, because the
  // subtraction is unsigned.
  bool MakeSparseFile(const std::string& windows_path, uint64_t size,
                      const std::string& tail) override {
    const std::string host = machine_->files().WindowsToHost(windows_path);
    std::error_code error;
    {
      // The inner scope closes this stream before the file is resized by name.
      std::ofstream out(host, std::ios::binary | std::ios::trunc);
      if (!out) return false;
    }
    std::filesystem::resize_file(host, size - tail.size(), error);
    if (error) return false;
    // Append mode keeps the hole; opening with trunc would discard it.
    std::ofstream out(host, std::ios::binary | std::ios::app);
    out << tail;
    return static_cast<bool>(out.flush());
  }
  bool Is64Bit() override { return true; }
  bool ValuesInCreationOrder() override { return true; }

 private:
  // Declared before machine_ and therefore destroyed after it, so the builder outlives the machine
  // it opened.
  kvtest::MachineBuilder builder_;
  std::unique_ptr<kv::SimulatedMachine> machine_;
  int count_ = 0;
};

}  // namespace

std::unique_ptr<Env> Env::Create(const std::vector<RegKeyState>& keys) {
  auto env = std::make_unique<PosixEnv>(keys);
  if (!env->ok()) return nullptr;
  return env;
}

}  // namespace kvconf
