/*
 * Keeps an INI file as a list of lines, each holding its original text beside the folded names and
 * unquoted value parsed from it. Lookups compare the folded names, while Serialize writes only the
 * original texts, which is how comments and odd spacing survive an edit. Any change to a line must
 * therefore go through ParseLine, or the text and the parsed fields would disagree.
 */
#include "platform/simulated/ini_document.h"

#include "platform/ascii.h"
#include "platform/posix/icu_text.h"

namespace kv {
namespace {

constexpr size_t npos = static_cast<size_t>(-1);

// Takes off one matching pair only: ""a"" becomes "a" with its inner quotes, while a lone quote or
// a mixed pair stays as it is.
std::string Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return std::string(v.substr(1, v.size() - 2));
  }
  return std::string(v);
}

}  // namespace

IniDocument::Line IniDocument::ParseLine(std::string_view text) {
  Line line;
  line.text = std::string(text);
  const std::string_view t = TrimBlanks(text);
  if (t.empty() || t.front() == ';') return line;
  if (t.front() == '[') {
    // In "[Net]" the bracket is at 4, so the name is the 3 characters from 1. Text after the
    // bracket is ignored, and without a bracket the name runs to the end of the line.
    const size_t close = t.find(']');
    const std::string_view name = TrimBlanks(
        t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    line.kind = Line::kSection;
    line.section = FoldCase(name);
    return line;
  }
  // Only the first "=" separates, so "Path=a=b" has the value "a=b".
  const size_t eq = t.find('=');
  if (eq == std::string_view::npos) return line;
  const std::string_view key = TrimBlanks(t.substr(0, eq));
  if (key.empty()) return line;
  line.kind = Line::kKey;
  line.key = FoldCase(key);
  line.value = Unquote(TrimBlanks(t.substr(eq + 1)));
  return line;
}

IniDocument IniDocument::Parse(std::string_view text) {
  IniDocument doc;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    doc.lines_.push_back(ParseLine(text.substr(start, end - start)));
    // CR LF must count as one line end, or each such line would be followed by an empty one and
    // LineOf would report wrong numbers. "a", CR LF, CR LF, "b" gives three lines, the middle one
    // empty.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
  }
  return doc;
}

// The name must already be folded, since it is compared byte for byte.
size_t IniDocument::FindSection(const std::string& folded) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::kSection && lines_[i].section == folded) return i;
  }
  return npos;
}

bool IniDocument::Get(std::string_view section, std::string_view key, std::string* value) const {
  const size_t s = FindSection(FoldCase(TrimBlanks(section)));
  if (s == npos) return false;
  const std::string folded_key = FoldCase(TrimBlanks(key));
  // The search ends at the next header, so a key found only in a later section of the same name
  // counts as missing.
  for (size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
    if (lines_[i].kind == Line::kKey && lines_[i].key == folded_key) {
      *value = lines_[i].value;
      return true;
    }
  }
  return false;
}

std::string IniDocument::GetOr(std::string_view section, std::string_view key,
                               std::string_view def) const {
  std::string value;
  return Get(section, key, &value) ? value : std::string(def);
}

// Empty lines and comments are stored too, so index plus 1 is the line number in the parsed text;
// lines inserted by Set shift the numbers below them.
int IniDocument::LineOf(std::string_view section, std::string_view key) const {
  const size_t s = FindSection(FoldCase(TrimBlanks(section)));
  if (s == npos) return 0;
  if (TrimBlanks(key).empty()) return static_cast<int>(s) + 1;
  const std::string folded_key = FoldCase(TrimBlanks(key));
  for (size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
    if (lines_[i].kind == Line::kKey && lines_[i].key == folded_key) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::vector<std::string> IniDocument::Sections() const {
  std::vector<std::string> names;
  std::vector<std::string> seen;
  for (const Line& line : lines_) {
    if (line.kind != Line::kSection) continue;
    bool dup = false;
    for (const std::string& s : seen) dup = dup || s == line.section;
    if (dup) continue;
    seen.push_back(line.section);
    // line.section is folded, so the spelling to show is cut from the text again.
    const std::string_view t = TrimBlanks(line.text);
    const size_t close = t.find(']');
    names.emplace_back(TrimBlanks(
        t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
  }
  return names;
}

// Names come back as spelled in the file, but duplicates are found by their folded form, so "Dpi"
// hides a later "DPI".
std::vector<std::pair<std::string, std::string>> IniDocument::Entries(
    std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> out;
  const size_t s = FindSection(FoldCase(TrimBlanks(section)));
  if (s == npos) return out;
  std::vector<std::string> seen;
  for (size_t i = s + 1; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
    const Line& line = lines_[i];
    if (line.kind != Line::kKey) continue;
    bool dup = false;
    for (const std::string& k : seen) dup = dup || k == line.key;
    if (dup) continue;
    seen.push_back(line.key);
    const std::string_view t = TrimBlanks(line.text);
    out.emplace_back(std::string(TrimBlanks(t.substr(0, t.find('=')))), line.value);
  }
  return out;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view sec = TrimBlanks(section);
  const std::string_view k = TrimBlanks(key);
  const std::string text = std::string(k) + "=" + std::string(value);
  const size_t s = FindSection(FoldCase(sec));
  if (s == npos) {
    lines_.push_back(ParseLine("[" + std::string(sec) + "]"));
    lines_.push_back(ParseLine(text));
    return;
  }
  const std::string folded_key = FoldCase(k);
  // Starting at the header lets a section without entries take the key directly below it.
  size_t last_entry = s;
  size_t i = s + 1;
  for (; i < lines_.size() && lines_[i].kind != Line::kSection; ++i) {
    if (lines_[i].kind == Line::kKey && lines_[i].key == folded_key) {
      // The key keeps the spelling it was first written with.
      const std::string_view old = lines_[i].text;
      // old points into the line being replaced, so the new text is built in full before the
      // assignment overwrites it.
      lines_[i] = ParseLine(std::string(TrimBlanks(old.substr(0, old.find('=')))) + "=" +
                            std::string(value));
      return;
    }
    // Comments count as entries here, blank lines do not. With the header at 0, a key at 1, a
    // blank line at 2 and the next header at 3, the new key goes in at 2 and the blank line still
    // separates the sections.
    if (!TrimBlanks(lines_[i].text).empty()) last_entry = i;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(last_entry + 1), ParseLine(text));
}

std::string IniDocument::Serialize() const {
  std::string out;
  for (const Line& line : lines_) {
    out += line.text;
    out += "\r\n";
  }
  // Each line gets CR LF whatever ended it when read, including a last line that had no line end.
  return out;
}

}  // namespace kv
