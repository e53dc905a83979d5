// The sections of software.txt, the software environment of the machine:
// Windows, domain, computer and user, system folders, DCOM and its default
// levels, the firewall, UAC, DEP, Internet Explorer, the data-access
// components, the ODBC drivers and SQL Server.
//
// Every section appends its lines to the scratch buffer (ctx.scratch_buffer)
// with AddEntry; the caller saves the buffer as software.txt. Registry values
// are read through the 32-bit view. A missing key or value gives the
// section's missing-value text or no line; it is never an error.

#ifndef KVINTA_COLLECT_SYSTEM_SOFTWARE_SECTIONS_H_
#define KVINTA_COLLECT_SYSTEM_SOFTWARE_SECTIONS_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/collect_context.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "platform/registry.h"

namespace kv {

// Adds one entry to a text buffer the way the window's hidden text buffers
// take it: a CR LF pair inside the entry starts a new line there, a lone
// carriage return stays in the line as a character.
void AddEntry(TextList& buffer, std::string_view entry);

// The file version of the fixed part of the file's version resource as
// "major.minor.release.build", or "00" when the file has none.
std::string FileVersionOrZeros(Platform& platform, const std::string& path);

// How a file line shows the file's version.
enum class FileLineVersion {
  kOrZeros,  // FileVersionOrZeros: "00" without a version resource
  kText,     // FileVersionText: empty without a version resource
};

// One file on disk as a line: label, path, TAB " - " size " байт  -  " TAB
// date TAB " - версия: " version. The size is -1 when the file cannot be
// opened exclusively.
std::string FileLine(Platform& platform, const std::string& label, const std::string& path,
                     FileLineVersion version);

// GetComputerName with a buffer of 255 characters: empty when the name does
// not fit.
std::string ReportComputerName(Platform& platform);

// DefaultDomainName of the Winlogon key under
// HKLM\SOFTWARE\Microsoft\Windows NT\CurrentVersion; empty when the key or
// the value cannot be read.
std::string ReadDefaultDomainName(Platform& platform);

// The names of the DCOM authentication levels 0 to 6, as the reports show
// them; any other level has no name.
extern const char* const kAuthenticationLevelNames[7];

// EnableDCOM of HKLM\Software\Microsoft\OLE is "Y" (any case).
bool IsDcomEnabled(Platform& platform);

// Desktop composition is on: only on the NT platform from major version 6
// (Vista) on, and only when DwmIsCompositionEnabled says so.
bool IsAeroEnabled(Platform& platform);

// Opens a key the report reads directly (the Ole, firewall, UAC, DEP,
// Winlogon and shell folders keys) through the 32-bit view, read-only;
// nullptr when it cannot be opened (missing, access denied).
std::unique_ptr<RegistryKey> OpenReportKey(Platform& platform, RegRoot root,
                                           const std::string& path);

// A REG_DWORD value of key; none when key is null, the value is missing or
// it is not a REG_DWORD of four bytes.
std::optional<uint32_t> ReadDwordValue(RegistryKey* key, const std::string& name);

// The sections, in the order software.txt holds them. Each adds its lines
// to ctx.scratch_buffer; none raises except where said.
void WriteWindowsSection(CollectContext& ctx);
void WriteDomainSection(CollectContext& ctx);
void WriteComputerAndUserSection(CollectContext& ctx);
void WriteFoldersSection(CollectContext& ctx);
void WriteDcomSection(CollectContext& ctx);
void WriteDcomLevelsSection(CollectContext& ctx);
void WriteFirewallSection(CollectContext& ctx);
// UAC: an unreadable value (missing where it must be read, of another type)
// ends the section and logs "!!! Возникла проблема с обработкой EnableLUA";
// the lines written until then stay.
void WriteUacSection(CollectContext& ctx);
// DEP: may capture C:\boot.ini into the workspace. Raises kv::Error when a
// value under the exceptions key cannot be read.
void WriteDepSection(CollectContext& ctx);
void WriteInternetExplorerSection(CollectContext& ctx);
void WriteDataAccessSection(CollectContext& ctx);
void WriteOdbcSection(CollectContext& ctx);
// SQL Server: a multi-string value that cannot be read is logged and its
// list left empty. Raises kv::Error when a value under the aliases key
// cannot be read.
void WriteSqlServerSection(CollectContext& ctx);

}  // namespace kv

#endif  // KVINTA_COLLECT_SYSTEM_SOFTWARE_SECTIONS_H_
