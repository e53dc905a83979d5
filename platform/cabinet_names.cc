/*
 * Rebuilds an archive member's name as a relative path. A leading drive and root are stripped
 * first, then each component is filtered, cleaned and checked against the device names, and the
 * survivors are joined with backslashes. Each kind of change sets a flag or adds a note, so a
 * repeated change is reported once. For example, "C:\..\con.txt" becomes "_con.txt" with four
 * notes.
 */
#include "platform/cabinet_names.h"

#include <cctype>
#include <vector>

namespace kv {
namespace {

// Device names are ASCII; other letters stay as they are.
std::string AsciiLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool IsReservedDevice(std::string_view component) {
  // The device name counts with any extension: "con.txt" opens CON.
  const std::string base = AsciiLower(component.substr(0, component.find('.')));
  static const char* const kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* device : kDevices) {
    if (base == device) return true;
  }
  // Matches "com1" to "com9" and "lpt1" to "lpt9"; "com0" and "com10" are ordinary names.
  if (base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0) &&
      base[3] >= '1' && base[3] <= '9') {
    return true;
  }
  return false;
}

bool IsForbidden(unsigned char c) {
  return c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' ||
         c == '*';
}

}  // namespace

bool SafeMemberPath(std::string_view stored, std::string* safe_path, std::string* note) {
  std::vector<std::string> notes;
  std::string_view rest = stored;
  // A drive letter ("C:") or a root: the name would leave the folder.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    rest.remove_prefix(2);
    notes.push_back("drive letter removed");
  }
  // Checked after the drive letter is gone, so "C:\x" loses both. All leading separators go, which
  // also covers "\\server\x".
  if (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) {
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
    notes.push_back("root removed");
  }

  std::vector<std::string> parts;
  bool climbed = false, cleaned = false, device = false;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = rest.size();
    std::string part(rest.substr(start, end - start));
    start = end + 1;
    if (part.empty() || part == ".") continue;
    // Dropped, not resolved against the component before it: "a\..\b" becomes "a\b".
    if (part == "..") {
      climbed = true;
      continue;
    }
    for (char& c : part) {
      if (IsForbidden(static_cast<unsigned char>(c))) {
        c = '_';
        cleaned = true;
      }
    }
    // Windows ignores trailing dots and spaces, so they go before the device check; otherwise "con
    // " would not match "con".
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
      part.pop_back();
      cleaned = true;
    }
    // A component of dots or spaces alone, such as "...", has nothing left by now.
    if (part.empty()) continue;
    if (IsReservedDevice(part)) {
      part.insert(part.begin(), '_');
      device = true;
    }
    parts.push_back(std::move(part));
  }
  if (climbed) notes.push_back("\"..\" removed");
  if (cleaned) notes.push_back("characters a file name cannot hold replaced");
  if (device) notes.push_back("device name renamed");

  safe_path->clear();
  for (const std::string& part : parts) {
    if (!safe_path->empty()) *safe_path += '\\';
    *safe_path += part;
  }
  note->clear();
  for (const std::string& n : notes) {
    if (!note->empty()) *note += ", ";
    *note += n;
  }
  return !safe_path->empty();
}

}  // namespace kv
