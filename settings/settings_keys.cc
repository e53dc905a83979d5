/*
 * Holds the table that ties each Kvinta.ini key to its place in Settings, with its default, range
 * and rules for reading and writing. SettingsFile walks it through SettingKeys(), and Settings()
 * takes its starting options from DefaultOption. Bool or Int makes a row, and the functions after
 * them return it with a rule added. The table is built at compile time, so it is ready even for a
 * Settings constructed during static initialization.
 */
#include "settings/settings_keys.h"

#include <array>

namespace kv {

namespace {

using namespace setting_read;

// These bits pick the pass that reads a key. A key with kAtCreation alone, such as WordWrap, is
// not read when the user loads a settings file.
constexpr unsigned kPosition = kAtCreation | kOnLoad;
constexpr unsigned kOptions = kAtActivation | kOnLoad;

constexpr SettingKey Bool(const char* section, const char* key, Option option, bool def,
                          unsigned reads = kOptions) {
  return {.section = section,
          .key = key,
          .type = SettingType::kBoolean,
          .option = option,
          .default_value = def ? 1 : 0,
          .reads = reads};
}

// A function is used for field because it can also reach nested values such as window.left, which
// a single pointer to member cannot.
constexpr SettingKey Int(const char* section, const char* key, int* (*field)(Settings&), int def,
                         unsigned reads) {
  return {.section = section,
          .key = key,
          .type = SettingType::kInteger,
          .field = field,
          .default_value = def,
          .reads = reads};
}

// Replaces the default only when a settings file is loaded. For Tarnel_Quill a missing key reads
// as 1 at start-up but as 0 on loading; a load default of 0 is not the same as having none.
constexpr SettingKey WithLoadDefault(SettingKey key, int load_default) {
  key.load_default = load_default;
  return key;
}

// ReadKeys clamps a value outside the range instead of rejecting it: with 25 to 95, ZebraBright=10
// becomes 25 and 200 becomes 95. Both ends are allowed.
constexpr SettingKey WithRange(SettingKey key, int min, int max) {
  key.min = min;
  key.max = max;
  return key;
}

// For integer keys only: WriteSettings compares through field, which Bool leaves unset. With
// MaxMemberMB at 1024 the key is not written, and a later read falls back to the same 1024.
constexpr SettingKey WrittenWhenChanged(SettingKey key) {
  key.written_when_changed = true;
  return key;
}

constexpr SettingKey ReadOnly(SettingKey key) {
  key.written = false;
  return key;
}

// One key a line, so the table reads as a table.
// clang-format off
constexpr auto kKeys = std::to_array<SettingKey>({
    Int("position", "left", [](Settings& s) { return &s.window.left; }, 0, kPosition),
    Int("position", "width", [](Settings& s) { return &s.window.width; }, 500, kPosition),
    Int("position", "top", [](Settings& s) { return &s.window.top; }, 0, kPosition),
    Int("position", "height", [](Settings& s) { return &s.window.height; }, 500, kPosition),
    Int("position", "Tree_left", [](Settings& s) { return &s.tree.left; }, 1, kPosition),
    Int("position", "Tree_width", [](Settings& s) { return &s.tree.width; }, 312, kPosition),
    Int("position", "Tree_top", [](Settings& s) { return &s.tree.top; }, 1, kPosition),
    Int("position", "Tree_height", [](Settings& s) { return &s.tree.height; }, 532, kPosition),
    // "Выбрать все ПО" is recorded for the reader of a result but starts
    // unticked at every program start.
    Bool("Zelvant", "All", Option::kAll, false, kNever),
    Bool("Zelvant", "Brakwell", Option::kBrakwell, true),
    Bool("Zelvant", "Brakwell_KB", Option::kBrakwellKb, true),
    WithLoadDefault(Bool("Zelvant", "Tarnel_Quill", Option::kTarnelQuill, true), 0),
    Bool("Zelvant", "PGS_ORD", Option::kPgsOrd, true),
    Bool("Zelvant", "VELMAR", Option::kVelmar, true),
    Bool("Zelvant", "Libs", Option::kLibs, false),
    Bool("Zelvant", "Pelgrin", Option::kPelgrin, true),
    Bool("Zelvant", "MR", Option::kMr, true),
    Bool("Zelvant", "Ostrand", Option::kOstrand, true),
    Bool("Zelvant", "Tabulor", Option::kTabulor, true),
    Bool("Zelvant", "MiS", Option::kMiS, true),
    Bool("Zelvant", "VevAzuv", Option::kVevAzuv, true),
    Bool("Zelvant", "VeruDize", Option::kVeruDize, true),
    Bool("Zelvant", "Quandor", Option::kQuandor, true),
    Bool("Tools", "Logs", Option::kLogs, false),
    Bool("Tools", "md5", Option::kMd5, true),
    Bool("Tools", "Zelvant_Shared", Option::kZelvantShared, true),
    Bool("Tools", "COD", Option::kCod, true),
    Bool("Tools", "SisInf", Option::kSisInf, true),
    Bool("Table", "AutoFit", Option::kAutoFit, true),
    Bool("Table", "AutoSort", Option::kAutoSort, true),
    Bool("Table", "Highlight", Option::kHighlight, true),
    Bool("Table", "NotSort", Option::kNotSort, true),
    Bool("Table", "Zebra", Option::kZebra, true),
    WithRange(
        Int("Table", "ZebraBright", [](Settings& s) { return &s.zebra_bright; }, 75, kOptions), 25,
        95),
    Bool("Comparison", "Date", Option::kDate, true),
    Bool("Comparison", "md5_1", Option::kMd5_1, false),
    Bool("Comparison", "md5_2", Option::kMd5_2, true),
    Bool("Comparison", "md5_3", Option::kMd5_3, false),
    Bool("System_Information", "netstat", Option::kNetstat, true),
    Bool("System_Information", "MS_Office", Option::kMsOffice, false),
    Bool("System_Information", "COM_Plus", Option::kComPlus, true),
    Bool("Set", "AutoSave", Option::kAutoSave, false),
    Bool("Set", "MSinfo32", Option::kMsInfo32, false),
    Bool("Set", "Zelvant_Shared_COD", Option::kZelvantSharedCod, true),
    Bool("Start", "RBpo", Option::kRbPo, true),
    Bool("Start", "RBpoLIBS", Option::kRbPoLibs, false),
    Bool("Start", "RBtools", Option::kRbTools, false),
    Bool("Start", "RBopen", Option::kRbOpen, false),
    // The main window's state, written after the dialog's.
    Bool("Tools", "WordWrap", Option::kWordWrap, true, kAtCreation),
    // Hiding personal data and the copy limit take effect when put into
    // the file by hand; a result's copy of the file stays as it was.
    ReadOnly(Bool("Privacy", "Redact", Option::kRedact, false)),
    ReadOnly(WithRange(
        Int("Tools", "CopyLimitMiB", [](Settings& s) { return &s.copy_limit_mib; }, 64, kOptions),
        1, 2047)),
    // The transparency only takes effect when put into the file by hand.
    ReadOnly(WithRange(
        Int("Tools", "BlendValue", [](Settings& s) { return &s.blend_value; }, 50, kAtCreation),
        50, 255)),
    // What opening a result may unpack and what the viewer holds, in MiB.
    WrittenWhenChanged(WithRange(
        Int("Viewer", "MaxMemberMB", [](Settings& s) { return &s.max_member_mb; }, 1024, kOptions),
        1, 1 << 20)),
    WrittenWhenChanged(WithRange(
        Int("Viewer", "ViewLimitMB", [](Settings& s) { return &s.view_limit_mb; }, 64, kOptions),
        1, 1 << 16)),
});
// clang-format on

}  // namespace

// Row order matters on reading, since each boolean goes through Settings::Set and its interlocks.
// VELMAR=0 with Libs=1 ends with both on: the first clears kVelmar, then Libs ticks it again.
// Writing follows the same order.
std::span<const SettingKey> SettingKeys() { return kKeys; }

// Settings() stores these values without running the interlocks, so the defaults must agree among
// themselves: one option per radio group (kMd5_2, kRbPo), and kLibs not on without kVelmar.
bool DefaultOption(Option option) {
  // This option has no row in the table; being on agrees with the default of kBrakwell, which it
  // depends on.
  if (option == Option::kNotificationLog) return true;
  for (const SettingKey& key : kKeys) {
    // The type must be tested too, because an integer row never sets option and its value there
    // means nothing.
    if (key.type == SettingType::kBoolean && key.option == option) return key.default_value != 0;
  }
  // Options without a row, such as kVault, end here and start unticked.
  return false;
}

}  // namespace kv
