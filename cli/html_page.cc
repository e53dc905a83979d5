/*
 * Escapes text for HTML and writes a finished page through the files port, reporting a failure on
 * stderr.
 */
#include "cli/html_page.h"

#include <iostream>

namespace kv::cli {

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Each input character is replaced once, so the & of an added entity is not escaped again.
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool WritePage(Files& files, const std::string& path, const std::string& page) {
  const std::string target = files.HostToWindows(path);
  // An empty target becomes a failed status, so both failures share one error branch.
  const Status written = target.empty() ? Status::NotFound("outside the machine's drives")
                                        : files.WriteFileBytes(target, page);
  if (!written.ok()) {
    std::cerr << "kvinta-cli: cannot write " << path << ": " << written.message() << '\n';
    return false;
  }
  return true;
}

}  // namespace kv::cli
