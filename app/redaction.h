// Saving a result with personal data hidden: the folder of a result (the
// workspace, or a .kv opened elsewhere) is redacted into a staging
// workspace of its own, KV_Redact in the temporary folder, which is packed
// as "Сохранить информацию..." packs and removed afterwards. The result
// folder itself is never changed. The key, the mapping and the customer's
// rules live in the key folder (the user's data folder), never in a result.

#ifndef KVINTA_APP_REDACTION_H_
#define KVINTA_APP_REDACTION_H_

#include <functional>
#include <string>
#include <vector>

#include "engine/collect_context.h"
#include "privacy/redactor.h"
#include "resultfile/result_file.h"

namespace kv {

// The user's data folder for the key and mapping: LocalAppData\Kvinta.
std::string DefaultKeyFolder(Platform& platform);

// What a redaction needs besides the result.
struct RedactionSetup {
  std::string key_folder;  // Windows path
  // Extra rules files (Windows paths); rules.txt in the key folder is read
  // too when it exists.
  std::vector<std::string> rules_files;
};

class Redaction {
 public:
  // Opens the key (made on first use), the mapping and the rules. ctx
  // supplies the platform and the log.
  Redaction(CollectContext& ctx, RedactionSetup setup);
  // Why the redaction cannot run (damaged key or rules); empty when it can.
  const std::string& error() const { return error_; }

  // Counts what redacting folder would replace, writing nothing.
  bool Preview(const std::string& folder, privacy::RedactReport* report);

  // Redacts folder into the staging workspace and packs it into target (a
  // Windows path, never overwritten) as SaveResultFile does; saves the
  // mapping. False with error() set when something failed.
  bool Save(const std::string& folder, const std::string& target, CommandWait wait,
            privacy::RedactReport* report);

 private:
  std::unique_ptr<privacy::Redactor> MakeRedactor();

  CollectContext& ctx_;
  RedactionSetup setup_;
  std::string error_;
  std::string key_;
  privacy::Rules rules_;
  std::unique_ptr<privacy::TokenMap> tokens_;
};

}  // namespace kv

#endif  // KVINTA_APP_REDACTION_H_
