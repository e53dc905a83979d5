// Shared helpers of the software sections and the sections about Windows,
// the domain, the computer and its user, and the system folders.

#include "collect/system/software_sections.h"

#include "engine/primitives.h"
#include "formats/file_facts.h"
#include "formats/registry_read.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace kv {
namespace {

constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";
constexpr char kWinlogonKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kOleKey[] = "Software\\Microsoft\\OLE";
constexpr char kTcpipParametersKey[] = "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters";

// GetComputerName's buffer, terminator included.
constexpr size_t kComputerNameChars = 255;

// Reads from HKEY_LOCAL_MACHINE with the subkey argument left empty, because key already holds the
// full path. The sections below treat an empty result as nothing to print.
std::string ReadString(CollectContext& ctx, const std::string& key, const std::string& value) {
  return ReadRegistryString(ctx.platform, ctx.log, RegRoot::kLocalMachine, key, "", value);
}

// A REG_SZ or REG_EXPAND_SZ value of key up to its first NUL; none when
// key is null, the value is missing or it is not a string.
std::optional<std::string> ReadStringValue(RegistryKey* key, const std::string& name) {
  // Accepting null lets callers pass the result of OpenReportKey on without testing it.
  if (key == nullptr) return std::nullopt;
  RegValue value;
  if (!key->QueryValue(name, &value).ok()) return std::nullopt;
  if (value.type != reg_type::kSz && value.type != reg_type::kExpandSz) return std::nullopt;
  // Registry strings usually carry their terminator in the data, and comparisons such as the one
  // with "Y" would fail if it stayed. Without a NUL, find gives npos and substr keeps the whole
  // text.
  return value.data.substr(0, value.data.find('\0'));
}

}  // namespace

void AddEntry(TextList& buffer, std::string_view entry) {
  size_t start = 0;
  // Each pair found closes one line. "\r\nDCOM: " has the pair at 0, so an empty line is added,
  // start becomes 2 and "DCOM: " is left for the final Add.
  for (size_t pos = entry.find("\r\n"); pos != std::string_view::npos;
       pos = entry.find("\r\n", start)) {
    buffer.Add(std::string(entry.substr(start, pos - start)));
    start = pos + 2;
  }
  // Runs even when nothing is left, so an empty entry still adds one empty line, which callers use
  // as a spacer.
  buffer.Add(std::string(entry.substr(start)));
}

std::string FileVersionOrZeros(Platform& platform, const std::string& path) {
  const std::string version = FileVersionText(platform, path);
  return version.empty() ? "00" : version;
}

std::string FileLine(Platform& platform, const std::string& label, const std::string& path,
                     FileLineVersion version) {
  // The two modes differ only for a file without version text: kText leaves the end of the line
  // blank, kOrZeros prints "00".
  const std::string version_text = version == FileLineVersion::kText
                                       ? FileVersionText(platform, path)
                                       : FileVersionOrZeros(platform, path);
  return label + path + "\t - " + std::to_string(FileSizeOf(platform, path)) + " байт  -  \t" +
         FileDateText(platform, path) + "\t - версия: " + version_text;
}

std::string ReportComputerName(Platform& platform) {
  std::string name = platform.system.ComputerName();
  // The length is counted in UTF-16 units plus one for the terminator: 254 units need 255 and fit,
  // 255 units need 256 and give an empty name.
  return Utf16Length(name) + 1 > kComputerNameChars ? "" : name;
}

std::unique_ptr<RegistryKey> OpenReportKey(Platform& platform, RegRoot root,
                                           const std::string& path) {
  // Read access is all the report needs; asking for more would hide every
  // value from a user without administrator rights.
  std::unique_ptr<RegistryKey> key;
  // Every failure becomes nullptr, so callers cannot tell a missing key from a refused one and
  // report both as missing.
  if (!platform.registry.OpenKey(root, path, RegView::kDefault, RegAccess::kRead, &key).ok()) {
    return nullptr;
  }
  return key;
}

std::optional<uint32_t> ReadDwordValue(RegistryKey* key, const std::string& name) {
  if (key == nullptr) return std::nullopt;
  RegValue value;
  if (!key->QueryValue(name, &value).ok()) return std::nullopt;
  // The size is checked along with the type because the four bytes are indexed below; shorter data
  // would be read past its end.
  if (value.type != reg_type::kDword || value.data.size() < 4) return std::nullopt;
  // The step through uint8_t matters where char is signed: a byte of 0xFF would otherwise widen to
  // 0xFFFFFFFF and spoil the higher bytes of the result.
  const auto byte = [&](int i) {
    return static_cast<uint32_t>(static_cast<uint8_t>(value.data[i]));
  };
  // REG_DWORD data is little-endian, lowest byte first: 48 41 00 00 (hex) gives 0x4148, which is
  // 16712.
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

std::string ReadDefaultDomainName(Platform& platform) {
  std::unique_ptr<RegistryKey> key = OpenReportKey(platform, RegRoot::kLocalMachine, kWinlogonKey);
  return ReadStringValue(key.get(), "DefaultDomainName").value_or("");
}

bool IsDcomEnabled(Platform& platform) {
  std::unique_ptr<RegistryKey> key = OpenReportKey(platform, RegRoot::kLocalMachine, kOleKey);
  // A missing key, a missing value and a value that is not a string all end up as the empty text
  // here, and so count as disabled.
  const std::string value = ReadStringValue(key.get(), "EnableDCOM").value_or("");
  return value == "Y" || value == "y";
}

bool IsAeroEnabled(Platform& platform) {
  constexpr uint32_t kPlatformNt = 2;
  const OsVersionInfo version = platform.system.OsVersion();
  // The version test comes first so that composition is queried only on systems that have it; 5.1
  // returns false here, 6.0 goes on.
  if (version.platform_id != kPlatformNt || version.major <= 5) return false;
  return platform.system.IsDesktopCompositionEnabled();
}

void WriteWindowsSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  const std::string product = ReadString(ctx, kCurrentVersionKey, "ProductName");
  // ProductName decides for the whole block: when it is empty, the heading, the bitness line and
  // the Aero line are left out too, and the section is just its closing spacer.
  if (!product.empty()) {
    const std::string service_pack = ReadString(ctx, kCurrentVersionKey, "CSDVersion");
    const std::string build_lab = ReadString(ctx, kCurrentVersionKey, "BuildLab");
    const std::string root = ReadString(ctx, kCurrentVersionKey, "SystemRoot");
    const std::string release = ReadString(ctx, kCurrentVersionKey, "ReleaseId");
    AddEntry(out, "Windows:");
    // The lone \r is not a line break for AddEntry, so the WinVer part stays in the same entry as
    // the product. An empty service pack or release leaves its place blank without dropping the
    // line.
    AddEntry(out, product + " " + service_pack + " [" + build_lab + "]  -  " + root +
                      "\rWinVer:" + release);
    AddEntry(out, IsWow64(ctx.platform) ? "64-разрядная операционная система."
                                        : "32-разрядная операционная система.");
    if (IsAeroEnabled(ctx.platform)) AddEntry(out, "Aero");
  }
  AddEntry(out, " ");
}

// The two names come from independent places, the Winlogon key and the TCP/IP parameters, so
// either line can appear without the other. With neither, the section adds nothing, not even a
// spacer.
void WriteDomainSection(CollectContext& ctx) {
  const std::string default_domain = ReadDefaultDomainName(ctx.platform);
  if (!default_domain.empty()) AddEntry(ctx.scratch_buffer, "Имя домена: " + default_domain);
  const std::string domain = ReadString(ctx, kTcpipParametersKey, "Domain");
  if (!domain.empty()) AddEntry(ctx.scratch_buffer, "Domain: " + domain);
}

void WriteComputerAndUserSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  // The label is written even when the name is empty, as it is for a name too long for the buffer
  // limit.
  AddEntry(out, "Имя компьютера: " + ReportComputerName(ctx.platform));
  AddEntry(out, "Имя пользователя: " + CurrentUserName(ctx.platform));
  AddEntry(out, ctx.platform.system.IsUserAdministrator()
                    ? "Права пользователя: Администратор"
                    : "Права пользователя: Нет прав Администратора");
  AddEntry(out, " ");
}

void WriteFoldersSection(CollectContext& ctx) {
  AddEntry(ctx.scratch_buffer, "каталог Windows: " + ctx.platform.system.WindowsDirectory());
  AddEntry(ctx.scratch_buffer, "каталог System: " + ctx.platform.system.SystemDirectory());
}

}  // namespace kv
