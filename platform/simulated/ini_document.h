// An INI file in memory with the semantics of the Windows profile functions
// (GetPrivateProfileString, WritePrivateProfileString): section and key names
// compared without regard to case and with surrounding blanks removed, the
// first of duplicate sections and keys wins, values lose surrounding blanks
// and one pair of enclosing quotes, lines beginning with ';' are comments,
// keys before the first section are not seen. Everything else in the file is
// kept as it stands when a value is written.

#ifndef KVINTA_PLATFORM_SIMULATED_INI_DOCUMENT_H_
#define KVINTA_PLATFORM_SIMULATED_INI_DOCUMENT_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kv {

class IniDocument {
 public:
  // Reads UTF-8 text with CR LF, LF or CR line ends. Never fails: a line
  // that is neither a section, a key nor a comment is kept and ignored.
  static IniDocument Parse(std::string_view utf8_text);

  // The value of key in the first section named section. False when
  // either is missing.
  bool Get(std::string_view section, std::string_view key, std::string* value) const;
  std::string GetOr(std::string_view section, std::string_view key, std::string_view def) const;
  // The 1-based number of the line Get reads the key from; with an empty
  // key, of the section's header. 0 when missing.
  int LineOf(std::string_view section, std::string_view key) const;

  // Section names in file order (duplicates once, first spelling).
  std::vector<std::string> Sections() const;
  // The keys and values of the first section named section, in file order
  // (the first of duplicate keys only).
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // WritePrivateProfileString: replaces the key's line in place, or adds
  // "key=value" after the section's last entry, or adds the section (after
  // an empty line when the file is not empty) at the end.
  void Set(std::string_view section, std::string_view key, std::string_view value);

  // The lines, each followed by CR LF.
  std::string Serialize() const;

 private:
  struct Line {
    std::string text;     // as read or written
    std::string section;  // folded name, for section lines
    std::string key;      // folded name, for key lines
    std::string value;    // unquoted value, for key lines
    enum Kind { kOther, kSection, kKey } kind = kOther;
  };

  static Line ParseLine(std::string_view text);
  // Index of the first section line named section (folded), or npos.
  size_t FindSection(const std::string& folded) const;

  std::vector<Line> lines_;
};

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_INI_DOCUMENT_H_
