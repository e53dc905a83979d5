// Forwarding wrappers, one per port: each passes every call to a target
// port, so a test fake derives from one and overrides only the method it
// changes (a locked file, a key that denies access, a failing write), in
// the manner of LevelDB's EnvWrapper. The target must outlive the wrapper.

#ifndef KVINTA_PLATFORM_FORWARDING_H_
#define KVINTA_PLATFORM_FORWARDING_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/complus.h"
#include "platform/files.h"
#include "platform/materials_server.h"
#include "platform/network.h"
#include "platform/processes.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/system.h"
#include "platform/text.h"

namespace kv {

// A call the target makes on itself does not come back through the wrapper: target_ is a separate
// object, so its virtual calls dispatch on its own class. An override here is seen only by callers
// that hold the wrapper. A fake for a failing disk therefore has to override every entry point its
// callers use, for example OpenForWrite, WriteFileBytes and CopyFile, because changing one leaves
// the others forwarding as before.
class FilesWrapper : public Files {
 public:
  // To stack one wrapper on another, pass the inner one as a Files&. If the argument's static type
  // is already FilesWrapper or a class derived from it, C++ prefers the copy constructor, which
  // copies only target_ and so skips the inner wrapper's overrides.
  explicit FilesWrapper(Files& target) : target_(target) {}
  // target_ is private, so a derived fake reaches the wrapped port through this, to prepare or
  // inspect it without running its own overrides.
  Files& target() { return target_; }

  std::string TempPath() override { return target_.TempPath(); }
  bool FileExists(const std::string& path) override { return target_.FileExists(path); }
  bool DirectoryExists(const std::string& path) override { return target_.DirectoryExists(path); }
  Status CreateDirectory(const std::string& path) override { return target_.CreateDirectory(path); }
  Status DeleteFile(const std::string& path) override { return target_.DeleteFile(path); }
  Status RemoveDirectory(const std::string& path) override { return target_.RemoveDirectory(path); }
  bool DeleteTree(const std::string& path) override { return target_.DeleteTree(path); }
  // The parameter named target is the destination path. Inside this body it hides the target()
  // accessor, which is why the call goes through target_.
  Status CopyFile(const std::string& source, const std::string& target,
                  bool fail_if_exists) override {
    return target_.CopyFile(source, target, fail_if_exists);
  }
  bool ShellCopy(const std::string& source, const std::string& target) override {
    return target_.ShellCopy(source, target);
  }
  Status ListDirectory(const std::string& folder, std::vector<DirEntry>* entries) override {
    return target_.ListDirectory(folder, entries);
  }
  Status FindFile(const std::string& path, DirEntry* entry) override {
    return target_.FindFile(path, entry);
  }
  // *file receives the object the target opened, not a wrapped one, so later reads on it bypass
  // this class. A fake that refuses to open a file overrides this method; one that fails halfway
  // through a read must also put its own ReadableFile into *file.
  Status OpenForRead(const std::string& path, ShareMode share,
                     std::unique_ptr<ReadableFile>* file) override {
    return target_.OpenForRead(path, share, file);
  }
  // Runs wholly in the target, so an OpenForRead override in a derived class has no effect on it.
  // A locked file that should also fail here needs this method overridden too.
  Status ReadFileBytes(const std::string& path, std::string* bytes) override {
    return target_.ReadFileBytes(path, bytes);
  }
  // The caller's codepages goes on to the target, so a CodePagesWrapper given here still takes
  // part in the call.
  Status ReadCabinet(const std::string& cabinet, CodePages& codepages, uint64_t max_member,
                     uint64_t max_total, std::vector<CabinetMemberData>* members) override {
    return target_.ReadCabinet(cabinet, codepages, max_member, max_total, members);
  }
  // As with OpenForRead, the target's own object lands in *file, and writes on it do not pass
  // through the wrapper again.
  Status OpenForWrite(const std::string& path, std::unique_ptr<WritableFile>* file) override {
    return target_.OpenForWrite(path, file);
  }
  Status WriteFileBytes(const std::string& path, std::string_view bytes) override {
    return target_.WriteFileBytes(path, bytes);
  }
  Status WritePrivateFileBytes(const std::string& path, std::string_view bytes) override {
    return target_.WritePrivateFileBytes(path, bytes);
  }
  // CloseAndGetFileVersion keeps the default, so that a wrapper's own
  // OpenForRead and GetFileVersion see every open and version lookup.
  Status GetFileVersion(const std::string& path, FileVersion* version) override {
    return target_.GetFileVersion(path, version);
  }
  Status LongPathName(const std::string& path, std::string* long_path) override {
    return target_.LongPathName(path, long_path);
  }
  std::string SpecialFolderPath(int csidl) override { return target_.SpecialFolderPath(csidl); }
  std::string GetEnvironmentVariable(const std::string& name) override {
    return target_.GetEnvironmentVariable(name);
  }
  // The target expands the text from its own view of the environment. A fake that changes a
  // variable in GetEnvironmentVariable must override this as well, or the two give different
  // values for one name.
  std::string ExpandEnvironmentStrings(const std::string& text) override {
    return target_.ExpandEnvironmentStrings(text);
  }
  // The wrapper keeps no current folder of its own, so the change lands in the target and shows
  // through other wrappers over the same target.
  Status SetCurrentDirectory(const std::string& path) override {
    return target_.SetCurrentDirectory(path);
  }
  std::string GetCurrentDirectory() override { return target_.GetCurrentDirectory(); }
  Status ShellOpen(const std::string& target) override { return target_.ShellOpen(target); }
  Status ShellStart(const std::string& program, const std::string& parameters) override {
    return target_.ShellStart(program, parameters);
  }
  // This and WindowsToHost are forwarded separately. A fake that maps paths differently should
  // override both, so that a path converted one way still converts back.
  std::string HostToWindows(const std::string& host_path) override {
    return target_.HostToWindows(host_path);
  }
  std::string WindowsToHost(const std::string& windows_path) override {
    return target_.WindowsToHost(windows_path);
  }
  uint32_t LogicalDrives() override { return target_.LogicalDrives(); }
  uint32_t DriveType(const std::string& root) override { return target_.DriveType(root); }
  Status DiskFreeSpace(const std::string& root, DiskSpace* space) override {
    return target_.DiskFreeSpace(root, space);
  }
  Status VolumeInformation(const std::string& root, VolumeInfo* info) override {
    return target_.VolumeInformation(root, info);
  }

 private:
  // A reference cannot be null or reseated, and it removes the implicit copy assignment, so a
  // wrapper keeps one target for its whole life.
  Files& target_;
};

class RegistryWrapper : public Registry {
 public:
  explicit RegistryWrapper(Registry& target) : target_(target) {}
  Registry& target() { return target_; }

  // The only call of this port, so an override can look at root, path, view and access, fail the
  // chosen keys and forward the rest. The key handed back belongs to the target's implementation:
  // changing what is read from an open key takes a RegistryKey of the fake's own in *key.
  Status OpenKey(RegRoot root, const std::string& path, RegView view, RegAccess access,
                 std::unique_ptr<RegistryKey>* key) override {
    return target_.OpenKey(root, path, view, access, key);
  }

 private:
  Registry& target_;
};

class ProcessesWrapper : public Processes {
 public:
  explicit ProcessesWrapper(Processes& target) : target_(target) {}
  Processes& target() { return target_; }

  Status StartHidden(const std::string& command_line) override {
    return target_.StartHidden(command_line);
  }
  // There are two results, the returned Status and *exit_code. An override that does not forward
  // has to supply both, since nothing else fills *exit_code.
  Status RunAndWait(const std::string& command_line, int* exit_code) override {
    return target_.RunAndWait(command_line, exit_code);
  }
  // Waits as long as the target does. A fake that overrides this to return at once, or to count
  // the milliseconds, keeps a test of a polling loop short.
  void Sleep(int milliseconds) override { target_.Sleep(milliseconds); }

 private:
  Processes& target_;
};

class SystemWrapper : public System {
 public:
  explicit SystemWrapper(System& target) : target_(target) {}
  System& target() { return target_; }

  std::string ComputerName() override { return target_.ComputerName(); }
  std::string UserName(int max_chars) override { return target_.UserName(max_chars); }
  bool IsUserAdministrator() override { return target_.IsUserAdministrator(); }
  bool IsWow64() override { return target_.IsWow64(); }
  std::string WindowsDirectory() override { return target_.WindowsDirectory(); }
  std::string SystemDirectory() override { return target_.SystemDirectory(); }
  std::string ProgramPath() override { return target_.ProgramPath(); }
  // Now and ToLocalTime are independent calls. A fake clock that overrides only Now still converts
  // file times by the target's rules, so a test that also depends on the time zone needs both.
  LocalDateTime Now() override { return target_.Now(); }
  LocalDateTime ToLocalTime(FileTime utc) override { return target_.ToLocalTime(utc); }
  std::string ShortDateFormat() override { return target_.ShortDateFormat(); }
  std::string LongTimeFormat() override { return target_.LongTimeFormat(); }
  OsVersionInfo OsVersion() override { return target_.OsVersion(); }
  bool IsDesktopCompositionEnabled() override { return target_.IsDesktopCompositionEnabled(); }
  uint32_t NumberOfProcessors() override { return target_.NumberOfProcessors(); }
  MemoryStatus GlobalMemoryStatus() override { return target_.GlobalMemoryStatus(); }
  // Screen facts come from several calls: this one, WorkArea and ScreenLogPixelsX. A fake screen
  // that changes one should change the others to match, because the wrapper does not reconcile
  // them.
  int GetSystemMetrics(int index) override { return target_.GetSystemMetrics(index); }
  ScreenRect WorkArea() override { return target_.WorkArea(); }
  int ScreenLogPixelsX() override { return target_.ScreenLogPixelsX(); }
  bool DisplayDeviceString(uint32_t index, std::string* device_string) override {
    return target_.DisplayDeviceString(index, device_string);
  }
  std::string ThousandSeparator() override { return target_.ThousandSeparator(); }

 private:
  System& target_;
};

class CodePagesWrapper : public CodePages {
 public:
  explicit CodePagesWrapper(CodePages& target) : target_(target) {}
  CodePages& target() { return target_; }

  // Conversions take their code page as an argument and do not ask this method. If a fake returns
  // 1251 here, a caller that passes the number on gets the target's conversion for 1251; a caller
  // with a fixed number sees no difference.
  unsigned AnsiCodePage() override { return target_.AnsiCodePage(); }
  unsigned OemCodePage() override { return target_.OemCodePage(); }
  std::string FromUtf8(std::string_view utf8, unsigned code_page) override {
    return target_.FromUtf8(utf8, code_page);
  }
  std::string ToUtf8(std::string_view bytes, unsigned code_page) override {
    return target_.ToUtf8(bytes, code_page);
  }

 private:
  CodePages& target_;
};

class TextWrapper : public Text {
 public:
  explicit TextWrapper(Text& target) : target_(target) {}
  Text& target() { return target_; }

  std::string ToLower(std::string_view text) override { return target_.ToLower(text); }
  std::string ToUpper(std::string_view text) override { return target_.ToUpper(text); }
  bool EqualNoCase(std::string_view a, std::string_view b) override {
    return target_.EqualNoCase(a, b);
  }
  // Collate and AppendCollationKey go to the target separately. A fake that changes the order in
  // one must change the other too, or sorting by key and comparing directly may disagree.
  int Collate(std::string_view a, std::string_view b, bool ignore_case) override {
    return target_.Collate(a, b, ignore_case);
  }
  bool AppendCollationKey(std::string_view text, bool ignore_case, std::string* key) override {
    return target_.AppendCollationKey(text, ignore_case, key);
  }

 private:
  Text& target_;
};

class ProfileWrapper : public Profile {
 public:
  explicit ProfileWrapper(Profile& target) : target_(target) {}
  Profile& target() { return target_; }

  // def travels to the target, which decides when to use it. An override that hides a key returns
  // def itself, so that the caller sees an ordinary missing entry.
  std::string ReadString(const std::string& file, const std::string& section,
                         const std::string& key, const std::string& def) override {
    return target_.ReadString(file, section, key, def);
  }
  // To imitate a profile that cannot be written, return a failing Status without calling the
  // target; its file then stays as it was.
  Status WriteString(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) override {
    return target_.WriteString(file, section, key, value);
  }

 private:
  Profile& target_;
};

class NetworkWrapper : public Network {
 public:
  explicit NetworkWrapper(Network& target) : target_(target) {}
  Network& target() { return target_; }

  Status HostName(std::string* name) override { return target_.HostName(name); }
  Status ResolveHost(const std::string& name, std::vector<std::string>* addresses) override {
    return target_.ResolveHost(name, addresses);
  }
  Status EnumerateLanas(std::vector<uint8_t>* lanas) override {
    return target_.EnumerateLanas(lanas);
  }
  // AdapterStatus requires a successful reset of the same lana, and the wrapper does not check
  // this. An override that reports success without forwarding leaves the target's adapter unreset,
  // so it must supply AdapterStatus too.
  Status ResetAdapter(uint8_t lana) override { return target_.ResetAdapter(lana); }
  Status AdapterStatus(uint8_t lana, AdapterAddress* address) override {
    return target_.AdapterStatus(lana, address);
  }

 private:
  Network& target_;
};

class ComPlusWrapper : public ComPlus {
 public:
  explicit ComPlusWrapper(ComPlus& target) : target_(target) {}
  ComPlus& target() { return target_; }

  // The catalog in *catalog is the target's own object, so calls on it do not return to this
  // wrapper. Failing a later catalog step takes a ComPlusCatalog supplied by the fake.
  Status CreateCatalog(std::unique_ptr<ComPlusCatalog>* catalog) override {
    return target_.CreateCatalog(catalog);
  }

 private:
  ComPlus& target_;
};

class MaterialsServerWrapper : public MaterialsServer {
 public:
  explicit MaterialsServerWrapper(MaterialsServer& target) : target_(target) {}
  MaterialsServer& target() { return target_; }

  // Blocks as long as the target does, which can include starting the server. A fake can answer at
  // once with a Status whose system_error() is, say, hresult::kClassNotRegistered; *status has a
  // meaning only when the result is OK.
  Status CallStatusMethod(const ComStatusMethod& method, int32_t* status) override {
    return target_.CallStatusMethod(method, status);
  }

 private:
  MaterialsServer& target_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_FORWARDING_H_
