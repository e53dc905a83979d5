// The main window: menu, tool bar, progress region, catalogue tree and
// document panes, events pane and status bar, on the system's own controls.
// It renders app/'s main-window model and forwards the user's commands to
// it; the model's changes, made on a collection run's worker too, reach the
// window through posted messages.

#ifndef KVINTA_WINDOW_MAIN_WINDOW_H_
#define KVINTA_WINDOW_MAIN_WINDOW_H_

#include <windows.h>
// After windows.h, which they need.
#include <commctrl.h>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/findings_list.h"
#include "app/log_feed.h"
#include "app/main_window_model.h"
#include "app/window_commands.h"
#include "engine/collect_context.h"
#include "engine/run_stages.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "window/findings_pane.h"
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
  kViewerId,      // the catalogue tree and the document panes
  kCopyBufferId,  // debug mode: the copy buffer below the event log
  kFindingsId,    // the findings pane of "Проверить", below the result region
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

class MainWindow : private MainWindowHost {
 public:
  MainWindow(Platform& platform, MainWindowOptions options);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates and shows the window. False when it could not be created.
  bool Create(int show);
  HWND hwnd() const { return hwnd_; }
  // Translates the window's accelerators; true when msg was one.
  bool TranslateAccelerator(MSG* msg);

  // What the window renders, for the wiring tests.
  MainWindowSnapshot snapshot() const { return model_->Snapshot(); }
  // True once the user chose in the start wizard to restart the program as
  // administrator: the window then closes as usual (the slots are cleared)
  // and the program starts itself again elevated when it has ended.
  bool restart_elevated() const { return restart_elevated_; }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  enum class DragKind { kNone, kEvents, kCopyBuffer };

  // MainWindowHost.
  void Changed() override;
  void Post(std::function<void()> task) override;
  std::string AskSavePath(const std::string& default_name) override;
  void ShowRedactionPreview(RedactionPreview& preview) override;
  std::string AskOpenPath(OpenKind kind) override;
  bool EditSettings() override;
  bool RunWizard() override;
  void OpenInShell(const std::string& target) override;
  void ShowAbout(const std::string& text) override;
  void SetBusy(bool busy) override;
  void CloseWindow() override;
  ArchiveBrowser::Request ShowArchive(ArchiveBrowser& browser) override;
  void CompareSlots() override;

  int Scale(int pixels) const;
  void OnCreate();
  void CreateFonts();
  void CreateMenuBar();
  void CreateToolBar();
  void CreatePanes();
  void Layout();
  // Brings the controls in line with the model; only what changed since
  // the last time is touched, so progress ticks do not re-lay the window.
  void Render();
  void RenderNow();
  void RenderCommands(const WindowState& state);
  void RenderFeed();
  void RenderEventsSwitch(bool shown, const std::string& text);
  void RenderViewer(const MainWindowSnapshot& now);
  void SetStatusParts();
  void RunPostedTasks();

  LRESULT OnNotify(NMHDR* header);
  DragKind SplitterAt(int x, int y) const;
  void BeginDrag(int x, int y);
  void Drag(int x, int y);
  void CaptureScreen();
  // "Проверить": the rules over what slot 1 (and a shown slot 2) holds.
  void RunCheck();
  // The findings pane: emptied when the slots' results change, shown or
  // hidden with the model, the window laid out again when that changed.
  void RenderFindings(const MainWindowSnapshot& before, const MainWindowSnapshot& now, bool first);
  void OnCommand(int id);
  void ShowVariantMenu();
  static LRESULT CALLBACK ProgressProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam,
                                       UINT_PTR id, DWORD_PTR self);
  // A press of the left button on the progress bar, at (its client
  // coordinates); the second one of a double click switches debug mode.
  void ProgressPressed(POINT at);
  // "Загрузить настройки", the loaded window place and tree width applied.
  void LoadSettings();
  void ReportPlacement();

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
  std::unique_ptr<MainWindowModel> model_;
  FindingsList findings_;
  FindingsPane findings_pane_;
  int findings_height_ = 230;
  bool findings_shown_ = false;
  // What Render showed last; rendered is false until the first Render.
  MainWindowSnapshot shown_;
  bool rendered_ = false;
  bool rendering_ = false;
  DWORD ui_thread_ = 0;
  int catalogue_shown_ = 0;
  std::atomic<bool> change_posted_{false};
  std::mutex tasks_mutex_;
  std::deque<std::function<void()>> tasks_;

  bool hot_key_ = false;
  bool restart_elevated_ = false;
  int events_height_ = 160;
  int copy_height_ = 69;
  DragKind drag_ = DragKind::kNone;
  RECT tree_rect_{};
  int events_bottom_ = 0;
  int copy_top_ = 0;
  size_t log_lines_ = 0;
  size_t summary_lines_ = 0;
  std::wstring tip_;
  HCURSOR busy_cursor_ = nullptr;
  bool progress_pressed_ = false;
  DWORD progress_press_time_ = 0;
  POINT progress_press_at_{};

  HWND hwnd_ = nullptr;
  HWND toolbar_ = nullptr;
  HWND status_ = nullptr;
  HWND progress_ = nullptr;
  HWND percent_ = nullptr;
  HWND label_ = nullptr;
  HWND summary_view_ = nullptr;
  HWND log_view_ = nullptr;
  HWND copy_view_ = nullptr;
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
