// Fuzzes opening a cabinet and extracting every member under its safe name:
// no crash, no hang, and nothing written outside the target folder.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/cabinet_names.h"
#include "platform/posix/cabinet_reader.h"
#include "platform/posix/icu_codepages.h"

namespace {

// Removes a folder tree made by the extraction.
void RemoveTree(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      // Following "." would recurse without end and ".." would climb out of the tree, so both are
      // skipped.
      if (name == "." || name == "..") continue;
      const std::string child = path + "/" + name;
      struct stat st;
      // lstat reports a symbolic link itself, so a link to a folder is unlinked as an entry and
      // its target is never walked.
      if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        RemoveTree(child);
      } else {
        unlink(child.c_str());
      }
    }
    closedir(d);
  }
  // rmdir removes only an empty folder, which is why the children go first.
  rmdir(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::IcuCodePages codepages(1251, 866);
  char root_template[] = "/tmp/kvfuzz-XXXXXX";
  if (mkdtemp(root_template) == nullptr) return 0;
  // Copied only after mkdtemp, which writes the unique name over the X characters in place.
  const std::string root = root_template;
  const std::string cab = root + "/input.kv";
  const std::string slot = root + "/slot";
  mkdir(slot.c_str(), 0755);
  if (FILE* f = std::fopen(cab.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  std::unique_ptr<kv::CabinetReader> reader;
  if (kv::CabinetReader::Open(cab, codepages, &reader).ok()) {
    for (size_t i = 0; i < reader->members().size() && i < 64; ++i) {
      std::string safe, note;
      if (!kv::SafeMemberPath(reader->members()[i].name, &safe, &note)) continue;
      std::string host = slot;
      size_t start = 0;
      // Creates each parent folder in turn: for "a\b\c.txt" it makes slot/a, then slot/a/b, and
      // leaves "c.txt" for the last step. The result of mkdir is ignored because an earlier member
      // may have made the same folder.
      for (size_t pos; (pos = safe.find('\\', start)) != std::string::npos; start = pos + 1) {
        host += "/" + safe.substr(start, pos - start);
        mkdir(host.c_str(), 0755);
      }
      host += "/" + safe.substr(start);
      // Members declaring 16 MiB (1 << 24 bytes) or more are skipped to keep a run short. A failed
      // extraction is an acceptable outcome.
      if (reader->members()[i].size < (1u << 24)) (void)reader->Extract(i, host);
    }
  }
  // Nothing may appear beside the slot and the input.
  if (DIR* d = opendir(root.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != ".." && name != "input.kv" && name != "slot") __builtin_trap();
    }
    closedir(d);
  }
  RemoveTree(root);
  return 0;
}
