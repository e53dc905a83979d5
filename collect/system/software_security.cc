// The security sections of software.txt: DCOM, its default authentication
// and impersonation levels, the firewall, UAC and DEP.

#include <array>
#include <string>

#include "collect/system/software_sections.h"
#include "engine/primitives.h"
#include "formats/registry_export.h"
#include "formats/registry_read.h"

namespace kv {

// The index is the level number stored in the registry, so the order must not change. The header's
// extern declaration is what gives this const array external linkage; without that include it
// would be private to this file.
const char* const kAuthenticationLevelNames[7] = {
    "Default (По умолчанию) [0]",
    "None (Отсутствует) [1]",
    "Connect (Подключиться) [2]",
    "Call (Связь) [3]",
    "Packet (Пакет) [4]",
    "Packet Integrity (Целостности пакетов) [5]",
    "Packet Privacy (Секретности пакетов) [6]",
};

namespace {

// Names the same key as the DCOM check in software_sections.cc; registry key names ignore case, so
// the different spelling does not matter.
constexpr char kOleKey[] = "SOFTWARE\\Microsoft\\Ole";
// The firewall line describes this profile alone.
constexpr char kFirewallKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\SharedAccess\\Parameters\\FirewallPolicy\\"
    "StandardProfile";
constexpr char kUacKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr char kControlKey[] = "SYSTEM\\CurrentControlSet\\Control";
constexpr char kAppCompatKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags";
constexpr char kDepExceptionsKey[] =
    "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";

// A DCOM default level: its line, the texts of the values 0, 1, ... (any
// other value gives an empty text) and the whole line when it is missing.
struct DcomLevel {
  const char* value_name;
  const char* line;
  const char* const* texts;
  // Bounds the index into texts; it must match the array, which is why the table takes it from
  // std::size.
  size_t text_count;
  const char* missing_line;
};

constexpr const char* kImpersonationTexts[] = {
    "Default (По умолчанию) [0]",      "Anonymous (Аноним) [1]",       "Identify (Определить) [2]",
    "Impersonate (Олицетворение) [3]", "Delegate (Делегирование) [4]",
};

constexpr DcomLevel kDcomLevels[] = {
    {"LegacyAuthenticationLevel",
     "Default Authentication Level (Уровень проверки подлинности по умолчанию): ",
     kAuthenticationLevelNames, std::size(kAuthenticationLevelNames),
     "Default Authentication Level (Уровень проверки подлинности по умолчанию): Connect "
     "(Подключиться) [не найден]"},
    {"LegacyImpersonationLevel",
     "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ ",
     kImpersonationTexts, std::size(kImpersonationTexts),
     "Default Impersonation Level  (Уровень олицетворения по умолчанию):_______ Identify "
     "(Определить)[не найден]"},
};

// The UAC level lines, chosen by PromptOnSecureDesktop and
// ConsentPromptBehaviorAdmin while EnableLUA is 1.
constexpr char kUacOn[] = "[+] включен";
constexpr char kUacOff[] = "[-] отключен [0] уровень: Никогда не уведомлять";
// Chosen by PromptOnSecureDesktop being 0, whatever ConsentPromptBehaviorAdmin holds.
constexpr char kUacLevel1[] =
    "    [1] уровень: Уведомлять только при попытках программ внести изменения в компьютер (не "
    "затемнять рабочий стол)";
struct UacConsentLevel {
  uint32_t consent_prompt_behavior_admin;
  const char* line;
};
// Consulted only when PromptOnSecureDesktop is 1. A consent value not listed here adds no level
// line, so the section then shows just that UAC is on.
constexpr UacConsentLevel kUacConsentLevels[] = {
    {5,
     "    [2] уровень: По умолчанию - уведомлять только при попытках программ внести изменения в "
     "компьютер"},
    {2, "    [3] уровень: Всегда уведомлять"},
};
constexpr char kRegistryValueMissing[] = "параметр реестра не обнаружен";

constexpr char kDepEssentialOnly[] =
    "DEP: \"Включить DEP только для основных программ и служб Windows\"";

// Raised inside the UAC section when a value it must read is unreadable.
struct UacValueUnreadable {};

// Turns an absent result into an exception, so AddUacLines can stop at any depth and leave the
// logging to WriteUacSection.
uint32_t RequireDword(RegistryKey* key, const std::string& name) {
  const std::optional<uint32_t> value = ReadDwordValue(key, name);
  if (!value) throw UacValueUnreadable{};
  return *value;
}

// The UAC lines after "UAC:"; raises UacValueUnreadable when a value it
// must read cannot be read, after adding the lines that came before.
void AddUacLines(CollectContext& ctx, RegistryKey* key) {
  TextList& out = ctx.scratch_buffer;
  RegValue probe;
  // The probe separates a missing value from one of the wrong type. A missing value gets its own
  // line and a normal end; one that exists but is not a DWORD passes here and raises in
  // RequireDword just below.
  if (key == nullptr || !key->QueryValue("EnableLUA", &probe).ok()) {
    AddEntry(out, kRegistryValueMissing);
    return;
  }
  const uint32_t enable_lua = RequireDword(key, "EnableLUA");
  if (enable_lua == 0) {
    AddEntry(out, kUacOff);
    return;
  }
  // Any value other than 0 and 1 ends here with no line under the heading.
  if (enable_lua != 1) return;
  AddEntry(out, kUacOn);
  // Read after the "on" line has been added, so if this value is unreadable the report keeps that
  // line and the log gets the message.
  const uint32_t secure_desktop = RequireDword(key, "PromptOnSecureDesktop");
  if (secure_desktop == 0) {
    AddEntry(out, kUacLevel1);
    return;
  }
  if (secure_desktop != 1) return;
  const uint32_t consent = RequireDword(key, "ConsentPromptBehaviorAdmin");
  for (const UacConsentLevel& level : kUacConsentLevels) {
    if (level.consent_prompt_behavior_admin == consent) AddEntry(out, level.line);
  }
}

void AddDepSettingLine(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  std::unique_ptr<RegistryKey> flags =
      OpenReportKey(ctx.platform, RegRoot::kLocalMachine, kAppCompatKey);
  // The parent key is opened only as a condition for trying the subkey. Either one failing to open
  // leaves state null, and both cases give the same line.
  std::unique_ptr<RegistryKey> state =
      flags ? OpenReportKey(ctx.platform, RegRoot::kLocalMachine,
                            std::string(kAppCompatKey) + "\\NoExecuteState")
            : nullptr;
  if (state == nullptr) {
    AddEntry(out, std::string(kDepEssentialOnly) + " (ключ реестра не обнаружен)");
    return;
  }
  const std::optional<uint32_t> radio =
      ReadDwordValue(state.get(), "LastNoExecuteRadioButtonState");
  if (!radio) {
    AddEntry(out, "DEP: параметр реестра не обнаружен");
    return;
  }
  // The setting is told by the digits after the first three (16712, 16713).
  const std::string full = std::to_string(*radio);
  // 16712 becomes "16712", and dropping three digits leaves "12", the essential-programs setting;
  // 16713 leaves "13". The size test gives numbers of up to three digits an empty choice, which,
  // like any other ending, adds no line. The full number is printed in brackets.
  const std::string choice = full.size() > 3 ? full.substr(3) : "";
  if (choice == "12") {
    AddEntry(out, std::string(kDepEssentialOnly) + " (" + full + ")");
  } else if (choice == "13") {
    AddEntry(out,
             "DEP: Включить DEP для всех программ и служб, кроме выбранных ниже (" + full + ")");
  }
}

}  // namespace

void WriteDcomSection(CollectContext& ctx) {
  // The leading CR LF makes AddEntry put an empty line before the heading, since the folders
  // section that runs before this one ends without a spacer.
  AddEntry(ctx.scratch_buffer, "\r\nDCOM: ");
  AddEntry(ctx.scratch_buffer, IsDcomEnabled(ctx.platform)
                                   ? "[+] Использование DCOM на этом компьютере разрешено"
                                   : "[-] DCOM не используется на этом компьютере");
}

void WriteDcomLevelsSection(CollectContext& ctx) {
  // The key may be null; ReadDwordValue then returns nothing for both levels, and each gets its
  // missing line.
  std::unique_ptr<RegistryKey> key = OpenReportKey(ctx.platform, RegRoot::kLocalMachine, kOleKey);
  for (const DcomLevel& level : kDcomLevels) {
    const std::optional<uint32_t> value = ReadDwordValue(key.get(), level.value_name);
    if (!value) {
      AddEntry(ctx.scratch_buffer, level.missing_line);
      continue;
    }
    // The comparison keeps a registry number from indexing past the table. For impersonation, with
    // five texts, 2 gives the Identify text, while 5 gives an empty text and the label stands
    // alone.
    const std::string text = *value < level.text_count ? level.texts[*value] : "";
    AddEntry(ctx.scratch_buffer, level.line + text);
  }
}

void WriteFirewallSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  AddEntry(out, "\r\nWindows Firewall:");
  std::unique_ptr<RegistryKey> key =
      OpenReportKey(ctx.platform, RegRoot::kLocalMachine, kFirewallKey);
  // Three outcomes give a line: unreadable, 1 and 0. Another number leaves the heading with
  // nothing under it.
  const std::optional<uint32_t> enabled = ReadDwordValue(key.get(), "EnableFirewall");
  if (!enabled) {
    AddEntry(out, "Windows Firewall: параметр реестра не обнаружен");
  } else if (*enabled == 1) {
    AddEntry(out, "[+] Windows Firewall Включен (1)");
  } else if (*enabled == 0) {
    AddEntry(out, "[-] Windows Firewall Отключен (0)");
  }
}

void WriteUacSection(CollectContext& ctx) {
  AddEntry(ctx.scratch_buffer, "UAC:");
  std::unique_ptr<RegistryKey> key = OpenReportKey(ctx.platform, RegRoot::kLocalMachine, kUacKey);
  // The exception type is private to this file and must not get past this point, or it would end
  // the whole report instead of this section.
  try {
    AddUacLines(ctx, key.get());
  } catch (const UacValueUnreadable&) {
    ctx.log.LogLine("!!! Возникла проблема с обработкой EnableLUA");
    // Returning here also skips the closing spacer, so after a failure the next section follows
    // directly on the lines already written.
    return;
  }
  AddEntry(ctx.scratch_buffer, " ");
}

void WriteDepSection(CollectContext& ctx) {
  TextList& out = ctx.scratch_buffer;
  AddEntry(out, "DEP: ");
  const std::string start_options = ReadRegistryString(
      ctx.platform, ctx.log, RegRoot::kLocalMachine, kControlKey, "", "SystemStartOptions");
  // An empty result, whether the value is missing or blank, is taken as the sign to collect
  // boot.ini instead; no state line is written then.
  if (!start_options.empty()) {
    AddEntry(out, "Общее состояние DEP (nx): " + start_options);
  } else {
    // Before Vista the DEP policy lives in the boot options.
    CopyIntoWorkspace(ctx, "C:\\", "", "", "boot.ini", "");
  }
  // Runs in both cases, because the setting comes from a separate key and does not depend on the
  // start options.
  AddDepSettingLine(ctx);
  AddEntry(out, "Программы внесенные в исключения DEP: ");
  // The branch is appended to the same buffer as the other lines, so the call has to stay between
  // its heading and the spacer.
  ExportRegistryBranch(ctx.platform, RegRoot::kLocalMachine, kDepExceptionsKey, "", &out);
  AddEntry(out, " ");
}

}  // namespace kv
