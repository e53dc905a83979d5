// The viewer as kvinta-cli uses it: the viewer model over a session's
// machine, with prompts nobody answers and column widths measured in
// characters, and the text of what a slot's pane shows.

#ifndef KVINTA_CLI_VIEWER_SESSION_H_
#define KVINTA_CLI_VIEWER_SESSION_H_

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/session.h"
#include "viewer/viewer_model.h"

namespace kv::cli {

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

class ViewerSession {
 public:
  explicit ViewerSession(Session& session) : model_(session.platform(), prompts_, measure_) {}

  ViewerModel& model() { return model_; }

  // Selects the node with exactly this caption, which shows it in both
  // slots. False (nothing shown) when no node has it.
  bool ShowNode(const std::string& caption);

  // What the slot's pane shows: the text pane's paragraphs, or the table's
  // rows (header first, cells joined by a tab, trailing empty or blank
  // cells left out).
  std::vector<std::string> PaneLines(int slot);

 private:
  ConsolePrompts prompts_;
  CharacterMeasure measure_;
  ViewerModel model_;
};

}  // namespace kv::cli

#endif  // KVINTA_CLI_VIEWER_SESSION_H_
