// The rule files: what the loader refuses (with the file, the rule and the
// reason) while the other rules of the same set still run, over an archive
// and over the tables in memory a check of one result uses; and the rules
// built into the program.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/archive_store.h"
#include "known_problems/result_tables.h"
#include "known_problems/rule_runner.h"
#include "known_problems/rule_set.h"
#include "tests/support/test_machine.h"

namespace {

using ::testing::HasSubstr;

// A rule that always runs and finds nothing, written beside each bad one.
constexpr char kGoodRule[] =
    "[good]\nseverity = сведения\ntitle = Хорошее\nadvice = Совет\n"
    "sql = SELECT id, computer FROM results\n";

// Each row is loaded beside kGoodRule and must produce exactly one refusal. what only labels a
// failing row through SCOPED_TRACE. id has to match the refusal exactly, while reason is looked
// for as a substring, so an empty reason accepts whatever text the refusal carries.
struct BadRule {
  const char* what;
  const char* text;
  const char* id;      // the rule the refusal names ("" for the file)
  const char* reason;  // a part of the reason
};

const BadRule kBadRules[] = {
    {"an unknown key",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1, 2\nwhen = x\n", "bad",
     "неизвестный ключ «when»"},
    {"no sql", "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\n", "bad", "нет ключа sql"},
    {"no title", "[bad]\nseverity = ошибка\nadvice = a\nsql = SELECT 1, 2\n", "bad",
     "нет ключа title"},
    {"an unknown severity",
     "[bad]\nseverity = критично\ntitle = t\nadvice = a\nsql = SELECT 1, 2\n", "bad",
     "неизвестная важность «критично»"},
    {"a key given twice",
     "[bad]\nseverity = ошибка\ntitle = t\ntitle = u\nadvice = a\nsql = SELECT 1, 2\n", "bad",
     "ключ «title» повторён"},
    {"an unclosed heading", "[bad\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1, 2\n",
     "bad", "заголовок правила не закрыт"},
    {"a line without =",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1, 2\nnonsense\n", "bad",
     "строка 6: нет «=»"},
    {"text before any rule", "severity = ошибка\n", "", "строка 1: текст вне правила"},
    {"an id with blanks",
     "[bad rule]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1, 2\n", "bad rule",
     "имя правила"},
    {"a statement that writes",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = DELETE FROM results\n", "bad",
     "SELECT или WITH"},
    {"two statements",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1, 2; DELETE FROM results\n",
     "bad", "одним запросом"},
    {"the id of another rule",
     "[good]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1, 2\n", "good", "уже есть"},
    {"an unknown table",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT result_id, x FROM "
     "no_such_table\n",
     "bad", "no_such_table"},
    {"an unknown column",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT id, no_such_column FROM "
     "results\n",
     "bad", "no_such_column"},
    {"failing SQL",
     "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT id FROM results WHERE\n", "bad",
     ""},
    {"one column", "[bad]\nseverity = ошибка\ntitle = t\nadvice = a\nsql = SELECT 1\n", "bad",
     "номер результата и свидетельство"},
};

// Where the rules run: an archive (held in memory), or the tables of one
// result that `check` fills.
enum class RulesOver { kArchive, kResultTables };

// Each TEST_P runs twice, once per RulesOver value. SetUp fills exactly one of store_ and tables_,
// and Run tells the two modes apart by whether store_ is null.
class RuleLoadingTest : public ::testing::TestWithParam<RulesOver> {
 protected:
  void SetUp() override {
    // The machine is opened in both modes, but only the archive branch uses it, for its text
    // services. A fatal failure here or below keeps the test body from running, so Run does not
    // meet two null pointers.
    ASSERT_TRUE(kv::OpenMachine({}, &machine_).ok());
    if (GetParam() == RulesOver::kArchive) {
      ASSERT_TRUE(kv::OpenArchive(":memory:", machine_->platform().text, &store_).ok());
    } else {
      ASSERT_TRUE(kv::ResultTables::Open(&tables_).ok());
    }
  }

  // Sends the same rule set through the RunRules overload that fits the mode, so one test body
  // states the expectations for both. The report also carries the refusals made while the rules
  // were read, which is why tests look there after running.
  void Run(const kv::RuleSet& set, kv::CheckReport* report) {
    if (store_ != nullptr) {
      kv::RunRules(*store_, set, "", report);
      return;
    }
    // The second overload takes the query as a callback, so the rules reach the tables only
    // through Select. The lambda holds this, which stays valid because RunRules is called and
    // finished within Run.
    kv::RunRules([this](const std::string& sql,
                        std::vector<kv::SqlRow>* rows) { return tables_->Select(sql, rows); },
                 set, "", report);
  }

  // Declared first and so destroyed last: the archive was opened with text services that belong to
  // this machine.
  std::unique_ptr<kv::Machine> machine_;
  std::unique_ptr<kv::ArchiveStore> store_;
  std::unique_ptr<kv::ResultTables> tables_;
};

INSTANTIATE_TEST_SUITE_P(Both, RuleLoadingTest,
                         ::testing::Values(RulesOver::kArchive, RulesOver::kResultTables),
                         [](const auto& info) {
                           // The returned word ends the generated test name, so it must be unique
                           // within the suite and use only letters, digits or underscores.
                           return info.param == RulesOver::kArchive ? "Archive" : "ResultTables";
                         });

TEST_P(RuleLoadingTest, EachBadRuleIsRefusedWithItsFileIdAndReasonWhileTheOthersRun) {
  for (const BadRule& bad : kBadRules) {
    SCOPED_TRACE(bad.what);
    // The good rule's file sorts first, so a repeated id is the bad file's.
    const kv::RuleSet set = kv::ReadRules({{"b.rules", bad.text}, {"a.rules", kGoodRule}});
    kv::CheckReport report;
    Run(set, &report);
    // Fatal, because the next lines index element 0. A count of one also shows that the good rule
    // was not refused along with the bad one.
    ASSERT_EQ(report.refusals.size(), 1u);
    EXPECT_EQ(report.refusals[0].file, "b.rules");
    EXPECT_EQ(report.refusals[0].id, bad.id);
    EXPECT_THAT(report.refusals[0].reason, HasSubstr(bad.reason));
    // Only the first rule is checked, not the size of the set: a rule that fails when its SQL is
    // run may still have been loaded. The good rule is first because its file, a.rules, sorts
    // before b.rules although it is passed second.
    ASSERT_FALSE(set.rules.empty());
    EXPECT_EQ(set.rules[0].id, "good");
    // The fixture stores no results, so the good rule's SELECT runs over an empty table and yields
    // nothing.
    EXPECT_TRUE(report.findings.empty());
  }
}

// The text mixes what a hand-edited file may contain: a byte order mark, CR LF breaks, a comment,
// a value that starts on the line after its key, and a blank line inside that value. The indented
// lines are trimmed and joined with a single LF, the blank one disappears, and the final semicolon
// is dropped, while the one inside the quotes in 'a;b' stays.
TEST_P(RuleLoadingTest, ContinuationLinesAndCommentsMakeOneRule) {
  const kv::RuleSet set =
      kv::ReadRules({{"x.rules",
                      "\xEF\xBB\xBF# comment\r\n[multi]\r\n"
                      "severity = предупреждение\r\ntitle = Заголовок\r\n"
                      "advice = Совет: {evidence}.\r\nsql =\r\n"
                      "    SELECT 7, 'a;b'\r\n\r\n    UNION ALL SELECT 8, 'c';\r\n"}});
  // The streamed message is evaluated only when the assertion fails, so refusals[0] is not read
  // while the vector is empty.
  ASSERT_TRUE(set.refusals.empty()) << set.refusals[0].reason;
  ASSERT_EQ(set.rules.size(), 1u);
  EXPECT_EQ(set.rules[0].sql, "SELECT 7, 'a;b'\nUNION ALL SELECT 8, 'c'");
  kv::CheckReport report;
  Run(set, &report);
  ASSERT_EQ(report.findings.size(), 2u);
  // The first column of a row becomes result_id and the second the evidence put in place of
  // {evidence}: the row 7, 'a;b' turns "Совет: {evidence}." into "Совет: a;b."
  EXPECT_EQ(report.findings[0].result_id, 7);
  EXPECT_EQ(report.findings[0].advice, "Совет: a;b.");
  // The fixture stores no result 7, yet the row still makes a finding, with an empty node.
  EXPECT_EQ(report.findings[0].node, "");
}

// The statement is a single one and begins with WITH, so its opening does not give it away as one
// that writes. The rule stays in the loaded set, and the refusal has to show up in the report once
// the rules are run.
TEST_P(RuleLoadingTest, RulesCannotChangeTheArchive) {
  const kv::RuleSet set = kv::ReadRules(
      {{"w.rules",
        "[writer]\nseverity = ошибка\ntitle = t\nadvice = a\n"
        "sql = WITH gone AS (DELETE FROM results RETURNING id) SELECT id, id FROM gone\n"}});
  ASSERT_EQ(set.rules.size(), 1u);
  kv::CheckReport report;
  Run(set, &report);
  ASSERT_EQ(report.refusals.size(), 1u);
  EXPECT_EQ(report.refusals[0].id, "writer");
}

TEST(BuiltInRulesTest, AtLeastFifteenRulesEachWithItsWords) {
  const kv::RuleSet set = kv::BuiltInRules();
  EXPECT_TRUE(set.refusals.empty()) << set.refusals[0].id << ": " << set.refusals[0].reason;
  // A lower bound, so that adding built-in rules does not break the test.
  EXPECT_GE(set.rules.size(), 15u);
  for (const kv::Rule& rule : set.rules) {
    SCOPED_TRACE(rule.id);
    EXPECT_FALSE(rule.title.empty());
    // Without the placeholder the advice would have no spot for the evidence of the finding.
    EXPECT_THAT(rule.advice, HasSubstr("{evidence}"));
  }
}

}  // namespace
