// Command lines the program builds for cmd and the console tools, by the
// rules those programs read them with: cmd takes a redirection target as a
// file name (quotes group, "&|<>^" and blanks end it outside quotes); a
// program started from cmd splits its arguments by the C runtime's rules,
// where backslashes before a double quote escape it.

#ifndef KVINTA_PLATFORM_COMMAND_LINE_H_
#define KVINTA_PLATFORM_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

namespace kv {

// The target of "> TARGET" as cmd must read it: quoted when it holds a
// blank or one of cmd's operators, as it stands otherwise.
std::string RedirectionTarget(const std::string& path);

// One argument in double quotes that the C runtime gives back unchanged:
// the backslashes before a quote and before the closing quote are doubled
// (so "D:\Zelvant\" arrives as D:\Zelvant\, not as D:\Zelvant"), and a
// quote inside is escaped.
std::string QuotedArgument(std::string_view argument);

// The C runtime's split of a program's argument text into arguments:
// blanks outside double quotes separate; 2n backslashes before a quote give
// n backslashes and the quote groups, 2n+1 give n backslashes and a literal
// quote; other backslashes are literal; inside quotes a doubled quote is a
// literal one.
std::vector<std::string> SplitArguments(std::string_view text);

}  // namespace kv

#endif  // KVINTA_PLATFORM_COMMAND_LINE_H_
