// The user interface of kvinta-cli: message boxes and the viewer's prompts
// become lines on stderr, confirmations and input boxes are declined (nobody
// is there to answer), and there is no window whose messages need
// processing.

#ifndef KVINTA_CLI_CONSOLE_UI_H_
#define KVINTA_CLI_CONSOLE_UI_H_

#include <ostream>
#include <string>
#include <string_view>

#include "engine/user_interface.h"
#include "results/headless_viewer.h"

namespace kv::cli {

class ConsoleUi : public UserInterface {
 public:
  explicit ConsoleUi(std::ostream& err) : err_(err) {}

  // Prints caption ": " message; counts it as an error of the run.
  void ShowError(const std::string& message, const std::string& caption) override;
  // Prints message.
  void ShowMessage(const std::string& message) override;
  // Prints the question and answers Cancel.
  bool Confirm(const std::string& question) override;
  void ProcessMessages() override {}

  // How many errors were shown.
  int errors() const { return errors_; }

 private:
  std::ostream& err_;
  int errors_ = 0;
};

}  // namespace kv::cli

#endif  // KVINTA_CLI_CONSOLE_UI_H_
