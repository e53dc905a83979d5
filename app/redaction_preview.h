// The preview shown before a result is saved with personal data hidden: one
// row per kind found, with its count and a few examples in their original
// and token form, the files that will be left out, and the user's choice to
// go on or cancel. Toolkit-free: a dialog renders it and forwards the
// choice.

#ifndef KVINTA_APP_REDACTION_PREVIEW_H_
#define KVINTA_APP_REDACTION_PREVIEW_H_

#include <string>
#include <vector>

#include "privacy/redactor.h"

namespace kv {

struct PreviewRow {
  std::string caption;   // the kind's caption
  size_t count = 0;      // replacements to be made
  std::string examples;  // "value → token, value → token"
};

class RedactionPreview {
 public:
  enum class Choice { kUndecided, kGoOn, kCancel };

  explicit RedactionPreview(const privacy::RedactReport& report);

  const std::vector<PreviewRow>& rows() const { return rows_; }
  const std::vector<std::string>& left_out() const { return left_out_; }
  // The preview as lines of text: the rows, then the files left out.
  std::vector<std::string> Lines() const;

  void GoOn() { choice_ = Choice::kGoOn; }
  void Cancel() { choice_ = Choice::kCancel; }
  Choice choice() const { return choice_; }

 private:
  std::vector<PreviewRow> rows_;
  std::vector<std::string> left_out_;
  Choice choice_ = Choice::kUndecided;
};

}  // namespace kv

#endif  // KVINTA_APP_REDACTION_PREVIEW_H_
