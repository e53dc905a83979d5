#include "platform/console.h"

#include <unistd.h>

namespace kv {

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace kv
