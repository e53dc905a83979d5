// The console the program was started from: its arguments, where its
// standard output and error go, and whether a status line can be rewritten
// in place. For front ends that print.

#ifndef KVINTA_PLATFORM_CONSOLE_H_
#define KVINTA_PLATFORM_CONSOLE_H_

#include <string>
#include <vector>

namespace kv {

// The program's command-line arguments in UTF-8, program name first. On
// Windows they are read as UTF-16 from the system (argv holds them in the
// ANSI code page, which cannot hold every name); elsewhere argv as given.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// A variable of the environment the program was started with, in UTF-8;
// empty when unset. On Windows read as UTF-16 from the system (getenv gives
// the ANSI code page, which cannot hold every name); elsewhere as getenv
// gives it.
std::string EnvironmentVariable(const char* name);

// Makes std::cout and std::cerr take UTF-8 text. On Windows a console
// window gets it as UTF-16 (WriteConsoleW) and a file or pipe in the
// console's output code page; elsewhere the bytes go out unchanged. Call
// once at start, before anything is printed.
void SetUpConsoleOutput();

// True when the program's standard error is a terminal that takes the
// line-editing escapes "\r" and ESC "[K", so a status line can be rewritten
// in place; false for a file, a pipe or a console without them.
bool StandardErrorIsTerminal();

// True when the program's standard input is a terminal (a console window),
// so that a question asked on standard error can be answered; false when it
// comes from a file, a pipe or nothing, as in a script.
bool StandardInputIsTerminal();

}  // namespace kv

#endif  // KVINTA_PLATFORM_CONSOLE_H_
