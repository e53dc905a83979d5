/*
 * Quotes text for command lines and splits argument text back into arguments. QuotedArgument and
 * SplitArguments mirror each other: both hold back a run of backslashes until the next character
 * shows whether a quote follows.
 */
#include "platform/command_line.h"

namespace kv {

std::string RedirectionTarget(const std::string& path) {
  return path.find_first_of(" &|<>^") == std::string::npos ? path : "\"" + path + "\"";
}

std::string QuotedArgument(std::string_view argument) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    // Only counted here; a\"b is written as "a\\\"b", one backslash becoming two plus one for the
    // quote.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; others
    // stand as they are.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string argument;
  bool started = false;
  bool quoted = false;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      size_t n = 0;
      while (i < text.size() && text[i] == '\\') {
        ++n;
        ++i;
      }
      started = true;
      if (i < text.size() && text[i] == '"') {
        argument.append(n / 2, '\\');
        // With an even count the quote stays unread, and the next pass treats it as a grouping
        // quote.
        if (n % 2 == 1) {
          argument += '"';
          ++i;
        }
      } else {
        argument.append(n, '\\');
      }
    } else if (c == '"') {
      // Set even when no character follows, so "" yields an empty argument.
      started = true;
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        argument += '"';
        i += 2;
      } else {
        quoted = !quoted;
        ++i;
      }
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (started) arguments.push_back(std::move(argument));
      argument.clear();
      started = false;
      ++i;
    } else {
      argument += c;
      started = true;
      ++i;
    }
  }
  // An unclosed quote runs to the end of the text.
  if (started) arguments.push_back(std::move(argument));
  return arguments;
}

}  // namespace kv
