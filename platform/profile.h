// Profile port: the INI profile functions (GetPrivateProfileString,
// WritePrivateProfileString) on a file given by its Windows path. Section and
// key names are matched without regard to case; the first of duplicate
// sections or keys wins; a new key goes at the end of its section, a new
// section at the end of the file.

#ifndef KVINTA_PLATFORM_PROFILE_H_
#define KVINTA_PLATFORM_PROFILE_H_

#include <string>

#include "platform/status.h"

namespace kv {

class Profile {
 public:
  virtual ~Profile() = default;
  // The value of key in section, with surrounding blanks removed; def when
  // the file, the section or the key is missing.
  virtual std::string ReadString(const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& def) = 0;
  // Writes key=value into section, creating the file and the section when
  // needed. Fails when the file cannot be written (read-only, missing
  // folder, a folder in its place).
  virtual Status WriteString(const std::string& file, const std::string& section,
                             const std::string& key, const std::string& value) = 0;

  // Integer reads as the settings file needs them: decimal, or hexadecimal
  // with a leading "0x" or "$"; def when missing or not a valid integer.
  int ReadInteger(const std::string& file, const std::string& section, const std::string& key,
                  int def);
  // True when the stored integer is not 0; def when missing or invalid.
  bool ReadBool(const std::string& file, const std::string& section, const std::string& key,
                bool def);
};

// Parses an INI integer: optional sign, decimal digits, or "0x"/"$" and
// hexadecimal digits, nothing else. False when text is not such a number.
bool ParseProfileInteger(const std::string& text, int* value);

}  // namespace kv

#endif  // KVINTA_PLATFORM_PROFILE_H_
