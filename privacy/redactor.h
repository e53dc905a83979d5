// Redaction of a result: every file of a folder (a workspace or an opened
// result) read in its stored encoding, the names the result itself gives
// gathered first, then each file written into another folder with every
// value found replaced by its token. Binary files, which cannot be cleaned,
// are left out. Kvinta_redacted.txt, written into the target, says which
// kinds were hidden and which files were left out (never a value).
//
// With no target folder the same pass only counts: the preview shows
// exactly the replacements a redaction with the same tokens makes.

#ifndef KVINTA_PRIVACY_REDACTOR_H_
#define KVINTA_PRIVACY_REDACTOR_H_

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "privacy/finder.h"
#include "privacy/text_view.h"
#include "privacy/token_map.h"

namespace kv::privacy {

inline constexpr char kRedactedListName[] = "Kvinta_redacted.txt";
// How many examples of each kind the report keeps.
inline constexpr size_t kExamplesPerKind = 3;

struct KindCount {
  size_t count = 0;  // replacements made
  // Distinct values first seen, as original -> token (at most
  // kExamplesPerKind).
  std::vector<std::pair<std::string, std::string>> examples;
};

struct RedactReport {
  std::array<KindCount, kKindCount> kinds;
  std::vector<std::string> left_out;  // binary files, by name
  size_t files = 0;                   // text files cleaned
  size_t total() const;
};

class Redactor {
 public:
  // platform, tokens must outlive the redactor.
  Redactor(Platform& platform, TokenMap& tokens, Rules rules);
  Redactor(const Redactor&) = delete;
  Redactor& operator=(const Redactor&) = delete;

  // Adds a value to hide beyond what the files name (the current user, the
  // computer name of the machine).
  void AddKnownValue(Kind kind, const std::string& value);

  // Redacts every file directly in source (names in skip left alone) into
  // target, which must exist; with target empty, only counts. The source is
  // never written. Fails on the first file that cannot be read or written.
  [[nodiscard]] Status Run(const std::string& source, const std::string& target,
                           const std::vector<std::string>& skip, RedactReport* report);

  // Redacts one file's bytes as stored under name; false for a binary file.
  bool RedactBytes(const std::string& name, const std::string& bytes, std::string* out,
                   RedactReport* report, Status* error);

 private:
  void AddValueForms(Kind kind, const std::string& value);
  std::string RedactName(const std::string& name, RedactReport* report, Status* error);

  Platform& platform_;
  TokenMap& tokens_;
  Finder finder_;
  SingleByteTables tables_;
  // Views kept from file to file, with and without the way back to the
  // stored bytes.
  TextView view_;
  TextView reading_view_;
};

// The contents of Kvinta_redacted.txt (UTF-8; written in the ANSI page).
std::string RedactedListText(const RedactReport& report);

}  // namespace kv::privacy

#endif  // KVINTA_PRIVACY_REDACTOR_H_
