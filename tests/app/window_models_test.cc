// The toolkit-free models behind the main window: the command table and
// what is enabled when, the start wizard's choices and outcome, the
// settings dialog's table, the hand-over of log lines between threads and
// the screen capture's list.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "app/log_feed.h"
#include "app/screenshot_record.h"
#include "app/settings_form.h"
#include "app/start_wizard.h"
#include "app/window_commands.h"
#include "platform/date_time.h"
#include "tests/support/test_context.h"
#include "tests/support/test_machine.h"

namespace kv {
namespace {

using ::testing::ElementsAre;

// Compares the complete menu in table order, so adding, moving or renaming an item means changing
// this list too. Commands without a menu text are skipped, and a shortcut is joined on with a bar,
// as in "...|Ctrl+S".
TEST(WindowCommandsTest, MenuItemsAndShortcutsAsTheUserSeesThem) {
  std::vector<std::string> menu;
  for (const CommandInfo& info : WindowCommands()) {
    if (info.menu_text == nullptr) continue;
    menu.push_back(std::string(info.menu_text) +
                   (info.shortcut ? std::string("|") + info.shortcut : ""));
  }
  EXPECT_THAT(menu, ElementsAre("Загрузить информацию (1)|Ctrl+O",
                                "Загрузить информацию для сравнения (2)|Ctrl+P",
                                "Сохранить информацию...|Ctrl+S", "Архив результатов...",
                                "Проверить", "Параметры", "Загрузить настройки", "Выход"));
  EXPECT_STREQ(CommandInfoOf(Command::kStart).tool_text, "Пуск");
  EXPECT_STREQ(CommandInfoOf(Command::kStop).tool_text, "Стоп");
  EXPECT_STREQ(CommandInfoOf(Command::kDosToWin).tool_text,
               "Кодировка Dos -> Win (для cmd-файлов)");
  EXPECT_TRUE(CommandInfoOf(Command::kToggleEvents).check);
  EXPECT_TRUE(CommandInfoOf(Command::kWordWrap).check);
}

// Keys are handed out in caption order: each caption takes its first letter that no earlier one
// has taken. In the fourth case "Open" takes O and "open" moves on to p, so "OPEN 2" finds O and P
// gone and gets E.
TEST(WindowCommandsTest, EachMenuItemGetsAnAccessKeyOfItsOwn) {
  struct Case {
    std::vector<std::string> captions, marked;
  } cases[] = {
      {{"Файл", "Справка"}, {"&Файл", "&Справка"}},
      // A taken letter moves the key on, letter case aside.
      {{"Загрузить (1)", "загрузить (2)", "Выход"}, {"&Загрузить (1)", "з&агрузить (2)", "&Выход"}},
      {{"Ёж", "ёлка"}, {"&Ёж", "ё&лка"}},
      {{"Open", "open", "OPEN 2"}, {"&Open", "o&pen", "OP&EN 2"}},
      // Nothing left to take; an ampersand shows as itself.
      {{"ab", "ba", "a"}, {"&ab", "&ba", "a"}},
      {{"R&D", "..."}, {"&R&&D", "..."}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithAccessKeys(c.captions), c.marked);

  // The real "Файл" menu: every item reachable by its own key.
  std::vector<std::string> menu;
  // Must select the same items as the menu shows, since a key is unique just among the captions
  // passed in together.
  for (const CommandInfo& info : WindowCommands()) {
    if (info.menu_text != nullptr) menu.push_back(info.menu_text);
  }
  std::vector<std::string> keys;
  for (const std::string& caption : WithAccessKeys(menu)) {
    const size_t amp = caption.find('&');
    ASSERT_NE(amp, std::string::npos) << caption;
    // A Cyrillic letter is two bytes in UTF-8, so two bytes after the mark make up the whole key.
    keys.push_back(caption.substr(amp + 1, 2));
  }
  // Sorting brings equal keys side by side, so adjacent_find reaching the end means that no key
  // occurs twice.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(WindowCommandsTest, EnablingFollowsTheProgramsState) {
  // The flags are, in order, a run in progress, a result present and debug mode. The running state
  // also has a result, which shows that a run disables saving and checking even then.
  const WindowState idle{}, result{false, true, false}, running{true, true, false},
      debug_run{true, false, true};
  // One row per command, with the expected answer in each of the four states. Toggling the events
  // works in all of them, and showing the log needs the debug run, not just any run.
  struct Case {
    Command command;
    bool idle, result, running, debug_run;
  } cases[] = {
      {Command::kStart, true, true, false, false},
      {Command::kStop, false, false, true, true},
      {Command::kSettings, true, true, false, false},
      {Command::kSaveResult, false, true, false, false},
      {Command::kOpenComparison, false, true, false, false},
      {Command::kCheck, false, true, false, false},
      {Command::kOpenResult, true, true, false, false},
      {Command::kClearResults, true, true, false, false},
      {Command::kArchive, true, true, false, false},
      {Command::kToggleEvents, true, true, true, true},
      {Command::kShowLog, false, false, false, true},
  };
  for (const Case& c : cases) {
    // A command may lack a tool bar text, so the trace falls back to the menu text; streaming a
    // null string would not do.
    SCOPED_TRACE(CommandInfoOf(c.command).tool_text ? CommandInfoOf(c.command).tool_text
                                                    : CommandInfoOf(c.command).menu_text);
    EXPECT_EQ(CommandEnabled(c.command, idle), c.idle);
    EXPECT_EQ(CommandEnabled(c.command, result), c.result);
    EXPECT_EQ(CommandEnabled(c.command, running), c.running);
    EXPECT_EQ(CommandEnabled(c.command, debug_run), c.debug_run);
  }
  // Start and Stop share their place on the tool bar.
  EXPECT_TRUE(CommandVisible(Command::kStart, idle));
  EXPECT_FALSE(CommandVisible(Command::kStop, idle));
  EXPECT_FALSE(CommandVisible(Command::kStart, running));
  EXPECT_TRUE(CommandVisible(Command::kStop, running));
  // An ordinary run does not bring up the log buttons; the debug flag does.
  EXPECT_FALSE(CommandVisible(Command::kShowLog, running));
  EXPECT_TRUE(CommandVisible(Command::kSaveLog, debug_run));
}

// STREQ compares the characters; a plain equality on these C strings would compare pointers.
TEST(WindowCommandsTest, EveryVariantHasItsText) {
  EXPECT_STREQ(VariantInfoOf(CollectionVariant::kBySettings).text,
               "Сбор информации в соответствии с настройками");
  EXPECT_STREQ(VariantInfoOf(CollectionVariant::kWithLibraries).text,
               "Сбор информации о системе и установленном ПО ЗЕЛВАНТ (включая информацию о "
               "библиотеках ВЕЛМАР)");
  EXPECT_EQ(StartVariants().size(), 3u);
}

// Each row ticks a choice and gives the button pressed. Going on maps the choice to an action,
// while declining gives kNothing even with a collecting choice ticked. The variant is kBySettings
// wherever the choice names no variant of its own.
TEST(StartWizardTest, TheChoiceDecidesWhatHappens) {
  struct Case {
    Option choice;
    bool go_on;
    WizardAction::Kind kind;
    CollectionVariant variant;
  } cases[] = {
      {Option::kRbPo, true, WizardAction::kStart, CollectionVariant::kSystemAndProducts},
      {Option::kRbPoLibs, true, WizardAction::kStart, CollectionVariant::kWithLibraries},
      {Option::kRbTools, true, WizardAction::kSettingsThenStart, CollectionVariant::kBySettings},
      {Option::kRbOpen, true, WizardAction::kOpenResult, CollectionVariant::kBySettings},
      {Option::kRbPoLibs, false, WizardAction::kNothing, CollectionVariant::kBySettings},
  };
  for (const Case& c : cases) {
    // Fresh settings for each row, so a tick left by the previous one cannot decide the outcome.
    Settings settings;
    SelectWizardChoice(settings, c.choice);
    EXPECT_EQ(SelectedWizardChoice(settings), c.choice);
    const WizardAction action = WizardOutcome(settings, c.go_on);
    EXPECT_EQ(action.kind, c.kind);
    EXPECT_EQ(action.variant, c.variant);
  }
}

TEST(StartWizardTest, OneChoiceIsTickedAndTheFirstByDefault) {
  Settings settings;
  // Unticks everything, a state the stored settings could hold. The selection then falls back to
  // the first choice instead of reporting none.
  for (const WizardChoice& c : WizardChoices()) settings.Set(c.option, false);
  EXPECT_EQ(SelectedWizardChoice(settings), Option::kRbPo);
  SelectWizardChoice(settings, Option::kRbOpen);
  int ticked = 0;
  // Adds up booleans, so the sum is the number of ticked choices. It must be 1 after a selection,
  // or the wizard would show two radio buttons set.
  for (const WizardChoice& c : WizardChoices()) ticked += settings.Get(c.option);
  EXPECT_EQ(ticked, 1);
  ASSERT_EQ(WizardTextLines().size(), 3u);
  for (const char* line : WizardTextLines()) EXPECT_EQ(std::string(line).substr(0, 3), "   ");
}

// An option with two controls could be given two different values in the same dialog, so the table
// must hold each one at most once.
TEST(SettingsFormTest, EveryOptionShownOnceInItsGroup) {
  std::set<Option> seen;
  for (const SettingsControl& c : SettingsControls()) {
    // insert() reports false in second for an option already seen, and the caption names the
    // offending control.
    EXPECT_TRUE(seen.insert(c.option).second) << c.caption;
  }
  // The hidden ones are not in the table; the stored ones are.
  EXPECT_EQ(seen.count(Option::kLogs), 0u);
  EXPECT_EQ(seen.count(Option::kNotificationLog), 0u);
  EXPECT_EQ(seen.count(Option::kVault), 0u);
  for (Option o : {Option::kAll, Option::kMd5_2, Option::kZebra, Option::kZelvantSharedCod}) {
    EXPECT_EQ(seen.count(o), 1u);
  }
  EXPECT_EQ(SettingsControls().front().option, Option::kAll);
  EXPECT_EQ(ZebraLabel(75), "75 %");
}

// The capture calls return true when the window has to be told that something waits, and false
// while an earlier notice is still unanswered. Take() empties the feed and so arms the next
// notice. This keeps a burst of lines down to one message.
TEST(LogFeedTest, HandsOverEachLineOnceAndReportsAClearedLog) {
  kvtest::MachineBuilder builder;
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  EventLog log(machine->platform().files, machine->platform().codepages);
  RunSummary summary;
  LogFeed feed;

  log.SetColor(LogColor::kBlue);
  log.LogLine("one");
  EXPECT_TRUE(feed.CaptureLog(log));  // the first capture asks for a message
  // The carriage return splits this call into two paragraphs, so with "one" the batch holds three.
  log.LogLine("two\rthree");
  EXPECT_FALSE(feed.CaptureLog(log));  // one already pending
  summary.AddSummaryLine("summary");
  // Log and summary share one pending notice, so the summary asks for no message of its own.
  EXPECT_FALSE(feed.CaptureSummary(summary));

  LogFeed::Batch batch = feed.Take();
  EXPECT_FALSE(batch.log_cleared);
  ASSERT_EQ(batch.paragraphs.size(), 3u);
  EXPECT_EQ(batch.paragraphs[0].text, "one");
  EXPECT_EQ(batch.paragraphs[0].color, LogColor::kBlue);
  EXPECT_THAT(batch.summary_lines, ElementsAre("summary"));

  // Clearing makes the feed's reading position in the log invalid. The batch therefore carries a
  // flag telling the window to drop what it shows, followed by the lines written since.
  log.Clear();
  log.LogLine("fresh");
  EXPECT_TRUE(feed.CaptureLog(log));
  batch = feed.Take();
  EXPECT_TRUE(batch.log_cleared);
  ASSERT_EQ(batch.paragraphs.size(), 1u);
  EXPECT_EQ(batch.paragraphs[0].text, "fresh");
  // Nothing was captured after the last Take(), so a line already handed over must not come back.
  EXPECT_TRUE(feed.Take().paragraphs.empty());
}

// The writer thread captures from inside the log's change observer while this thread keeps taking
// batches. A lost line would leave the loop below waiting, and a repeated or misplaced one breaks
// the final comparison.
TEST(LogFeedTest, LinesAppendedOnAnotherThreadArriveInOrder) {
  kvtest::MachineBuilder builder;
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  EventLog log(machine->platform().files, machine->platform().codepages);
  LogFeed feed;
  log.SetChangeObserver([&] { feed.CaptureLog(log); });
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) log.LogLine(std::to_string(i));
  });
  std::vector<std::string> received;
  // Polls without waiting for a notice, so batches of any size can arrive, empty ones included.
  while (received.size() < 2000) {
    for (const LogParagraph& p : feed.Take().paragraphs) received.push_back(p.text);
  }
  // Joined before the assertions: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the process.
  writer.join();
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(received[static_cast<size_t>(i)], std::to_string(i));
}

// The pictures exist before they are recorded because their size goes into the list: 1234 and 10
// bytes come back as the second column.
TEST(ScreenshotRecordTest, TheListStartsWithItsHeaderAndGrows) {
  constexpr char kTemp[] = "C:\\Users\\user\\AppData\\Local\\Temp\\";
  kvtest::MachineBuilder builder;
  builder.File(std::string(kTemp) + "KV_Temp\\Screen_a.jpg", std::string(1234, 'x'))
      .File(std::string(kTemp) + "KV_Temp\\Screen_b.jpg", std::string(10, 'x'));
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  kvtest::TestContext tc(machine->platform());

  EXPECT_TRUE(RecordScreenshot(tc.ctx(), "Screen_a.jpg"));
  EXPECT_TRUE(RecordScreenshot(tc.ctx(), "Screen_b.jpg"));

  TextList list;
  ASSERT_TRUE(list.LoadFromFile(machine->platform().files, machine->platform().codepages,
                                std::string(kTemp) + "\\KV_Temp\\Kvinta_Screenshots.csv")
                  .ok());
  // Two recordings give three lines, so the header is written with the first one and not repeated
  // by the second.
  ASSERT_EQ(list.lines().size(), 3u);
  EXPECT_EQ(list.lines()[0], "Имя файла:\tБайт:\tДата:\t\t \t ");
  // The start and end of the row are checked but not the date between them, which the test does
  // not set.
  EXPECT_THAT(list.lines()[1], ::testing::StartsWith("Screen_a.jpg\t1234\t"));
  EXPECT_THAT(list.lines()[1], ::testing::EndsWith("\t \t \t "));
  EXPECT_THAT(list.lines()[2], ::testing::StartsWith("Screen_b.jpg\t10\t"));
  const auto lines = tc.LogLines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), std::string("Screenshot ---> \"") + kTemp + "KV_Temp\\Screen_b.jpg\"");
  // Recording a picture also leaves the log saved in the workspace as rich text.
  EXPECT_TRUE(machine->platform().files.FileExists(std::string(kTemp) + "\\KV_Temp\\Kvinta!.rtf"));
}

// Dashes replace the colons of the time, as Windows allows no colon in a file name. The minute 5
// must come out as 05.
TEST(ScreenshotRecordTest, NameUsesTheShortDateAndTheTimeWithDashes) {
  kvtest::MachineBuilder builder;
  auto machine = builder.Open();
  ASSERT_NE(machine, nullptr);
  // The braces zero the fields not set below.
  LocalDateTime t{};
  t.year = 2026;
  t.month = 12;
  t.day = 13;
  t.hour = 14;
  t.minute = 5;
  t.second = 33;
  EXPECT_EQ(ScreenshotName(machine->platform().system, t), "Screen_13.12.2026_14-05-33.jpg");
}

}  // namespace
}  // namespace kv
