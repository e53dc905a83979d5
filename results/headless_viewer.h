// What a viewer model needs when no window shows it: prompts that nobody
// answers and a fixed-pitch text measure. kvinta-cli and the archive read
// results through a viewer model this way.

#ifndef KVINTA_RESULTS_HEADLESS_VIEWER_H_
#define KVINTA_RESULTS_HEADLESS_VIEWER_H_

#include <string>
#include <string_view>

#include "viewer/viewer_model.h"

namespace kv {

// Without a window, input boxes are cancelled and messages go to stderr.
class ConsolePrompts : public ViewerPrompts {
 public:
  bool AskText(const std::string&, const std::string&, std::string*) override { return false; }
  void ShowMessage(const std::string& message) override;
};

// A fixed-pitch measure: seven pixels a character.
class CharacterMeasure : public TextMeasure {
 public:
  int TextWidth(std::string_view text) override;
};

}  // namespace kv

#endif  // KVINTA_RESULTS_HEADLESS_VIEWER_H_
