// machine.ini of a machine profile, read strictly. A profile describes a
// whole machine, and a key the loader never reads (a misspelt name, a
// section in the wrong place) would silently leave the machine with a
// default the author did not mean; so every line must be a section header,
// a "key = value" line, a comment or blank, and every section and key must be
// one the loader reads. Errors name the file and the line:
//   /path/machine.ini:23: [Hardware] Foo: unknown key

#ifndef KVINTA_PLATFORM_SIMULATED_MACHINE_INI_H_
#define KVINTA_PLATFORM_SIMULATED_MACHINE_INI_H_

#include <span>
#include <string>
#include <string_view>

#include "platform/simulated/ini_document.h"
#include "platform/status.h"

namespace kv {

// The folders a machine names, as [Folders] keys with their defaults:
// "{U}" is the user's name, "{P}" the user's profile folder, "{F}" the
// program files folder of a 32-bit program, "{W}" the Windows folder.
struct MachineFolderRow {
  int csidl;  // -1: not a special folder
  const char* key;
  const char* fallback;
};
std::span<const MachineFolderRow> MachineFolderRows();

// Reads machine.ini's UTF-8 text (a byte-order mark allowed). Lines whose
// first non-blank character is ';' or '#' are comments. Fails, naming
// ini_path, the line and the key, on a line that is not a section header, a
// key, a comment or blank; a key before the first section; an unknown
// section; an unknown key of a section whose keys are fixed; a section or a
// key given twice; a value that is not a boolean where one is expected (an
// empty value counts as missing). The values of other kinds are checked
// where they are read (their messages start with IniPlace).
Status ParseMachineIni(std::string_view text, const std::string& ini_path, IniDocument* ini);

// "ini_path:line" of the key (of the section's header when key is empty),
// or ini_path alone when the document lacks it: the start of a message about
// that key.
std::string IniPlace(const IniDocument& ini, const std::string& ini_path, std::string_view section,
                     std::string_view key);

// 0/1, true/false, yes/no in any case.
bool ParseIniBool(std::string_view text, bool* value);

// A boolean key checked by ParseMachineIni: def when missing or empty.
bool MachineIniBool(const IniDocument& ini, std::string_view section, std::string_view key,
                    bool def);

}  // namespace kv

#endif  // KVINTA_PLATFORM_SIMULATED_MACHINE_INI_H_
