// Small text helpers over ASCII, shared by the parsers, the console tools
// and the front ends: case folding of the 26 Latin letters only (whatever
// the process locale, so bytes of 1251, 866 or UTF-8 text pass unchanged)
// and trimming. Text by the locale goes through the text port instead.

#ifndef KVINTA_PLATFORM_ASCII_H_
#define KVINTA_PLATFORM_ASCII_H_

#include <string>
#include <string_view>

namespace kv {

inline char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// text with its Latin capitals made small.
std::string AsciiLower(std::string_view text);

// Whether a and b are the same but for the case of Latin letters.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);

// s without the spaces and tabs at either end.
std::string_view TrimBlanks(std::string_view s);

// s without white space (space, tab, line feed, carriage return, vertical
// tab, form feed) at either end.
std::string_view TrimSpace(std::string_view s);

}  // namespace kv

#endif  // KVINTA_PLATFORM_ASCII_H_
