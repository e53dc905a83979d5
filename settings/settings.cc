#include "settings/settings.h"

#include <algorithm>
#include <span>

#include "platform/error.h"
#include "settings/settings_keys.h"

namespace kv {

namespace {

// What "Выбрать все ПО" ticks and unticks, in the dialog's order.
constexpr Option kSelectAllSet[] = {
    Option::kSisInf,   Option::kCod,      Option::kZelvantShared,
    Option::kOstrand,  Option::kBrakwell, Option::kNotificationLog,
    Option::kMd5,      Option::kMr,       Option::kBrakwellKb,
    Option::kMiS,      Option::kVelmar,   Option::kLibs,
    Option::kPelgrin,  Option::kVevAzuv,  Option::kTabulor,
    Option::kVeruDize, Option::kLogs,     Option::kTarnelQuill,
    Option::kPgsOrd,   Option::kQuandor,
};

// Dependent options: an option that needs another ticks it; unticking the
// needed one unticks the dependent one.
struct Interlock {
  Option when;
  bool state;
  Option then;
  bool set;
};
constexpr Interlock kInterlocks[] = {
    {Option::kVelmar, false, Option::kLibs, false},
    {Option::kLibs, true, Option::kVelmar, true},
    {Option::kBrakwell, false, Option::kNotificationLog, false},
    {Option::kNotificationLog, true, Option::kBrakwell, true},
    {Option::kMr, false, Option::kVault, false},
    {Option::kVault, true, Option::kMr, true},
};

// Radio buttons: ticking one unticks the others of its group.
constexpr Option kComparisonGroup[] = {Option::kMd5_1, Option::kMd5_2, Option::kMd5_3};
constexpr Option kStartGroup[] = {Option::kRbPo, Option::kRbPoLibs, Option::kRbTools,
                                  Option::kRbOpen};
constexpr std::span<const Option> kRadioGroups[] = {kComparisonGroup, kStartGroup};

}  // namespace

Settings::Settings() {
  for (size_t i = 0; i < options_.size(); ++i) {
    options_[i] = DefaultOption(static_cast<Option>(i));
  }
}

void Settings::Set(Option option, bool on) {
  // Like a check box, a change fires the interlocks and setting the same
  // state does nothing; that is also what ends the chains of interlocks.
  if (option == Option::kCount || Get(option) == on) return;
  SetRaw(option, on);
  if (observer_) observer_();

  if (option == Option::kAll) {
    for (Option member : kSelectAllSet) Set(member, on);
  }
  for (const Interlock& lock : kInterlocks) {
    if (lock.when == option && lock.state == on) Set(lock.then, lock.set);
  }
  if (on) {
    for (std::span<const Option> group : kRadioGroups) {
      if (std::find(group.begin(), group.end(), option) == group.end()) continue;
      for (Option other : group) {
        if (other != option) Set(other, false);
      }
    }
  }
}

void Settings::SetRaw(Option option, bool on) { options_[static_cast<size_t>(option)] = on; }

std::string SettingsFile::DefaultPath() const { return platform_.files.TempPath() + "Kvinta.ini"; }

void SettingsFile::ReadWindowSettings(Settings& settings) {
  ReadKeys(settings, DefaultPath(), setting_read::kAtCreation, false);
}

void SettingsFile::ReadOptionSettings(Settings& settings) {
  ReadKeys(settings, DefaultPath(), setting_read::kAtActivation, false);
}

void SettingsFile::ReadKeys(Settings& settings, const std::string& path, unsigned moment,
                            bool loading) {
  Profile& profile = platform_.profile;
  for (const SettingKey& key : SettingKeys()) {
    if ((key.reads & moment) == 0) continue;
    const int def = loading && key.load_default ? *key.load_default : key.default_value;
    if (key.type == SettingType::kBoolean) {
      settings.Set(key.option, profile.ReadBool(path, key.section, key.key, def != 0));
      continue;
    }
    int value = profile.ReadInteger(path, key.section, key.key, def);
    if (key.min) value = std::max(value, *key.min);
    if (key.max) value = std::min(value, *key.max);
    *key.field(settings) = value;
  }
}

void SettingsFile::WriteSettings(const Settings& settings, const std::string& target) {
  const std::string path = platform_.files.TempPath() + target + "\\Kvinta.ini";
  // Start from an empty file so that it holds exactly the keys below; when
  // the old one cannot be deleted the keys are written over it.
  if (platform_.files.FileExists(path)) (void)platform_.files.DeleteFile(path);
  log_.LogSection("--- Создаем Kvinta.ini: " + path + "---");
  log_.LogLine("  ");

  // The key table reaches an integer field through a non-const accessor;
  // the field is only read here, so the model is neither copied (with its
  // observer) nor changed.
  Settings& values = const_cast<Settings&>(settings);
  for (const SettingKey& key : SettingKeys()) {
    if (!key.written) continue;
    if (key.written_when_changed && *key.field(values) == key.default_value) continue;
    const std::string text = key.type == SettingType::kBoolean
                                 ? (settings.Get(key.option) ? "1" : "0")
                                 : std::to_string(*key.field(values));
    const Status status = platform_.profile.WriteString(path, key.section, key.key, text);
    if (!status.ok()) {
      throw Error(error_kind::kSettings, "Unable to write to " + path, status.system_error());
    }
  }
}

bool SettingsFile::LoadSettingsFile(Settings& settings,
                                    const std::function<std::string()>& ask_path) {
  const std::string path = ask_path ? ask_path() : std::string();
  if (path.empty()) return false;
  ReadKeys(settings, path, setting_read::kOnLoad, true);
  log_.LogLine("Загружен файл настроек: " + path);
  return true;
}

}  // namespace kv
