// The commands of the main window as data: their menu captions, tool-bar
// hints and shortcuts, and which of them the window offers in each state of
// the program. The window builds its menu and tool bar by looping over this
// table and asks CommandEnabled whenever the state changes.

#ifndef KVINTA_APP_WINDOW_COMMANDS_H_
#define KVINTA_APP_WINDOW_COMMANDS_H_

#include <span>
#include <string>
#include <vector>

#include "engine/collection_run.h"

namespace kv {

enum class Command {
  kStart,
  kStop,
  kSettings,
  kOpenResult,      // "Загрузить информацию (1)"
  kOpenComparison,  // "Загрузить информацию для сравнения (2)"
  kSaveResult,      // "Сохранить информацию..."
  kCheck,           // "Проверить": the known-problem rules over the slots
  kClearResults,
  kOpenResultsFolder,
  kToggleEvents,  // check button
  kDosToWin,      // check button
  kWordWrap,      // check button
  kLoadSettings,
  kExit,
  kAbout,
  kVariantBySettings,
  kVariantSystemAndProducts,
  kVariantWithLibraries,
  kShowLog,        // debug mode: "Показать лог"
  kSaveLog,        // debug mode: "Сохранить лог"
  kSupportSite,    // the vendor's support pages
  kKnowledgeBase,  // the vendor's knowledge base
  kArchive,        // "Архив результатов...": the archive dialog
};

struct CommandInfo {
  Command command;
  // Caption in the "Файл" menu, or nullptr when the command has no item there.
  const char* menu_text;
  // Keyboard shortcut shown beside the menu item ("Ctrl+O"), or nullptr.
  const char* shortcut;
  // The tool button's text or tool tip, or nullptr when not on the tool bar.
  const char* tool_text;
  // True for a check button of the tool bar.
  bool check;
};

// Every command in menu and tool-bar order.
std::span<const CommandInfo> WindowCommands();
const CommandInfo& CommandInfoOf(Command command);

// The states of the main window that decide what is enabled.
struct WindowState {
  bool running = false;         // a collection run is active: Stop shown
  bool result_present = false;  // a run ended or a result file was opened
  bool debug_mode = false;
  // The run's worker is executing. After Stop the window shows Start again
  // while the interrupted collector finishes; until it returns, nothing
  // that starts a run or touches the slots can be given.
  bool busy = false;
  bool stop_requested = false;  // Stop was given; the run has yet to act
};

// Whether the command can be given in state (greyed otherwise).
bool CommandEnabled(Command command, const WindowState& state);
// Whether the command's tool button is shown in state: Stop only while
// running, Start only while not; the debug buttons only in debug mode.
bool CommandVisible(Command command, const WindowState& state);

// The Start button's drop-down items: variant and its menu item and tool tip.
struct VariantInfo {
  Command command;
  CollectionVariant variant;
  const char* text;
};

// The captions of one menu, each with an access key: "&" before the first
// letter or digit that no caption above it has taken (letter case aside),
// so Alt and that key choose it. A caption with no free letter gets none.
// An "&" already in a caption is doubled so that it shows as itself.
std::vector<std::string> WithAccessKeys(const std::vector<std::string>& captions);

std::span<const VariantInfo> StartVariants();
const VariantInfo& VariantInfoOf(CollectionVariant variant);

}  // namespace kv

#endif  // KVINTA_APP_WINDOW_COMMANDS_H_
