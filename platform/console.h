// Facts about the console the program was started from, for front ends
// that print progress.

#ifndef KVINTA_PLATFORM_CONSOLE_H_
#define KVINTA_PLATFORM_CONSOLE_H_

namespace kv {

// True when the program's standard error is a terminal (a console window),
// where a status line can be rewritten in place; false when it goes to a
// file or a pipe.
bool StandardErrorIsTerminal();

}  // namespace kv

#endif  // KVINTA_PLATFORM_CONSOLE_H_
