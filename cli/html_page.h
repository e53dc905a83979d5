// What the commands that write self-contained web pages share: escaping
// text for HTML and writing the page where the user named it.

#ifndef KVINTA_CLI_HTML_PAGE_H_
#define KVINTA_CLI_HTML_PAGE_H_

#include <string>

#include "platform/files.h"

namespace kv::cli {

// text with <, >, & and " as entities.
std::string HtmlEscape(const std::string& text);

// Writes page to the host path path through the files port, so a name
// beyond the ANSI code page works on Windows too; on failure prints "kvinta-cli: cannot
// write" with the reason on standard error and returns false.
bool WritePage(Files& files, const std::string& path, const std::string& page);

}  // namespace kv::cli

#endif  // KVINTA_CLI_HTML_PAGE_H_
