// Port wrappers for the formats tests: a Files that forwards every call to a
// real one, so a test overrides only the call it changes (a version
// resource, an open that fails the second time), and a Processes that
// records the command lines it is asked to start instead of starting them.

#ifndef KVINTA_TESTS_FORMATS_FORWARDING_PORTS_H_
#define KVINTA_TESTS_FORMATS_FORWARDING_PORTS_H_

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/platform.h"
#include "platform/processes.h"

namespace kvtest {

// Test doubles that plug into a kv::Platform: a pass-through file port to derive from, a process
// port that starts nothing, and a function that builds a platform around them. A derived file port
// goes to PlatformWith by pointer, and the code under test then reaches it through the platform's
// files. An override changes only calls made on the wrapper itself: when the wrapped object calls
// one of its own methods it runs its own version, so overriding OpenForRead leaves a forwarded
// ReadFileBytes as it was.
class ForwardingFiles : public kv::Files {
 public:
  // Keeps a reference and takes no ownership, so base must outlive the wrapper.
  explicit ForwardingFiles(kv::Files& base) : base_(base) {}
  std::string TempPath() override { return base_.TempPath(); }
  bool FileExists(const std::string& p) override { return base_.FileExists(p); }
  bool DirectoryExists(const std::string& p) override { return base_.DirectoryExists(p); }
  kv::Status CreateDirectory(const std::string& p) override { return base_.CreateDirectory(p); }
  kv::Status DeleteFile(const std::string& p) override { return base_.DeleteFile(p); }
  kv::Status RemoveDirectory(const std::string& p) override { return base_.RemoveDirectory(p); }
  bool DeleteTree(const std::string& p) override { return base_.DeleteTree(p); }
  kv::Status CopyFile(const std::string& s, const std::string& t, bool f) override {
    return base_.CopyFile(s, t, f);
  }
  bool ShellCopy(const std::string& s, const std::string& t) override {
    return base_.ShellCopy(s, t);
  }
  kv::Status ListDirectory(const std::string& f, std::vector<kv::DirEntry>* e) override {
    return base_.ListDirectory(f, e);
  }
  kv::Status FindFile(const std::string& p, kv::DirEntry* e) override {
    return base_.FindFile(p, e);
  }
  kv::Status OpenForRead(const std::string& p, kv::ShareMode s,
                         std::unique_ptr<kv::ReadableFile>* f) override {
    return base_.OpenForRead(p, s, f);
  }
  kv::Status ReadFileBytes(const std::string& p, std::string* b) override {
    return base_.ReadFileBytes(p, b);
  }
  kv::Status WriteFileBytes(const std::string& p, std::string_view b) override {
    return base_.WriteFileBytes(p, b);
  }
  kv::Status GetFileVersion(const std::string& p, kv::FileVersion* v) override {
    return base_.GetFileVersion(p, v);
  }
  std::string SpecialFolderPath(int c) override { return base_.SpecialFolderPath(c); }
  std::string GetEnvironmentVariable(const std::string& n) override {
    return base_.GetEnvironmentVariable(n);
  }
  std::string ExpandEnvironmentStrings(const std::string& t) override {
    return base_.ExpandEnvironmentStrings(t);
  }
  kv::Status SetCurrentDirectory(const std::string& p) override {
    return base_.SetCurrentDirectory(p);
  }
  std::string GetCurrentDirectory() override { return base_.GetCurrentDirectory(); }
  kv::Status ShellOpen(const std::string& t) override { return base_.ShellOpen(t); }
  kv::Status ShellStart(const std::string& p, const std::string& a) override {
    return base_.ShellStart(p, a);
  }
  std::string HostToWindows(const std::string& h) override { return base_.HostToWindows(h); }
  std::string WindowsToHost(const std::string& w) override { return base_.WindowsToHost(w); }
  uint32_t LogicalDrives() override { return base_.LogicalDrives(); }
  uint32_t DriveType(const std::string& r) override { return base_.DriveType(r); }
  kv::Status DiskFreeSpace(const std::string& r, kv::DiskSpace* s) override {
    return base_.DiskFreeSpace(r, s);
  }
  kv::Status VolumeInformation(const std::string& r, kv::VolumeInfo* i) override {
    return base_.VolumeInformation(r, i);
  }

 private:
  // Private, so an override that still wants the real behaviour calls the inherited method, for
  // instance ForwardingFiles::OpenForRead.
  kv::Files& base_;
};

class RecordingProcesses : public kv::Processes {
 public:
  // Reports success without starting anything. The list is shared with RunAndWait, so it shows the
  // order of the calls but not which of the two methods made an entry.
  kv::Status StartHidden(const std::string& command_line) override {
    started.push_back(command_line);
    return kv::Status::OK();
  }
  // Acts as a program that ran and ended with exit code 0, whatever the command. The code is
  // written without a null check, so callers must pass a real int.
  kv::Status RunAndWait(const std::string& command_line, int* exit_code) override {
    started.push_back(command_line);
    *exit_code = 0;
    return kv::Status::OK();
  }
  // Returns at once and leaves no entry in started, so waits in the code under test cost no time.
  void Sleep(int) override {}

  std::vector<std::string> started;
};

// base with its files and processes ports replaced where given; the one
// place the formats tests list every port.
inline kv::Platform PlatformWith(kv::Platform& base, kv::Files* files, kv::Processes* processes) {
  // The initializers are matched by position, so their order is fixed by kv::Platform. A null
  // files or processes keeps the port of base. A given one is used in place, not copied, so it
  // must outlive the returned platform, as must the ports taken from base.
  return kv::Platform{files ? *files : base.files,
                      base.registry,
                      processes ? *processes : base.processes,
                      base.system,
                      base.codepages,
                      base.text,
                      base.profile,
                      base.network,
                      base.complus};
}

}  // namespace kvtest

#endif  // KVINTA_TESTS_FORMATS_FORWARDING_PORTS_H_
