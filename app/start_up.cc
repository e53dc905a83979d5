/*
 * Runs the window-free steps at both ends of the program, working on the settings, log and
 * platform of the CollectContext it is given. StartUp comes first and reads part of the settings,
 * FirstActivation reads the rest, and EndProgram writes them back. Skipping FirstActivation would
 * let EndProgram write options that were never read.
 */
#include "app/start_up.h"

#include "app/workspace.h"
#include "settings/settings.h"

namespace kv {

const char kNoAdministratorMessage[] =
    "ВНИМАНИЕ! У текущего пользователя не хватает прав для сбора всех данных о компьютере.\r"
    "Чтобы получить полную информацию, пожалуйста, запустите утилиту от имени Администратора.";
const char kNoAdministratorTitleSuffix[] = " | Нет прав Администратора";
const char kNoAdministratorLogLine[] = "\rВНИМАНИЕ! Нет прав Администратора\r";

StartUpResult StartUp(CollectContext& ctx, bool other_copy_running) {
  // The flag arrives as keep_slots: when true, the deletions are skipped, but both slots are still
  // prepared.
  ResetSlotsAtStartUp(ctx.platform, ctx.log, other_copy_running);
  SettingsFile(ctx.platform, ctx.log).ReadWindowSettings(ctx.settings);
  ctx.run.SetCursor(0);

  StartUpResult result;
  result.window_title = std::string("Информация о системе V ") + kVersionText;
  result.administrator = IsUserAdministrator(ctx.platform.system);
  if (!result.administrator) {
    ctx.ui.ShowMessage(kNoAdministratorMessage);
    result.window_title += kNoAdministratorTitleSuffix;
    ctx.log.LogLine(kNoAdministratorLogLine);
  }
  return result;
}

void FirstActivation(CollectContext& ctx) {
  SettingsFile(ctx.platform, ctx.log).ReadOptionSettings(ctx.settings);
}

void EndProgram(CollectContext& ctx, bool other_copy_running) {
  // Writing comes before deleting, so an exception here leaves the function with the slots intact.
  SettingsFile(ctx.platform, ctx.log).WriteSettings(ctx.settings, "");
  if (other_copy_running) return;
  DeleteDirectoryTree(ctx.platform.files, SlotPath(ctx.platform.files, kWorkspaceSlot));
  DeleteDirectoryTree(ctx.platform.files, SlotPath(ctx.platform.files, kSecondSlot));
}

}  // namespace kv
