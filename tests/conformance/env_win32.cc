// The conformance environment of the Windows API: the keys written with
// advapi32 under HKCU and HKLM (both views), a scratch folder in the user's
// temporary folder, everything removed again at the end.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <winioctl.h>

#include <string>

#include "platform/utf.h"
#include "platform/win32/win32_common.h"
#include "tests/conformance/conformance_env.h"

namespace kvconf {
namespace {

// Copies the UTF-16 units one by one, which works because wchar_t has 16 bits on Windows; a
// character outside the basic plane stays a pair of units.
std::wstring W(const std::string& s) {
  const std::u16string u = kv::Utf8ToUtf16(s);
  return std::wstring(u.begin(), u.end());
}

HKEY RootOf(kv::RegRoot root) {
  return root == kv::RegRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Owns the handle. A failed CreateFileW arrives as INVALID_HANDLE_VALUE, and such a holder holds
// nothing.
class FileHandle : public Holder {
 public:
  explicit FileHandle(HANDLE h) : h_(h) {}
  ~FileHandle() override {
    if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }

 private:
  HANDLE h_;
};

// Works depth first, because RemoveDirectoryW takes only an empty folder. For a missing folder
// both the search and the last call fail without effect, so callers need not check first.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      // Following these two entries would recurse into the same folder without end, and into its
      // parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      // DeleteFileW refuses a read-only file, such as MakeReadOnly leaves. The data still holds
      // the attributes as found, so the folder test below is unaffected.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileW(path.c_str());
      }
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  RemoveDirectoryW(folder.c_str());
}

class Win32Env : public Env {
 public:
  explicit Win32Env(const std::vector<RegKeyState>& keys) {
    kv::MachineOptions options;
    (void)kv::OpenMachine(options, &machine_);
    // Keys left by a run that was cut short must go before the new ones are written, or old values
    // would mix with them.
    DeleteKeys();
    for (const RegKeyState& key : keys) {
      HKEY h = nullptr;
      // The flag joins the access mask below, so the key lands in the wanted view whatever the
      // bitness of the test program.
      const REGSAM view = key.view64 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
      if (RegCreateKeyExW(RootOf(key.root), W(key.path).c_str(), 0, nullptr, 0,
                          KEY_ALL_ACCESS | view, nullptr, &h, nullptr) != ERROR_SUCCESS) {
        continue;
      }
      for (const RegValueState& v : key.values) {
        std::string bytes = v.data;
        // Text comes as UTF-8 and is stored as UTF-16, two bytes a unit: "ab" is passed as 4
        // bytes. The other types pass their bytes unchanged.
        if (v.type == REG_SZ || v.type == REG_EXPAND_SZ || v.type == REG_MULTI_SZ) {
          const std::wstring text = W(v.data);
          bytes.assign(reinterpret_cast<const char*>(text.data()), text.size() * 2);
        }
        RegSetValueExW(h, W(v.name).c_str(), 0, v.type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
      }
      RegCloseKey(h);
    }
  }
  // Holders from HoldOpen must be gone by now: they do not share deletion, so DeleteFileW would
  // fail on their files.
  ~Win32Env() override {
    DeleteKeys();
    for (const std::string& folder : scratch_) RemoveTree(W(folder));
  }

  kv::Platform& platform() override { return machine_->platform(); }
  // The process id and a counter make the name: process 4120 gets kvconf4120_1, then kvconf4120_2.
  // Windows reuses process ids, so a leftover folder of the same name is removed first.
  std::string Scratch() override {
    const std::string folder = machine_->platform().files.TempPath() + "kvconf" +
                               std::to_string(GetCurrentProcessId()) + "_" +
                               std::to_string(++count_);
    RemoveTree(W(folder));
    CreateDirectoryW(W(folder).c_str(), nullptr);
    scratch_.push_back(folder);
    return folder;
  }
  std::unique_ptr<Holder> HoldOpen(const std::string& windows_path) override {
    return std::make_unique<FileHandle>(CreateFileW(W(windows_path).c_str(), GENERIC_READ,
                                                    FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  }
  // Setting the attribute is not enough for true: the file is then opened for writing, and only a
  // refusal counts. A user who may write it all the same gets false, and the caller can skip its
  // test.
  bool MakeReadOnly(const std::string& windows_path) override {
    if (!SetFileAttributesW(W(windows_path).c_str(), FILE_ATTRIBUTE_READONLY)) return false;
    HANDLE h = CreateFileW(W(windows_path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return true;
    CloseHandle(h);
    return false;
  }
  std::string CreateHiddenFile(const std::string& folder) override {
    const std::string name = "hidden.sys";
    const std::wstring path = W(folder + "\\" + name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "";
    DWORD written = 0;
    const bool ok = WriteFile(h, "h", 1, &written, nullptr) && written == 1;
    CloseHandle(h);
    return ok ? name : "";
  }
  bool MakeSparseFile(const std::string& windows_path, uint64_t size,
                      const std::string& tail) override {
    HANDLE h = CreateFileW(W(windows_path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    // On NTFS the hole takes no disk only when the file is marked sparse;
    // where the call is not known (Wine) the file system makes holes anyway.
    DWORD returned = 0;
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER at;
    // The tail must not be longer than size, or the unsigned subtraction wraps. Writing beyond the
    // end extends the file: size 100 with a tail of 10 writes at 90 and ends at exactly 100.
    at.QuadPart = static_cast<LONGLONG>(size - tail.size());
    DWORD written = 0;
    const bool ok = SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
                    WriteFile(h, tail.data(), static_cast<DWORD>(tail.size()), &written, nullptr) &&
                    written == tail.size();
    CloseHandle(h);
    return ok;
  }
  bool ValuesInCreationOrder() override { return !kv::win32::RunsUnderWine(); }
  // A 32-bit test program on 64-bit Windows runs under WoW64; in a 32-bit
  // Windows (a WINEARCH=win32 prefix) there is one registry view.
  bool Is64Bit() override {
#ifdef _WIN64
    return true;
#else
    BOOL wow = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow) && wow;
#endif
  }

 private:
  void DeleteKeys() {
    const std::wstring base = W(kKeyBase);
    RegDeleteTreeW(HKEY_CURRENT_USER, base.c_str());
    // SOFTWARE has a separate 32-bit view on 64-bit Windows, so each is opened and cleared by
    // itself. With a single view the second pass finds nothing left, and that error is ignored.
    for (const REGSAM view : {KEY_WOW64_64KEY, KEY_WOW64_32KEY}) {
      HKEY software = nullptr;
      if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_ALL_ACCESS | view, &software) ==
          ERROR_SUCCESS) {
        RegDeleteTreeW(software, L"KvintaConformance");
        RegCloseKey(software);
      }
    }
  }

  std::unique_ptr<kv::Machine> machine_;
  std::vector<std::string> scratch_;
  int count_ = 0;
};

}  // namespace

std::unique_ptr<Env> Env::Create(const std::vector<RegKeyState>& keys) {
  return std::make_unique<Win32Env>(keys);
}

}  // namespace kvconf
