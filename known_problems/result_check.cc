#include "known_problems/result_check.h"

#include <memory>

#include "archive/result_adder.h"

namespace kv {

Status CheckResultFile(Platform& platform, const std::string& host_file, const RuleSet& set,
                       CheckReport* report) {
  std::unique_ptr<ArchiveStore> store;
  if (Status opened = OpenArchive(":memory:", platform.text, &store); !opened.ok()) return opened;
  AddedFile added;
  // Only the path is kept: the bytes would be copied into memory for nothing.
  if (Status read = AddResultFile(platform, *store, host_file, true, &added); !read.ok())
    return read;
  RunRules(*store, set, "", report);
  return Status::OK();
}

}  // namespace kv
