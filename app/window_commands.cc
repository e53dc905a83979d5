/*
 * Describes the main window's commands in constant tables and derives from a WindowState which of
 * them are enabled and which are shown. Both checks are pure functions of the state, so the window
 * has to ask again after each change. Lookups return references into the tables and throw when a
 * row is missing. WithAccessKeys is independent of the tables and marks the captions of one menu
 * at a time.
 */
#include "app/window_commands.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

#include "platform/utf.h"

namespace kv {
namespace {

// Columns are command, menu text, shortcut, tool text and check. A row with no texts, such as
// kAbout, still has to be here, because CommandInfoOf throws for a command without one. The
// variants' texts are in kVariants.
const CommandInfo kCommands[] = {
    {Command::kStart, nullptr, nullptr, "Пуск", false},
    {Command::kStop, nullptr, nullptr, "Стоп", false},
    {Command::kShowLog, nullptr, nullptr, "Показать лог", false},
    {Command::kSaveLog, nullptr, nullptr, "Сохранить лог", false},
    {Command::kOpenResult, "Загрузить информацию (1)", "Ctrl+O", "Загрузить информацию", false},
    {Command::kOpenComparison, "Загрузить информацию для сравнения (2)", "Ctrl+P", nullptr, false},
    {Command::kSaveResult, "Сохранить информацию...", "Ctrl+S", "Сохранить информацию...", false},
    {Command::kArchive, "Архив результатов...", nullptr, nullptr, false},
    {Command::kCheck, "Проверить", nullptr, "Проверить", false},
    {Command::kSettings, "Параметры", nullptr, "Параметры", false},
    {Command::kLoadSettings, "Загрузить настройки", nullptr, nullptr, false},
    {Command::kExit, "Выход", nullptr, nullptr, false},
    {Command::kClearResults, nullptr, nullptr, "Очистить результаты", false},
    {Command::kOpenResultsFolder, nullptr, nullptr, "Открыть каталог с результатами", false},
    {Command::kToggleEvents, nullptr, nullptr, "События показать/скрыть", true},
    {Command::kDosToWin, nullptr, nullptr, "Кодировка Dos -> Win (для cmd-файлов)", true},
    {Command::kWordWrap, nullptr, nullptr, "Перенос по словам", true},
    {Command::kAbout, nullptr, nullptr, nullptr, false},
    {Command::kVariantBySettings, nullptr, nullptr, nullptr, false},
    {Command::kVariantSystemAndProducts, nullptr, nullptr, nullptr, false},
    {Command::kVariantWithLibraries, nullptr, nullptr, nullptr, false},
    {Command::kSupportSite, nullptr, nullptr, "Сайт технической поддержки ЗЕЛВАНТ", false},
    {Command::kKnowledgeBase, nullptr, nullptr, "База знаний ЗЕЛВАНТ", false},
};

const VariantInfo kVariants[] = {
    {Command::kVariantBySettings, CollectionVariant::kBySettings,
     "Сбор информации в соответствии с настройками"},
    {Command::kVariantSystemAndProducts, CollectionVariant::kSystemAndProducts,
     "Сбор информации о системе и установленном ПО ЗЕЛВАНТ"},
    {Command::kVariantWithLibraries, CollectionVariant::kWithLibraries,
     "Сбор информации о системе и установленном ПО ЗЕЛВАНТ (включая информацию о библиотеках "
     "ВЕЛМАР)"},
};

}  // namespace

std::span<const CommandInfo> WindowCommands() { return kCommands; }

// A linear search, so the row order is free to follow the menu and tool bar and need not match the
// enumeration.
const CommandInfo& CommandInfoOf(Command command) {
  for (const CommandInfo& info : kCommands) {
    if (info.command == command) return info;
  }
  throw std::logic_error("command missing from the command table");
}

bool CommandEnabled(Command command, const WindowState& state) {
  switch (command) {
    case Command::kStop:
      // A second Stop is refused while the first is pending: running is still true then, but
      // stop_requested is already set.
      return state.running && !state.stop_requested;
    case Command::kOpenComparison:
    case Command::kSaveResult:
    case Command::kCheck:
      // These need a result to work on, and they wait for the worker as well, since busy can
      // outlast running.
      return state.result_present && !state.running && !state.busy;
    case Command::kStart:
    case Command::kSettings:
    case Command::kLoadSettings:
    case Command::kOpenResult:
    case Command::kArchive:
    case Command::kClearResults:
    case Command::kVariantBySettings:
    case Command::kVariantSystemAndProducts:
    case Command::kVariantWithLibraries:
      // One run at a time; the slots stay untouched while it writes them.
      return !state.running && !state.busy;
    case Command::kShowLog:
    case Command::kSaveLog:
      return state.debug_mode;
    default:
      return true;
  }
}

// Looks at running and not at busy. After Stop, with running false and busy true, the Start button
// is shown while CommandEnabled keeps it greyed.
bool CommandVisible(Command command, const WindowState& state) {
  switch (command) {
    case Command::kStart:
      return !state.running;
    case Command::kStop:
      return state.running;
    case Command::kShowLog:
    case Command::kSaveLog:
      return state.running && state.debug_mode;
    default:
      return true;
  }
}

std::span<const VariantInfo> StartVariants() { return kVariants; }

const VariantInfo& VariantInfoOf(CollectionVariant variant) {
  for (const VariantInfo& info : kVariants) {
    if (info.variant == variant) return info;
  }
  throw std::logic_error("variant missing from the variant table");
}

namespace {

// Latin and Cyrillic letters folded to lower case, digits as they are; 0 for
// anything that cannot be an access key.
char32_t AccessKeyOf(char32_t c) {
  if ((c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9')) return c;
  if (c >= U'A' && c <= U'Z') return c + (U'a' - U'A');
  if (c >= 0x430 && c <= 0x44F) return c;
  // Capitals of this block lie 0x20 below their small letters: 0x416 (Ж) becomes 0x436 (ж).
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  // Ё and ё lie outside the two ranges above and are 0x50 apart, so they need their own case; both
  // fold to 0x451.
  if (c == 0x451 || c == 0x401) return 0x451;
  return 0;
}

}  // namespace

// Goes through the captions once, in order, so earlier ones get first pick of the keys. "Выход",
// "Проверить", "Параметры" become "&Выход", "&Проверить", "П&араметры": the third finds п taken
// and moves on to а.
std::vector<std::string> WithAccessKeys(const std::vector<std::string>& captions) {
  std::vector<char32_t> taken;
  std::vector<std::string> out;
  out.reserve(captions.size());
  for (const std::string& caption : captions) {
    std::string marked;
    bool keyed = false;
    for (size_t pos = 0; pos < caption.size();) {
      const size_t start = pos;
      // DecodeUtf8 moves pos past the character, and the loop relies on that, having no increment
      // of its own. The piece is the character's original bytes, so folding affects the comparison
      // but not the caption's text.
      const char32_t key = AccessKeyOf(DecodeUtf8(caption, &pos));
      const std::string_view piece(caption.data() + start, pos - start);
      // Handled before the key search, so a doubled "&" never uses up the caption's key: "&A"
      // becomes "&&&A".
      if (piece == "&") {
        marked += "&&";
        continue;
      }
      if (!keyed && key != 0 && std::find(taken.begin(), taken.end(), key) == taken.end()) {
        taken.push_back(key);
        marked += '&';
        keyed = true;
      }
      marked += piece;
    }
    out.push_back(std::move(marked));
  }
  return out;
}

}  // namespace kv
