// The main window as a model, free of any toolkit: which commands are
// enabled and shown, the running layout, the caption strips of both slots,
// the window caption, the status-bar panels, the events-pane switch and
// debug mode, the slot-2 pane, and the commands themselves (Start on a
// worker thread, Stop, opening, saving, clearing, settings, the wizard, the
// autosave at the end of a run). The window renders Snapshot() and forwards
// the user's commands; what needs the toolkit (dialogs, opening a folder or
// a web page, getting back onto the window's thread) it provides through
// MainWindowHost.
//
// Threads: the model's state is read and changed under its own lock, from
// the window's thread and from the run's worker. Every change calls
// MainWindowHost::Changed on the thread that made it; the window posts
// itself a message there and takes a Snapshot on its own thread. Commands
// (Execute, FirstActivation, Close, ...) are given on the window's thread.

#ifndef KVINTA_APP_MAIN_WINDOW_MODEL_H_
#define KVINTA_APP_MAIN_WINDOW_MODEL_H_

#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/archive_browser.h"
#include "app/log_feed.h"
#include "app/redaction_preview.h"
#include "app/window_commands.h"
#include "app/workspace.h"
#include "engine/collect_context.h"
#include "engine/collection_run.h"
#include "engine/run_stages.h"
#include "resultfile/result_file.h"
#include "settings/settings.h"

namespace kv {

// The window's minimum size in pixels.
inline constexpr int kMinWindowWidth = 590;
inline constexpr int kMinWindowHeight = 383;

// Status bar panel 0, the events-pane switch.
inline constexpr char kEventsHiddenText[] = " События >";
inline constexpr char kEventsShownText[] = " События <";
// The caption strips' texts when no file is open.
inline constexpr char kSlot1Caption[] = "Информация";
inline constexpr char kSlot2Caption[] = "(2) Информация для сравнения";

// The links to the vendor's support pages, in menu and tool-bar order; their
// texts are the commands' tool texts.
struct HelpLink {
  Command command;
  const char* address;
};
std::span<const HelpLink> HelpLinks();
// The About box's text: the title, a line break, "V " and the version.
std::string AboutText();

// Everything the window shows, as one consistent copy.
struct MainWindowSnapshot {
  WindowState state;
  // A collection run is in its running layout: the progress region is
  // shown, the events pane fills the window below the tool bar, the result
  // region is hidden. Otherwise the events pane is at its own height.
  bool running_layout = false;
  // The progress region's double-click entered debug mode, or the settings
  // dialog did: the events pane shows the event log and the copy buffer.
  bool events_shown = false;
  // Status bar panel 0: the switch's text and whether its border is lowered
  // (pane shown, text right-aligned) or raised (hidden, left-aligned).
  std::string events_switch = kEventsHiddenText;
  // The progress region and status bar panels 1 and 2.
  int cursor = 0;
  std::string percentage = "0%";
  std::string label;
  std::string status_text;
  std::string window_caption;
  // The caption strips: slot 1's is hidden until a result file is opened.
  bool slot1_caption_shown = false;
  std::string slot1_caption = kSlot1Caption;
  std::string slot2_caption = kSlot2Caption;
  // The slot-2 pane with its splitter and layout button, and the
  // "Построчное сравнение" button.
  bool comparison_shown = false;
  bool line_comparison_shown = false;
  CollectionVariant variant = CollectionVariant::kBySettings;
  bool dos_to_win = false;
  bool word_wrap = true;
  // The window's opacity, 50..255 (255: opaque).
  int opacity = 255;
  // Bumped whenever the catalogue's selected node must be shown again from
  // the slots' contents (after a run, an open, a clear, a screen capture).
  int catalogue_generation = 0;
};

// What the model needs from the toolkit. Every call but Changed comes on
// the window's thread.
class MainWindowHost {
 public:
  virtual ~MainWindowHost() = default;
  // The model changed; any thread. The window takes a Snapshot on its own.
  virtual void Changed() = 0;
  // Runs task on the window's thread, later; any thread.
  virtual void Post(std::function<void()> task) = 0;
  // The save dialog with the proposed name; empty when cancelled. Its
  // "Скрыть личные данные" box shows and sets the settings' Redact option.
  virtual std::string AskSavePath(const std::string& default_name) = 0;
  // Shows what saving with personal data hidden replaces and records the
  // user's choice (go on or cancel) in preview.
  virtual void ShowRedactionPreview(RedactionPreview& preview) = 0;
  // The open dialog for a result file (.kv) or a settings file (.ini).
  enum class OpenKind { kResult, kSettings };
  virtual std::string AskOpenPath(OpenKind kind) = 0;
  // The settings dialog over the model's settings; true for OK.
  virtual bool EditSettings() = 0;
  // The start wizard over the model's settings; true when the user goes on.
  virtual bool RunWizard() = 0;
  // Opens a folder or a web address with the system's default program.
  virtual void OpenInShell(const std::string& target) = 0;
  // The About box.
  virtual void ShowAbout(const std::string& text) = 0;
  // The wait cursor on or off around the blocking file commands.
  virtual void SetBusy(bool busy) = 0;
  // Destroys the window after Close has done the end of the program.
  virtual void CloseWindow() = 0;
  // The archive dialog over browser, modal; returns what the user chose to
  // open (nothing when the dialog was closed).
  virtual ArchiveBrowser::Request ShowArchive(ArchiveBrowser& browser) = 0;
  // "Построчное сравнение" on what both slots show.
  virtual void CompareSlots() = 0;
};

class MainWindowModel : private RunView, private ResultFileView, private ClearResultsView {
 public:
  // ctx, collectors and host must outlive the model. wait: how packing and
  // opening wait for their console commands (the window: fixed waits).
  MainWindowModel(CollectContext& ctx, const CollectorSet& collectors, MainWindowHost& host,
                  CommandWait wait = CommandWait::kFixedWaits);
  ~MainWindowModel() override;
  MainWindowModel(const MainWindowModel&) = delete;
  MainWindowModel& operator=(const MainWindowModel&) = delete;

  MainWindowSnapshot Snapshot() const;
  // The new lines of the event log, the run summary and (in debug mode) the
  // copy buffer since the last call.
  LogFeed::Batch TakeFeed();

  // Window creation: the start-up steps (slots, settings, title, rights),
  // the geometry raised to the minimum size and remembered as the settings'
  // own, so that every later write of Kvinta.ini saves what the window
  // shows. Returns that geometry for the window to take.
  WindowGeometry CreateWindowState(bool other_copy_running);
  // The first activation: the rest of Kvinta.ini, the opacity, then the
  // command-line files or (first time only) the wizard and its choice.
  void FirstActivation(const std::vector<std::string>& files);

  // Whether the command can be given now (greyed otherwise) and whether its
  // tool button is shown.
  bool Enabled(Command command) const;
  bool Visible(Command command) const;
  // The Start button's tool tip: the selected variant's text.
  std::string StartTip() const;

  // A menu or tool-bar command. Ignored when not enabled.
  void Execute(Command command);
  // A click on the status bar or the events button: ToggleEventsPane("");
  // open: ToggleEventsPane("open").
  void ToggleEventsPane(bool open);
  // The double click on the progress region: debug mode during a run.
  void ProgressDoubleClicked();
  void SetDebugMode(bool on);
  // The window was moved or resized to geometry (outer rectangle).
  void WindowPlaced(const WindowGeometry& geometry);
  // The tree panel's width after the splitter moved.
  void TreeWidthChanged(int width);
  // The screen capture added a file to the workspace.
  void ScreenCaptured();
  // The close box or "Выход": during a run, asks it to stop and closes once
  // it has; otherwise writes Kvinta.ini, deletes the slots and has the host
  // close the window. False while waiting for the run.
  bool Close();

  // Whether a collection run's worker is executing (for tests).
  bool busy() const;
  // Blocks until the worker has returned; for tests and the destructor.
  void JoinWorker();

  Settings& settings() { return ctx_.settings; }

 private:
  // RunView, on the run's thread.
  void EnterRunningLayout() override;
  void LeaveRunningLayout() override;
  void EnableResultCommands() override;
  void RefreshCatalogue() override;
  void RestoreCommands() override;
  void LeaveDebugMode() override;
  void Autosave() override;
  void PumpPoint() override;
  // ResultFileView, on the window's thread.
  void ShowCaptionStrip() override;
  void SetCaption(int slot, const std::string& caption) override;
  void ReselectCurrentNode() override;
  // ClearResultsView.
  void ResetAfterClear() override;

  void Start();
  void Stop();
  void RunEnded(RunOutcome outcome);
  void SelectVariant(CollectionVariant variant);
  void SaveResult();
  // Opens path (empty: asks) into slot; true when the file was opened.
  bool OpenResult(int slot, const std::string& path);
  // "Архив результатов...": the dialog over the archive, then what it asks
  // for opened into the slots (and compared).
  void ShowArchive();
  void ClearResults();
  void OpenResultsFolder();
  void EditSettings();
  void LoadSettings();
  void FinishClose();
  void CaptureFeed();

  // Changes the state under the lock and tells the host.
  void Update(const std::function<void(MainWindowSnapshot&)>& change);

  CollectContext& ctx_;
  MainWindowHost& host_;
  const CommandWait wait_;
  CollectionRun run_;
  std::thread worker_;
  LogFeed feed_;

  mutable std::mutex mutex_;
  MainWindowSnapshot state_;
  // Set by the run's Autosave on its thread; acted on when the run ended.
  bool autosave_due_ = false;
  bool closing_ = false;
  bool first_activation_ = true;
  bool other_copy_running_ = false;
  // Where the window is while a run writes the settings: applied after it.
  WindowGeometry placed_{};
  bool placed_pending_ = false;
  int tree_width_ = 0;
  // The .kv files slot 1 and slot 2 show, as opened or saved (empty: none,
  // or a run's result not saved), for the archive's "Добавить в архив".
  // The window's thread only.
  std::string slot_files_[2];
  // The archive dialog's filters, as the user left them.
  ListFilter archive_filter_;
};

}  // namespace kv

#endif  // KVINTA_APP_MAIN_WINDOW_MODEL_H_
