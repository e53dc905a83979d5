// Viewer prompts whose answers a test scripts in advance, recording every
// question asked and every message shown.

#ifndef KVINTA_TESTS_SUPPORT_SCRIPTED_PROMPTS_H_
#define KVINTA_TESTS_SUPPORT_SCRIPTED_PROMPTS_H_

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "viewer/viewer_model.h"

namespace kvtest {

class ScriptedPrompts : public kv::ViewerPrompts {
 public:
  // Records "title | label | pre-filled value" and gives the next answer;
  // with none left, or a nullopt one, the box is cancelled.
  bool AskText(const std::string& title, const std::string& label, std::string* value) override {
    asked.push_back(title + " | " + label + " | " + *value);
    if (answers.empty()) return false;
    std::optional<std::string> answer = answers.front();
    answers.pop_front();
    if (!answer) return false;
    *value = *answer;
    return true;
  }
  void ShowMessage(const std::string& message) override { messages.push_back(message); }

  std::deque<std::optional<std::string>> answers;  // nullopt: Cancel
  std::vector<std::string> asked;
  std::vector<std::string> messages;
};

}  // namespace kvtest

#endif  // KVINTA_TESTS_SUPPORT_SCRIPTED_PROMPTS_H_
