/*
 * Keeps the main window's state and carries out its commands; the window calls in, is told of
 * changes through host_.Changed(), and reads them back with Snapshot and TakeFeed. Start runs a
 * collection on worker_, which reports through the observers and the layout steps below and
 * finally posts RunEnded to the host. state_, the window placement held back during a run and
 * autosave_due_ are guarded by mutex_. While busy is set the run owns the settings, so placement
 * changes wait for RunEnded, which also completes a close or an autosave asked for meanwhile.
 */
#include "app/main_window_model.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "app/redacted_save.h"
#include "app/start_up.h"
#include "app/start_wizard.h"
#include "archive/archive_location.h"
#include "engine/slots.h"
#include "engine/version.h"

namespace kv {
namespace {

// Execute looks addresses up here, but only for commands that have a case in its switch, so a new
// link needs both.
const HelpLink kHelpLinks[] = {
    {Command::kSupportSite, "https://support.zelvant.ru/"},
    {Command::kKnowledgeBase, "https://support.zelvant.ru/kb/"},
};

// The window's opacity for the transparency value T: 305 - T, limited to
// the track bar's range, so the default T = 50 is opaque.
int OpacityOf(int blend_value) { return std::clamp(305 - blend_value, 50, 255); }

}  // namespace

std::span<const HelpLink> HelpLinks() { return kHelpLinks; }

std::string AboutText() { return std::string(kApplicationTitle) + "\r\nV " + kVersionText; }

MainWindowModel::MainWindowModel(CollectContext& ctx, const CollectorSet& collectors,
                                 MainWindowHost& host, CommandWait wait)
    : ctx_(ctx), host_(host), wait_(wait), run_(ctx, collectors, this) {
  state_.word_wrap = ctx_.settings.Get(Option::kWordWrap);
  // The observers capture this and run on whichever thread makes the change, the worker's during a
  // run, so host_.Changed() has to be callable from there.
  ctx_.run.SetChangeObserver([this] { host_.Changed(); });
  ctx_.log.SetChangeObserver([this] {
    // CaptureLog is true only for the first lines of a batch, so a burst of lines costs one
    // notification.
    if (feed_.CaptureLog(ctx_.log)) host_.Changed();
  });
  ctx_.summary.SetChangeObserver([this] {
    if (feed_.CaptureSummary(ctx_.summary)) host_.Changed();
  });
}

MainWindowModel::~MainWindowModel() {
  // Destroying a joinable std::thread terminates the program, so the run is asked to stop and
  // waited for. The observers go only afterwards, since the worker may still be calling them.
  if (worker_.joinable()) {
    ctx_.run.RequestStop();
    worker_.join();
  }
  ctx_.run.SetChangeObserver(nullptr);
  ctx_.log.SetChangeObserver(nullptr);
  ctx_.summary.SetChangeObserver(nullptr);
}

void MainWindowModel::Update(const std::function<void(MainWindowSnapshot&)>& change) {
  {
    // The lock ends before host_.Changed(): mutex_ is not recursive, and a host that took a
    // Snapshot from within the call would deadlock. For the same reason change must not call a
    // method that locks.
    std::lock_guard<std::mutex> lock(mutex_);
    change(state_);
  }
  host_.Changed();
}

MainWindowSnapshot MainWindowModel::Snapshot() const {
  MainWindowSnapshot copy;
  {
    // Only state_ needs this lock; the progress fields are read from ctx_.run afterwards and may
    // be slightly newer than the rest.
    std::lock_guard<std::mutex> lock(mutex_);
    copy = state_;
  }
  copy.cursor = ctx_.run.cursor();
  copy.percentage = ctx_.run.percentage_text();
  copy.label = ctx_.run.label();
  copy.status_text = ctx_.run.status_text();
  return copy;
}

LogFeed::Batch MainWindowModel::TakeFeed() { return feed_.Take(); }

bool MainWindowModel::busy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_.state.busy;
}

void MainWindowModel::JoinWorker() {
  if (worker_.joinable()) worker_.join();
}

WindowGeometry MainWindowModel::CreateWindowState(bool other_copy_running) {
  other_copy_running_ = other_copy_running;
  const StartUpResult start = StartUp(ctx_, other_copy_running);
  // A reference, so a size below the minimum is raised in the settings themselves and not just in
  // the returned geometry.
  WindowGeometry& g = ctx_.settings.window;
  g.width = std::max(g.width, kMinWindowWidth);
  g.height = std::max(g.height, kMinWindowHeight);
  Update([&](MainWindowSnapshot& s) {
    s.window_caption = start.window_title;
    s.word_wrap = ctx_.settings.Get(Option::kWordWrap);
  });
  return g;
}

void MainWindowModel::FirstActivation(const std::vector<std::string>& files) {
  kv::FirstActivation(ctx_);
  // For example, a blend_value of 155 gives opacity 150, while 280 gives 25, which is raised to
  // 50.
  Update([&](MainWindowSnapshot& s) { s.opacity = OpacityOf(ctx_.settings.blend_value); });
  // Files given at the start take the place of the wizard; the first two fill slots 1 and 2 and
  // further ones are ignored.
  if (!files.empty()) {
    OpenResult(1, files[0]);
    if (files.size() > 1) OpenResult(2, files[1]);
  } else if (first_activation_) {
    const WizardAction action = WizardOutcome(ctx_.settings, host_.RunWizard());
    RefreshCatalogue();
    switch (action.kind) {
      case WizardAction::kStart:
        SelectVariant(action.variant);
        Start();
        break;
      case WizardAction::kSettingsThenStart:
        EditSettings();
        // EditSettings chooses this variant only on OK; here the run follows however the dialog
        // was closed, so it is chosen again.
        SelectVariant(CollectionVariant::kBySettings);
        Start();
        break;
      case WizardAction::kOpenResult:
        OpenResult(1, "");
        break;
      case WizardAction::kNothing:
        break;
    }
  }
  // Cleared on both paths, so the wizard does not come up on a later activation even if the first
  // one opened files.
  first_activation_ = false;
}

bool MainWindowModel::Enabled(Command command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CommandEnabled(command, state_.state);
}

bool MainWindowModel::Visible(Command command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return CommandVisible(command, state_.state);
}

std::string MainWindowModel::StartTip() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return VariantInfoOf(state_.variant).text;
}

void MainWindowModel::Execute(Command command) {
  // Tested again here because a click can arrive after the state has changed. Enabled releases
  // mutex_ on return, which the commands below need in order to lock it themselves.
  if (!Enabled(command)) return;
  switch (command) {
    case Command::kStart:
      Start();
      break;
    case Command::kStop:
      Stop();
      break;
    case Command::kSettings:
      EditSettings();
      break;
    case Command::kOpenResult:
      OpenResult(1, "");
      break;
    case Command::kOpenComparison:
      OpenResult(2, "");
      break;
    case Command::kSaveResult:
      SaveResult();
      break;
    case Command::kClearResults:
      ClearResults();
      break;
    case Command::kOpenResultsFolder:
      OpenResultsFolder();
      break;
    case Command::kArchive:
      ShowArchive();
      break;
    case Command::kToggleEvents:
      ToggleEventsPane(false);
      break;
    case Command::kDosToWin:
      Update([](MainWindowSnapshot& s) {
        s.dos_to_win = !s.dos_to_win;
        // The generation tells the window to draw the catalogue again; raised in the same Update,
        // it is never seen without the new flag.
        ++s.catalogue_generation;
      });
      break;
    case Command::kWordWrap: {
      const bool wrap = !ctx_.settings.Get(Option::kWordWrap);
      ctx_.settings.Set(Option::kWordWrap, wrap);
      Update([&](MainWindowSnapshot& s) { s.word_wrap = wrap; });
      break;
    }
    case Command::kLoadSettings:
      LoadSettings();
      break;
    case Command::kExit:
      (void)Close();
      break;
    case Command::kAbout:
      host_.ShowAbout(AboutText());
      break;
    case Command::kSupportSite:
    case Command::kKnowledgeBase:
      for (const HelpLink& link : kHelpLinks) {
        if (link.command == command) host_.OpenInShell(link.address);
      }
      break;
    case Command::kVariantBySettings:
    case Command::kVariantSystemAndProducts:
    case Command::kVariantWithLibraries:
      for (const VariantInfo& v : StartVariants()) {
        if (v.command == command) SelectVariant(v.variant);
      }
      break;
    case Command::kShowLog:
      SetDebugMode(false);
      break;
    case Command::kSaveLog:
      (void)ctx_.log.SaveRtf(ctx_.log.WorkspaceRtfPath());
      break;
    case Command::kCheck:
      // The findings pane's own model (FindingsList) checks what the
      // viewer's slots hold; the window gives it the command.
      break;
  }
}

void MainWindowModel::ToggleEventsPane(bool open) {
  Update([&](MainWindowSnapshot& s) {
    // With open set the pane is shown whatever its state; otherwise the call flips it.
    s.events_shown = open || !s.events_shown;
    s.events_switch = s.events_shown ? kEventsShownText : kEventsHiddenText;
  });
}

void MainWindowModel::ProgressDoubleClicked() {
  // Copied out under the lock and used after it, because SetDebugMode locks mutex_ again through
  // Update.
  bool running;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    running = state_.running_layout;
  }
  if (running) SetDebugMode(true);
}

void MainWindowModel::SetDebugMode(bool on) {
  ctx_.log.SetDebugMode(on);
  // The copy buffer's pane starts from the buffer as it stands; during a
  // run the run's thread fills it at its pump points.
  feed_.ResetCopyBuffer();
  bool busy_now = false;
  Update([&](MainWindowSnapshot& s) {
    s.state.debug_mode = on;
    busy_now = s.state.busy;
  });
  // While busy the worker may be changing the buffer, so this thread leaves it alone and PumpPoint
  // sends it. The window already knows of the reset from Update above.
  if (on && !busy_now && feed_.CaptureCopyBuffer(ctx_.copy_buffer)) host_.Changed();
}

void MainWindowModel::WindowPlaced(const WindowGeometry& geometry) {
  // Held across the settings write as well, so Start cannot set busy between the test and the
  // assignment.
  std::lock_guard<std::mutex> lock(mutex_);
  // A run writes the settings on its own thread; the window's place reaches
  // them once it has returned.
  if (state_.state.busy) {
    placed_ = geometry;
    placed_pending_ = true;
  } else {
    ctx_.settings.window = geometry;
  }
}

void MainWindowModel::TreeWidthChanged(int width) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (state_.state.busy) {
    // RunEnded applies a width above 0 and then resets it, so 0 stands for no change held back.
    tree_width_ = width;
  } else {
    ctx_.settings.tree.width = width;
  }
}

void MainWindowModel::ScreenCaptured() {
  Update([](MainWindowSnapshot& s) { ++s.catalogue_generation; });
}

bool MainWindowModel::Close() {
  if (busy()) {
    // Closing asks nothing: the run stops at its next check point, then the
    // window closes.
    closing_ = true;
    // False means the window stays for now; RunEnded sees closing_ and calls FinishClose once the
    // worker is done.
    ctx_.run.RequestStop();
    return false;
  }
  FinishClose();
  return true;
}

void MainWindowModel::FinishClose() {
  try {
    // A failure here is shown but does not keep the window open.
    EndProgram(ctx_, other_copy_running_);
  } catch (const std::exception& e) {
    ctx_.ui.ShowError(e.what(), kApplicationTitle);
  }
  host_.CloseWindow();
}

void MainWindowModel::SelectVariant(CollectionVariant variant) {
  run_.SelectVariant(variant);
  Update([&](MainWindowSnapshot& s) { s.variant = variant; });
}

void MainWindowModel::Start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // busy lasts as long as the worker, running as long as the run's commands state, which a
    // failed run keeps until Stop. Testing and setting under one lock lets only one start through.
    if (state_.state.busy || state_.state.running) return;
    state_.state.busy = true;
    autosave_due_ = false;
  }
  slot_files_[0].clear();  // the run fills slot 1 anew
  host_.Changed();
  // Assigning over a joinable thread would terminate the program; busy is cleared only after
  // RunEnded has joined the worker, so worker_ is free here.
  worker_ = std::thread([this] {
    // Stays kFailed when run_.Start throws. The exception is caught inside the thread function
    // because one that left it would end the program.
    RunOutcome outcome = RunOutcome::kFailed;
    try {
      outcome = run_.Start();
    } catch (const std::exception& e) {
      ctx_.ui.ShowError(e.what(), kApplicationTitle);
    }
    // RunEnded joins this very thread, so it has to be posted and not called from here.
    host_.Post([this, outcome] { RunEnded(outcome); });
  });
}

void MainWindowModel::Stop() {
  if (busy()) {
    // The run acts on the request at its next check point.
    ctx_.run.RequestStop();
    Update([](MainWindowSnapshot& s) { s.state.stop_requested = true; });
    return;
  }
  // A run that ended with an error stays in its layout until Stop.
  run_.Stop();
}

void MainWindowModel::RunEnded(RunOutcome outcome) {
  // Joined first, so the settings and the copy buffer are no longer used by the worker when the
  // lines below touch them.
  JoinWorker();
  bool autosave;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_.state.busy = false;
    state_.state.stop_requested = false;
    // Window moves made during the run reach the settings in the same locked step that ends busy,
    // so a newer placement cannot be overwritten by the held one.
    if (placed_pending_) ctx_.settings.window = placed_;
    if (tree_width_ > 0) ctx_.settings.tree.width = tree_width_;
    placed_pending_ = false;
    tree_width_ = 0;
    autosave = autosave_due_;
    autosave_due_ = false;
  }
  host_.Changed();
  if (ctx_.log.debug_mode() && feed_.CaptureCopyBuffer(ctx_.copy_buffer)) host_.Changed();
  if (outcome == RunOutcome::kFailed) {
    // The run stays in its layout until Stop; a Stop given while the error
    // was on the screen is carried out now.
    if (ctx_.run.TakeStopRequest() || closing_) run_.Stop();
    if (closing_) FinishClose();
    return;
  }
  if (closing_) {
    FinishClose();
    return;
  }
  // Reached only after a run that did not fail in a window that stays open. The flag was copied
  // out because saving must not run under mutex_: its view callbacks, such as SetCaption, lock it.
  if (autosave) SaveResult();
}

void MainWindowModel::SaveResult() {
  host_.SetBusy(true);
  std::string saved;
  const bool written = SaveResultFile(
      ctx_,
      [this, &saved](const std::string& name) {
        std::string path = host_.AskSavePath(name);
        // The only place that sets saved. With redaction on it stays empty, and the empty name
        // returned below is what cancels the plain packing.
        if (path.empty() || !ctx_.settings.Get(Option::kRedact)) return saved = path;
        // "Скрыть личные данные": a redacted copy is packed instead, so the
        // plain packing is left as cancelled.
        SaveRedactedResult(
            ctx_, path, [this](RedactionPreview& preview) { host_.ShowRedactionPreview(preview); },
            wait_);
        return std::string();
      },
      wait_, static_cast<ResultFileView*>(this));
  // Slot 1 now is what the file holds (a redacted copy is not).
  if (written) slot_files_[0] = saved;
  host_.SetBusy(false);
}

bool MainWindowModel::OpenResult(int slot, const std::string& path) {
  if (slot == 2) Update([](MainWindowSnapshot& s) { s.comparison_shown = true; });
  host_.SetBusy(true);
  // Replaced by the dialog's answer when the user is asked, so an empty value afterwards means a
  // cancelled choice and a non-empty one with opened false a refused file.
  std::string file = path;
  const bool opened = OpenResultFile(
      ctx_, slot == 1 ? kWorkspaceSlot : kSecondSlot, path,
      [this, &file] { return file = host_.AskOpenPath(MainWindowHost::OpenKind::kResult); }, wait_,
      static_cast<ResultFileView*>(this));
  // A cancelled choice empties the slot; a refused file leaves it as it was.
  if (opened || file.empty()) slot_files_[slot - 1] = opened ? file : "";
  host_.SetBusy(false);
  if (slot == 2) Update([](MainWindowSnapshot& s) { s.line_comparison_shown = true; });
  return opened;
}

void MainWindowModel::ShowArchive() {
  // The archive kvinta-cli uses on this computer: the one KV_ARCHIVE names,
  // else the one in the user's local data folder. The archive works on
  // host files; the slots on this machine's Windows paths (the same on
  // Windows).
  Files& files = ctx_.platform.files;
  std::string location = files.GetEnvironmentVariable(kArchiveVariable);
  if (location.empty()) {
    std::string local = files.GetEnvironmentVariable("LOCALAPPDATA");
    if (local.empty()) local = files.SpecialFolderPath(csidl::kLocalAppData);
    location = files.WindowsToHost(local + kLocalArchiveFile);
  }
  std::unique_ptr<ArchiveStore> store;
  if (Status opened = OpenArchive(location, ctx_.platform.text, &store); !opened.ok()) {
    ctx_.ui.ShowError("Архив результатов " + location + " не открыт: " + opened.message(),
                      kApplicationTitle);
    return;
  }
  ArchiveBrowser browser(ctx_.platform, *store);
  // The browser lives only for this call; archive_filter_ carries the typed filters from one
  // opening of the dialog to the next.
  browser.filter() = archive_filter_;
  std::vector<std::string> open_files;
  for (const std::string& file : slot_files_)
    open_files.push_back(file.empty() ? "" : files.WindowsToHost(file));
  browser.SetOpenFiles(std::move(open_files));
  (void)browser.Refresh();  // a list not read says so in the dialog's status line
  // The request is a separate object, so its paths and titles remain usable after the dialog is
  // done with the browser.
  const ArchiveBrowser::Request request = host_.ShowArchive(browser);
  archive_filter_ = browser.filter();
  // Each slot's caption names the archived result, not its digest-named file.
  const struct {
    int slot;
    const std::string& file;
    const std::string& title;
  } opens[] = {{1, request.slot1, request.slot1_title}, {2, request.slot2, request.slot2_title}};
  for (const auto& open : opens) {
    if (open.file.empty()) continue;
    // Slot 1 comes first in opens, so a comparison has both files in place before CompareSlots,
    // and a failure in either one skips it.
    if (!OpenResult(open.slot, files.HostToWindows(open.file))) return;  // nothing compared
    // Set after OpenResult, since the opening is given this model as its view and may set a
    // caption of its own.
    SetCaption(open.slot, "(" + std::to_string(open.slot) + ") " + open.title);
  }
  if (request.compare) host_.CompareSlots();
}

void MainWindowModel::ClearResults() {
  // The kv:: prefix is needed because the member of the same name hides the free function.
  kv::ClearResults(ctx_, static_cast<ClearResultsView&>(*this));
}

void MainWindowModel::OpenResultsFolder() {
  const std::string folder = ctx_.Workspace();
  if (!ctx_.platform.files.DirectoryExists(folder)) {
    ctx_.ui.ShowMessage("Временный каталог не найден");
    return;
  }
  host_.OpenInShell(folder);
}

void MainWindowModel::EditSettings() {
  // The dialog's changes stand however it is closed; OK also chooses the
  // variant by settings.
  const bool ok = host_.EditSettings();
  try {
    SettingsFile(ctx_.platform, ctx_.log).WriteSettings(ctx_.settings, "");
  } catch (const std::exception& e) {
    ctx_.ui.ShowError(e.what(), kApplicationTitle);
  }
  if (ok) SelectVariant(CollectionVariant::kBySettings);
  // Brings state_ in line with the log's own mode, which the settings may have changed, and
  // restarts the copy buffer's pane.
  SetDebugMode(ctx_.log.debug_mode());
}

void MainWindowModel::LoadSettings() {
  SettingsFile(ctx_.platform, ctx_.log).LoadSettingsFile(ctx_.settings, [this] {
    return host_.AskOpenPath(MainWindowHost::OpenKind::kSettings);
  });
  SetDebugMode(ctx_.log.debug_mode());
}

// The run's and the file commands' steps.

void MainWindowModel::EnterRunningLayout() {
  Update([](MainWindowSnapshot& s) {
    s.running_layout = true;
    s.state.running = true;
    s.events_shown = true;
    s.events_switch = kEventsShownText;
    if (!s.slot1_caption.empty()) s.slot1_caption.clear();
  });
}

void MainWindowModel::LeaveRunningLayout() {
  // Only the layout changes here; state.running, which blocks another Start, is cleared separately
  // by RestoreCommands.
  Update([](MainWindowSnapshot& s) { s.running_layout = false; });
}

void MainWindowModel::EnableResultCommands() {
  Update([](MainWindowSnapshot& s) { s.state.result_present = true; });
}

void MainWindowModel::RefreshCatalogue() {
  Update([](MainWindowSnapshot& s) { ++s.catalogue_generation; });
}

void MainWindowModel::RestoreCommands() {
  Update([](MainWindowSnapshot& s) { s.state.running = false; });
}

void MainWindowModel::LeaveDebugMode() {
  ctx_.log.SetDebugMode(false);
  Update([](MainWindowSnapshot& s) { s.state.debug_mode = false; });
}

void MainWindowModel::Autosave() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only noted here: saving asks for a path through the host, so RunEnded does it after the worker
  // has been joined.
  autosave_due_ = true;
}

void MainWindowModel::PumpPoint() {
  // Called at the run's pump points on the thread that fills the buffer, so the buffer cannot
  // change while it is being read.
  if (ctx_.log.debug_mode() && feed_.CaptureCopyBuffer(ctx_.copy_buffer)) host_.Changed();
}

void MainWindowModel::ShowCaptionStrip() {
  Update([](MainWindowSnapshot& s) { s.slot1_caption_shown = true; });
}

void MainWindowModel::SetCaption(int slot, const std::string& caption) {
  // The conditional yields a reference to the chosen caption; a slot other than 2 means slot 1.
  Update([&](MainWindowSnapshot& s) { (slot == 2 ? s.slot2_caption : s.slot1_caption) = caption; });
}

// Raising the catalogue generation is enough to have the window render the current node again.
void MainWindowModel::ReselectCurrentNode() { RefreshCatalogue(); }

void MainWindowModel::ResetAfterClear() {
  // With both paths empty, the archive dialog's command for storing open results is disabled until
  // a slot is filled again.
  slot_files_[0].clear();
  slot_files_[1].clear();
  Update([](MainWindowSnapshot& s) {
    s.state.result_present = false;
    s.comparison_shown = false;
    s.line_comparison_shown = false;
    s.slot1_caption_shown = false;
    s.slot1_caption = kSlot1Caption;
    s.slot2_caption = kSlot2Caption;
  });
}

}  // namespace kv
