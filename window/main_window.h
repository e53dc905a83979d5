// The main window: menu, tool bar, progress region, catalogue tree and
// document pane, events pane and status bar, on the system's own controls.
// It renders the core's state (run state, event log, run summary, command
// table) and forwards the user's commands; a collection run executes on a
// worker thread and reaches the window through posted messages.

#ifndef KVINTA_WINDOW_MAIN_WINDOW_H_
#define KVINTA_WINDOW_MAIN_WINDOW_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/log_feed.h"
#include "app/window_commands.h"
#include "archive/result_file.h"
#include "engine/collect_context.h"
#include "engine/collection_run.h"
#include "engine/run_stages.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "window/input_box.h"
#include "window/viewer_panes.h"
#include "window/window_ui.h"

namespace kv::win {

// Control ids of the main window (the wiring tests look them up).
enum MainControl {
  kToolBarId = 10,
  kStatusBarId,
  kProgressBarId,
  kPercentId,
  kLabelId,
  kSummaryId,
  kEventLogId,
  kViewerId,  // the catalogue tree and the document panes
  // Menu and tool-bar commands: kCommandBase + the Command's value.
  kCommandBase = 100,
};

inline int CommandId(Command command) { return kCommandBase + static_cast<int>(command); }

struct MainWindowOptions {
  // Result files to open into slot 1 and slot 2 (Windows paths).
  std::vector<std::string> files;
  // Another copy of the program owns the slots and the hot key.
  bool other_copy_running = false;
};

class MainWindow {
 public:
  MainWindow(Platform& platform, MainWindowOptions options);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates and shows the window. False when it could not be created.
  bool Create(int show);
  HWND hwnd() const { return hwnd_; }
  // Translates the window's accelerators; true when msg was one.
  bool TranslateAccelerator(MSG* msg);

  // The state the window renders, for the wiring tests.
  const WindowState& state() const { return state_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  enum class DragKind { kNone, kEvents };

  int Scale(int pixels) const;
  void OnCreate();
  void CreateFonts();
  void CreateMenuBar();
  void CreateToolBar();
  void CreatePanes();
  void Layout();
  void RenderCommands();
  void RenderRunState();
  void RenderFeed();
  void RenderEventsSwitch();
  void SetStatusParts();
  void AppendLog(const LogParagraph& paragraph);
  void ApplyWordWrap();

  LRESULT OnNotify(NMHDR* header);
  DragKind SplitterAt(int x, int y) const;
  void BeginDrag(int x, int y);
  void Drag(int x, int y);
  void ShowSettings();
  void CaptureScreen();
  void FinishRunLayout();
  void OnCommand(int id);
  void OnFirstActivation();
  void SelectVariant(CollectionVariant variant);
  void ShowVariantMenu();
  void StartRun();
  void OnRunEnded(RunOutcome outcome);
  void StopRun();
  void ToggleEventsPane(bool open);
  void SetDebugMode(bool on);
  void SaveResult();
  void OpenResult(int slot, const std::string& path);
  void ClearResults();
  void OpenResultsFolder();
  void LoadSettings();
  void OnClose();

  std::string AskSavePath(const std::string& default_name);
  std::string AskOpenPath(const wchar_t* filter, const wchar_t* default_ext);
  ResultFileView FileView();

  Platform& platform_;
  MainWindowOptions options_;
  Settings settings_;
  WindowPrompts prompts_;
  ViewerPanes panes_;
  EventLog log_;
  RunSummary summary_;
  TextList copy_buffer_;
  TextList scratch_buffer_;
  RunState run_state_;
  WindowUi ui_;
  CollectContext ctx_;
  CollectorSet collectors_;
  std::unique_ptr<CollectionRun> run_;
  std::thread worker_;
  LogFeed feed_;
  std::atomic<bool> state_posted_{false};
  // Set by the run's hooks on the worker; read once the worker has ended.
  std::atomic<bool> result_ready_{false};
  std::atomic<bool> debug_left_{false};
  std::atomic<bool> autosave_pending_{false};

  WindowState state_;
  bool first_activation_ = true;
  bool events_shown_ = false;
  bool hot_key_ = false;
  int events_height_ = 160;
  DragKind drag_ = DragKind::kNone;
  RECT tree_rect_{};
  int events_bottom_ = 0;
  bool closing_ = false;
  size_t log_lines_ = 0;
  size_t summary_lines_ = 0;
  std::wstring tip_;

  HWND hwnd_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  HWND percent_ = nullptr;
  HWND label_ = nullptr;
  HWND summary_view_ = nullptr;
  HWND log_view_ = nullptr;
  HMENU menu_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HFONT ui_font_ = nullptr;
  HFONT bold_font_ = nullptr;
  HFONT log_font_ = nullptr;
  HIMAGELIST tool_images_ = nullptr;
  UINT dpi_ = 96;
};

}  // namespace kv::win

#endif  // KVINTA_WINDOW_MAIN_WINDOW_H_
