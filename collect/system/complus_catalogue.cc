#include "collect/system/complus_catalogue.h"

#include <exception>
#include <memory>
#include <vector>

#include "collect/system/complus_report.h"
#include "log/rtf_writer.h"
#include "platform/error.h"

namespace kv {
namespace {

constexpr const char* kApplications[] = {
    "Zelvant Applications",
    "Zelvant Applications Proxy",
    "Brakwell Server Applications",
    "Zelvant Sync",
    "Mendrel Server Applications",
    "MendrelInv",
    "Measurement",
    "Zelvant BPM",
};

constexpr char kSettingName[] = "Мой компьютер / Приложения COM+";

void Check(const Status& s) {
  if (!s.ok()) throw Error(kComPlusErrorKind, s);
}

// A new catalogue object's "Applications", populated.
std::unique_ptr<ComPlusCollection> PopulatedApplications(CollectContext& ctx) {
  std::unique_ptr<ComPlusCatalog> catalog;
  Check(ctx.platform.complus.CreateCatalog(&catalog));
  std::unique_ptr<ComPlusCollection> apps;
  Check(catalog->GetCollection("Applications", &apps));
  Check(apps->Populate());
  return apps;
}

// The first application named name (letter case ignored), or null.
std::unique_ptr<ComPlusObject> FindApplication(CollectContext& ctx, ComPlusCollection& apps,
                                               const std::string& name) {
  for (size_t i = 0; i < apps.Count(); ++i) {
    std::unique_ptr<ComPlusObject> app;
    Check(apps.Item(i, &app));
    if (app != nullptr && ctx.platform.text.EqualNoCase(app->Name(), name)) return app;
  }
  return nullptr;
}

}  // namespace

std::span<const char* const> ComPlusApplicationNames() { return kApplications; }

std::string ComPlusReportFileName(const std::string& name) {
  std::string file = name;
  for (char& c : file) {
    if (c == ' ') c = '_';
  }
  return file + ".rtf";
}

void CollectComPlusApplications(CollectContext& ctx) {
  if (!ctx.settings.Get(Option::kComPlus)) {
    ctx.log.LogLine(std::string("\r[X] Не могу собрать \"") + kSettingName +
                    "\", не активна настройка");
  } else {
    ctx.log.SetColor(LogColor::kBlue);
    ctx.log.LogLine(std::string("\r") + kSettingName + " :");
    // A catalogue that cannot be created or read (a machine without COM+,
    // a run without the rights) answers every application the same way:
    // one error line, and the run goes on to its next collectors instead
    // of ending here and losing everything after this report.
    try {
      for (const char* name : kApplications) {
        if (ComPlusApplicationExists(ctx, name)) DumpComPlusApplication(ctx, name);
      }
    } catch (const Error& e) {
      ctx.log.LogLine(std::string("[!!] [\"") + kSettingName + "\"] - " + e.kind() +
                      " ошибка, с сообщением: " + e.what());
    }
  }
  ctx.log.LogTrace("COM+");
}

bool ComPlusApplicationExists(CollectContext& ctx, const std::string& name) {
  std::unique_ptr<ComPlusCollection> apps = PopulatedApplications(ctx);
  return FindApplication(ctx, *apps, name) != nullptr;
}

void DumpComPlusApplication(CollectContext& ctx, const std::string& name) {
  try {
    std::unique_ptr<ComPlusCollection> apps = PopulatedApplications(ctx);
    std::unique_ptr<ComPlusObject> app = FindApplication(ctx, *apps, name);
    if (app == nullptr) {
      throw Error(kComPlusErrorKind, "Приложение " + name + " не найдено в каталоге COM+");
    }
    std::vector<std::string> lines = ComPlusApplicationLines(*apps, *app);

    // The report: the name, then its lines, all blue.
    constexpr size_t kBlue = static_cast<size_t>(LogColor::kBlue);
    RtfWriter report(ctx.platform.codepages, LogColorTable());
    report.AddParagraph(name, kBlue, false);
    for (const std::string& line : lines) report.AddParagraph(line, kBlue, false);

    // Logged once the file is written, so a report that could not be saved
    // is never announced as done.
    const std::string path = ctx.WorkspaceFile(ComPlusReportFileName(name));
    if (Status s = ctx.platform.files.WriteFileBytes(path, report.Finish()); !s.ok()) {
      throw Error(error_kind::kFileCreate, s);
    }
    ctx.log.LogLine("Данные по \"" + name + "\" ---> \"" + name + ".rtf\"");
  } catch (const std::exception& e) {
    const auto* err = dynamic_cast<const Error*>(&e);
    ctx.log.LogLine("Данные по \"" + name + " получить не удалось. " +
                    (err != nullptr ? err->kind() : std::string(error_kind::kGeneral)) +
                    " ошибка с сообщением : " + e.what());
  }
}

}  // namespace kv
