/*
 * Loads the key, the token mapping and the rules once in the constructor, then redacts a folder
 * either just to count or into a staging folder that is packed through a second collection
 * context. The first failure is kept in error_, and both operations refuse to start once it is
 * set. The token map is shared by preview and save, while each pass gets a fresh redactor.
 */
#include "app/redaction.h"

#include "engine/primitives.h"
#include "platform/forwarding.h"
#include "privacy/key_store.h"

namespace kv {
namespace {

constexpr char kStagingFolder[] = "KV_Redact";

// The machine's files with the temporary folder moved to the staging
// folder, so the packing's workspace is the staging copy.
class StagingFiles : public FilesWrapper {
 public:
  StagingFiles(Files& target, std::string temp) : FilesWrapper(target), temp_(std::move(temp)) {}
  std::string TempPath() override { return temp_; }

 private:
  std::string temp_;
};

}  // namespace

std::string DefaultKeyFolder(Platform& platform) {
  return platform.files.SpecialFolderPath(csidl::kLocalAppData) + "\\Kvinta";
}

Redaction::Redaction(CollectContext& ctx, RedactionSetup setup)
    : ctx_(ctx), setup_(std::move(setup)), rules_(privacy::DefaultRules()) {
  Files& files = ctx.platform.files;
  privacy::KeyStore store(files, setup_.key_folder);
  if (Status s = store.LoadOrCreateKey(&key_); !s.ok()) {
    error_ = "the key in " + setup_.key_folder + " cannot be used: " + s.message();
    return;
  }
  tokens_ = std::make_unique<privacy::TokenMap>(key_, ctx.platform.text);
  if (Status s = store.LoadMapping(tokens_.get()); !s.ok()) {
    error_ = "the mapping " + store.MappingPath() + " cannot be read: " + s.message();
    return;
  }
  std::vector<std::string> rules_files = setup_.rules_files;
  // The key folder's own rules go to the front, so they are parsed before the extra files; all of
  // them are read into the same rules_, which starts from the defaults.
  if (files.FileExists(store.RulesPath()))
    rules_files.insert(rules_files.begin(), store.RulesPath());
  for (const std::string& path : rules_files) {
    std::string text, why;
    if (Status s = files.ReadFileBytes(path, &text); !s.ok()) {
      error_ = "the rules " + path + " cannot be read: " + s.message();
      return;
    }
    if (!privacy::ParseRules(text, &rules_, &why)) {
      error_ = "the rules " + path + ": " + why;
      return;
    }
  }
}

std::unique_ptr<privacy::Redactor> Redaction::MakeRedactor() {
  auto redactor = std::make_unique<privacy::Redactor>(ctx_.platform, *tokens_, rules_);
  // The machine that saves: its user and name, wherever they appear.
  redactor->AddKnownValue(privacy::Kind::kUserName, CurrentUserName(ctx_.platform));
  redactor->AddKnownValue(privacy::Kind::kComputerName, ctx_.platform.system.ComputerName());
  return redactor;
}

bool Redaction::Preview(const std::string& folder, privacy::RedactReport* report) {
  // After a key failure tokens_ is still null and MakeRedactor dereferences it, so this check has
  // to come first.
  if (!error_.empty()) return false;
  if (Status s = MakeRedactor()->Run(folder, "", kNotPackedNames, report); !s.ok()) {
    error_ = s.message();
    return false;
  }
  return true;
}

bool Redaction::Save(const std::string& folder, const std::string& target, CommandWait wait,
                     privacy::RedactReport* report) {
  if (!error_.empty()) return false;
  Platform& platform = ctx_.platform;
  Files& files = platform.files;
  const std::string staging_temp = files.TempPath() + kStagingFolder;
  const std::string staging = staging_temp + "\\KV_Temp";
  // Files left by an earlier save could otherwise be packed into this result.
  if (files.DirectoryExists(staging_temp)) (void)files.DeleteTree(staging_temp);
  if (Status s = files.CreateDirectory(staging_temp); !s.ok()) {
    error_ = "cannot create " + staging_temp + ": " + s.message();
    return false;
  }
  (void)files.CreateDirectory(staging);
  bool saved = false;
  if (Status s = MakeRedactor()->Run(folder, staging, kNotPackedNames, report); !s.ok()) {
    error_ = s.message();
  } else {
    privacy::KeyStore store(files, setup_.key_folder);
    // The mapping is saved before packing, so no result file is written with tokens that the
    // stored mapping lacks.
    if (Status m = store.SaveMapping(*tokens_); !m.ok()) {
      error_ = "the mapping " + store.MappingPath() + " cannot be saved: " + m.message();
    } else {
      // The trailing backslash is needed because callers append names directly to TempPath().
      StagingFiles staging_files(files, staging_temp + "\\");
      Platform staged{staging_files,      platform.registry,
                      platform.processes, platform.system,
                      platform.codepages, platform.text,
                      platform.profile,   platform.network,
                      platform.complus,   platform.materials_server};
      CollectContext staged_ctx(staged, ctx_.settings, ctx_.log, ctx_.summary, ctx_.copy_buffer,
                                ctx_.scratch_buffer, ctx_.run, ctx_.ui, nullptr);
      // The constructor does not take waits, so it is carried over separately.
      staged_ctx.waits = ctx_.waits;
      // The callback that supplies the save path answers with target, so the packing code needs no
      // dialog here.
      saved = SaveResultFile(
          staged_ctx, [&](const std::string&) { return target; }, wait);
      if (!saved) error_ = "the redacted result was not packed";
    }
  }
  (void)files.SetCurrentDirectory(files.TempPath());
  (void)files.DeleteTree(staging_temp);
  // The staging tree is removed whether or not packing worked, after the current directory has
  // moved out of it, since Windows does not remove a process's current directory.
  return saved;
}

}  // namespace kv
