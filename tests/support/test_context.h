// Everything a collector or a result-file service works with, over the
// platform of a simulated machine, with a user interface that records what
// it was asked to show.

#ifndef KVINTA_TESTS_SUPPORT_TEST_CONTEXT_H_
#define KVINTA_TESTS_SUPPORT_TEST_CONTEXT_H_

#include <string>
#include <vector>

#include "engine/collect_context.h"

namespace kvtest {

// The program's fixed pauses shortened a hundredfold, so that a test walks
// the same waits in milliseconds.
inline kv::FixedWaits ShortWaits() {
  kv::FixedWaits waits;
  waits.after_reg_export /= 100;
  waits.after_earlier_result /= 100;
  waits.slot_pause /= 100;
  waits.cabinet_poll /= 100;
  waits.cabinet_still /= 100;
  return waits;
}

class RecordingUi : public kv::UserInterface {
 public:
  void ShowError(const std::string& message, const std::string& caption) override {
    errors.push_back(caption + ": " + message);
  }
  void ShowMessage(const std::string& message) override { messages.push_back(message); }
  bool Confirm(const std::string& question) override {
    questions.push_back(question);
    return confirm_answer;
  }
  void ProcessMessages() override { ++pumps; }

  std::vector<std::string> errors;
  std::vector<std::string> messages;
  std::vector<std::string> questions;
  bool confirm_answer = true;
  int pumps = 0;
};

class TestContext {
 public:
  explicit TestContext(kv::Platform& platform)
      : log(platform.files, platform.codepages), ctx_{platform, settings,    log,
                                                      summary,  copy_buffer, scratch_buffer,
                                                      run,      ui,          nullptr} {
    ctx_.waits = ShortWaits();
  }

  kv::CollectContext& ctx() { return ctx_; }

  // The event log's paragraphs, one text each.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const kv::LogParagraph& p : log.paragraphs()) lines.push_back(p.text);
    return lines;
  }

  kv::Settings settings;
  kv::EventLog log;
  kv::RunSummary summary;
  kv::TextList copy_buffer;
  kv::TextList scratch_buffer;
  kv::RunState run;
  RecordingUi ui;

 private:
  kv::CollectContext ctx_;
};

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_TEST_CONTEXT_H_
