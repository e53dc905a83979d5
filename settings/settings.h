// The settings: the state of the settings dialog's controls, persisted in
// Kvinta.ini in the temporary folder. Every other part of the program reads
// its options from here, never from the file. Toolkit-free: the dialog edits
// this model and renders it.

#ifndef KVINTA_SETTINGS_SETTINGS_H_
#define KVINTA_SETTINGS_SETTINGS_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "log/event_log.h"
#include "platform/platform.h"

namespace kv {

// The boolean options (check boxes, radio buttons) of the settings.
enum class Option {
  // Section Zelvant.
  kAll,
  kBrakwell,
  kBrakwellKb,
  kTarnelQuill,
  kPgsOrd,
  kVelmar,
  kLibs,
  kPelgrin,
  kMr,
  kOstrand,
  kTabulor,
  kMiS,
  kVevAzuv,
  kVeruDize,
  kQuandor,
  // Section Tools.
  kLogs,
  kMd5,
  kZelvantShared,
  kCod,
  kSisInf,
  kWordWrap,
  // Section Table.
  kAutoFit,
  kAutoSort,
  kHighlight,
  kNotSort,
  kZebra,
  // Section Comparison.
  kDate,
  kMd5_1,
  kMd5_2,
  kMd5_3,
  // Section System_Information.
  kNetstat,
  kMsOffice,
  kComPlus,
  // Section Set.
  kAutoSave,
  kMsInfo32,
  kZelvantSharedCod,
  // Section Start.
  kRbPo,
  kRbPoLibs,
  kRbTools,
  kRbOpen,
  // Section Privacy: "Скрыть личные данные" when saving a result. Read from
  // Kvinta.ini, never written, so the settings file a result holds stays
  // as it was.
  kRedact,
  // Not stored: the hidden PLM notification-log option and "Vault".
  kNotificationLog,
  kVault,
  kCount
};

struct WindowGeometry {
  int left = 0, width = 500, top = 0, height = 500;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};
struct TreeGeometry {
  int left = 1, width = 312, top = 1, height = 532;
  friend bool operator==(const TreeGeometry&, const TreeGeometry&) = default;
};

class Settings {
 public:
  // All options at their defaults.
  Settings();

  bool Get(Option option) const { return options_[static_cast<size_t>(option)]; }
  // Sets an option as the user or the program ticks it, and runs the
  // dialog's interlocks ("Выбрать все ПО", the CAD libraries, the PLM
  // notification log, "Vault").
  void Set(Option option, bool on);

  WindowGeometry window;
  TreeGeometry tree;
  int blend_value = 50;   // transparency T, 50..255; read, never written
  int zebra_bright = 75;  // 25..95
  // The largest member a result may declare for opening it, and the most a
  // document pane or table holds of one file, both in MiB ([Viewer]
  // MaxMemberMB, ViewLimitMB).
  int max_member_mb = 1024;
  int view_limit_mb = 64;
  uint64_t MaxMemberBytes() const { return uint64_t(max_member_mb) << 20; }
  uint64_t ViewLimitBytes() const { return uint64_t(view_limit_mb) << 20; }
  // A file copied into the workspace that is larger than this (MiB) is
  // copied as its last part of this size. Read, never written.
  int copy_limit_mib = 64;

  // Called after every change, for a dialog that renders the model.
  void SetChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  void SetRaw(Option option, bool on);
  std::array<bool, static_cast<size_t>(Option::kCount)> options_{};
  std::function<void()> observer_;
};

// Reading and writing Kvinta.ini. path is a Windows path.
class SettingsFile {
 public:
  SettingsFile(Platform& platform, EventLog& log) : platform_(platform), log_(log) {}

  // TempPath + "Kvinta.ini".
  std::string DefaultPath() const;

  // Start-up step one (window creation): the position section, WordWrap and
  // BlendValue, from Kvinta.ini.
  void ReadWindowSettings(Settings& settings);
  // Start-up step two (first activation): every other key, from Kvinta.ini.
  void ReadOptionSettings(Settings& settings);

  // WriteSettings(target): target "" writes TempPath + "\Kvinta.ini", target
  // "\KV_Temp" the copy in the workspace. Deletes the old file first, logs
  // the section line, then writes every key in its fixed order. A key that
  // cannot be written raises Error with "Unable to write to " + path; the
  // keys after it are not written.
  void WriteSettings(const Settings& settings, const std::string& target);

  // "Загрузить настройки": ask_path chooses the file (empty: cancelled);
  // reads it with the defaults (Tarnel_Quill defaults to off here) and logs
  // "Загружен файл настроек: " + path. Returns false when cancelled.
  bool LoadSettingsFile(Settings& settings, const std::function<std::string()>& ask_path);

 private:
  // Reads every key of the table read at moment (a setting_read bit) from
  // path; loading chooses the defaults of "Загрузить настройки".
  void ReadKeys(Settings& settings, const std::string& path, unsigned moment, bool loading);

  Platform& platform_;
  EventLog& log_;
};

}  // namespace kv

#endif  // KVINTA_SETTINGS_SETTINGS_H_
