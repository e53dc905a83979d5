// Questions and messages to the user during commands and runs. A window
// shows message boxes; the CLI answers on stderr; tests record them.

#ifndef KVINTA_ENGINE_USER_INTERFACE_H_
#define KVINTA_ENGINE_USER_INTERFACE_H_

#include <string>

namespace kv {

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // A modal message box with the error icon.
  virtual void ShowError(const std::string& message, const std::string& caption) = 0;
  // A modal information message.
  virtual void ShowMessage(const std::string& message) = 0;
  // An OK/Cancel confirmation; true for OK.
  virtual bool Confirm(const std::string& question) = 0;
  // Lets waiting window messages be processed (a long walk keeps the window
  // responsive and lets Stop act). No-op without a window.
  virtual void ProcessMessages() = 0;
};

}  // namespace kv

#endif  // KVINTA_ENGINE_USER_INTERFACE_H_
