// Parsing of the command lines kvinta-shell receives.

#include "console_tools/shell_command_line.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Builds an expected redirection of standard output; fd and to_standard_output keep their
// defaults, so the tests also depend on those defaults.
ShellRedirection Out(std::string target, bool append = false) {
  ShellRedirection r;
  r.target = std::move(target);
  r.append = append;
  return r;
}

ShellRedirection Err(std::string target) {
  // Starts from Out and changes just the stream number, so the target is handled the same way for
  // both streams.
  ShellRedirection r = Out(std::move(target));
  r.fd = 2;
  return r;
}

// Expected form of 2>&1: stream 2 follows standard output, so no target file is set.
ShellRedirection ErrToOut() {
  ShellRedirection r;
  r.fd = 2;
  r.to_standard_output = true;
  return r;
}

// One command line and its expected pipeline, with one ShellCommand per side of a pipe, holding
// the words first and then the redirections in the order written. The name becomes part of the
// test's name, so it must be unique and made of letters and digits.
struct CmdCase {
  const char* name;
  const char* text;
  std::vector<ShellCommand> expected;
};

class CmdLineTest : public testing::TestWithParam<CmdCase> {};

TEST_P(CmdLineTest, Parses) {
  std::vector<ShellCommand> pipeline;
  ASSERT_TRUE(ParseCmdLine(GetParam().text, &pipeline).ok());
  EXPECT_EQ(pipeline, GetParam().expected);
}

// Two sets of quoting rules meet in these lines. For finding operators, the quote in \" closes the
// quoted part, so the > after Zelvant\" still redirects; for building the argument, the same \" is
// a literal quote. Backslashes are special only before a quote, so d\\e and the doubled ones in
// targets stay as they are. A 2 selects the error stream only when it stands apart from the word
// before it: "a 2>" does, "a2>" does not. A blank line parses to an empty pipeline, not an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, CmdLineTest,
    testing::Values(
        CmdCase{"PlainRedirect",
                R"(systeminfo > C:\Temp\\KV_Temp\(cmd)systeminfo.txt)",
                {{{"systeminfo"}, {Out(R"(C:\Temp\\KV_Temp\(cmd)systeminfo.txt)")}}}},
        // The program's C runtime reads \" as a quote: the folder arrives
        // with a quote instead of its backslash...
        CmdCase{"QuotedFolderEndingInBackslash",
                R"(cacls "C:\Program Files\Zelvant\" > C:\T\(cmd)(Z)cacls.txt)",
                {{{"cacls", R"(C:\Program Files\Zelvant")"}, {Out(R"(C:\T\(cmd)(Z)cacls.txt)")}}}},
        // ...and whole with the backslash doubled.
        CmdCase{"QuotedFolderEndingInDoubledBackslash",
                R"(cacls "C:\Program Files\Zelvant\\" > C:\T\(cmd)(Z)cacls.txt)",
                {{{"cacls", R"(C:\Program Files\Zelvant\)"}, {Out(R"(C:\T\(cmd)(Z)cacls.txt)")}}}},
        CmdCase{"QuotedDriveRoot",
                R"(cacls "D:\\" > "C:\T & U\o.txt")",
                {{{"cacls", R"(D:\)"}, {Out(R"(C:\T & U\o.txt)")}}}},
        CmdCase{"EscapedQuoteInsideArgument",
                R"(tool "a \"b\" c" d\\e)",
                {{{"tool", R"(a "b" c)", R"(d\\e)"}, {}}}},
        CmdCase{
            "QuotedTargetWithSpaces",
            R"(Expand "C:\My Files\a b.kv" -f:* "C:\T\\KV_Temp2" > "C:\T\\KV_Temp2\Kvinta_ex.txt")",
            {{{"Expand", R"(C:\My Files\a b.kv)", "-f:*", R"(C:\T\\KV_Temp2)"},
              {Out(R"(C:\T\\KV_Temp2\Kvinta_ex.txt)")}}}},
        CmdCase{"PipeWithQuotedWordList",
                R"(SC QUERY state= all |findstr "DISPLAY_NAME STATE" > C:\T\o.txt)",
                {{{"SC", "QUERY", "state=", "all"}, {}},
                 {{"findstr", "DISPLAY_NAME STATE"}, {Out(R"(C:\T\o.txt)")}}}},
        CmdCase{"NoSpaceBeforeTarget",
                "MakeCab /F Kvinta.DDF /V2 >Kvinta_CAB.txt",
                {{{"MakeCab", "/F", "Kvinta.DDF", "/V2"}, {Out("Kvinta_CAB.txt")}}}},
        CmdCase{"AppendAndErrorStreams",
                "tool a>>log.txt 2> err.txt",
                {{{"tool", "a"}, {Out("log.txt", true), Err("err.txt")}}}},
        CmdCase{"ErrorJoinsOutput", "tool > o.txt 2>&1", {{{"tool"}, {Out("o.txt"), ErrToOut()}}}},
        CmdCase{"DigitInsideWordIsNotAStream", "echo a2>o.txt", {{{"echo", "a2"}, {Out("o.txt")}}}},
        CmdCase{
            "QuotedOperatorsAreText", R"(findstr "a|b>c" x)", {{{"findstr", "a|b>c", "x"}, {}}}},
        CmdCase{"CaretEscapes", "echo a^|b ^> c", {{{"echo", "a|b", ">", "c"}, {}}}},
        CmdCase{"EmptyQuotedWordKept", R"(tool "" x)", {{{"tool", "", "x"}, {}}}},
        CmdCase{"UnclosedQuoteRunsToEnd", R"(tool "a b)", {{{"tool", "a b"}, {}}}},
        CmdCase{"CyrillicUserName",
                R"(NET USER "Иванов И.И." /DOMAIN)",
                {{{"NET", "USER", "Иванов И.И.", "/DOMAIN"}, {}}}},
        CmdCase{"Empty", "   ", {}}),
    [](const testing::TestParamInfo<CmdCase>& info) { return info.param.name; });

TEST(CmdLineErrors, RejectsEmptyPipeSidesAndMissingTargets) {
  // Covers an empty side at the start, end and middle of a pipe, and a target missing at the end,
  // before a pipe and after a numbered stream. In "dir > | x" the pipe sign must not be taken for
  // a file name.
  for (const char* text : {"| findstr x", "dir |", "dir | | x", "dir >", "dir > | x", "dir 2>"}) {
    std::vector<ShellCommand> pipeline;
    Status status = ParseCmdLine(text, &pipeline);
    EXPECT_EQ(status.code(), Status::Code::kInvalidArgument) << text;
    EXPECT_FALSE(status.message().empty()) << text;
  }
}

// A line counts as a cmd call only if its first word is cmd or cmd.exe in either case and /c
// follows, so "cmdx /c set" and "cmd set" are refused. The outer quotes go when they wrap the
// whole rest; in "tool" x the quotes belong to the first word and stay.
TEST(SplitCmdInvocation, RecognisesCmdAndStripsOuterQuotes) {
  struct Case {
    const char* line;
    bool is_cmd;
    const char* rest;
  };
  for (const Case& c : {
           Case{R"(cmd /c systeminfo > C:\x.txt)", true, R"(systeminfo > C:\x.txt)"},
           Case{"CMD.EXE /C  set", true, "set"},
           Case{R"(cmd /c ""C:\Program Files\t.exe" "a b"")", true,
                R"("C:\Program Files\t.exe" "a b")"},
           Case{R"(cmd /c "tool" x)", true, R"("tool" x)"},
           Case{R"(reg export "HKLM\SOFTWARE\ORACLE" "C:\T\\KV_Temp\ORACLE.txt")", false, ""},
           Case{"cmdx /c set", false, ""},
           Case{"cmd set", false, ""},
       }) {
    std::string rest;
    EXPECT_EQ(SplitCmdInvocation(c.line, &rest), c.is_cmd) << c.line;
    // The rest column counts only for cmd lines; what the function leaves in rest otherwise is not
    // checked.
    if (c.is_cmd) {
      EXPECT_EQ(rest, c.rest) << c.line;
    }
  }
}

// This splitting is for lines run without cmd, where > and | have no special meaning. Quotes are
// still removed, and a doubled backslash inside a word is kept.
TEST(SplitProgramWords, TreatsOperatorsAsText) {
  EXPECT_EQ(
      SplitProgramWords(
          R"(reg export "HKEY_CURRENT_USER\Software\Microsoft\Office" "C:\T\\KV_Temp\Office.txt")"),
      (std::vector<std::string>{"reg", "export", R"(HKEY_CURRENT_USER\Software\Microsoft\Office)",
                                R"(C:\T\\KV_Temp\Office.txt)"}));
  EXPECT_EQ(SplitProgramWords("tool a>b | c"), (std::vector<std::string>{"tool", "a>b", "|", "c"}));
}

TEST(ResolveAgainstFolder, FollowsWindowsRules) {
  struct Case {
    const char* cwd;
    const char* path;
    const char* expected;
  };
  // A separator is added only if the folder does not already end in one, and a doubled backslash
  // inside the folder is kept. A path starting with one backslash takes just the drive of the
  // folder. With C:\Temp as the folder, c:a.txt names the same drive, ignoring case, and gives
  // C:\Temp\a.txt, while D:a.txt names another drive and falls back to its root, D:\a.txt. An
  // empty path gives the folder itself.
  for (const Case& c : {
           Case{R"(C:\Temp\\KV_Temp)", "Kvinta_CAB.txt", R"(C:\Temp\\KV_Temp\Kvinta_CAB.txt)"},
           Case{R"(C:\Temp\)", "a.txt", R"(C:\Temp\a.txt)"},
           Case{R"(C:\Temp)", R"(D:\x\y.txt)", R"(D:\x\y.txt)"},
           Case{R"(C:\Temp)", R"(\Windows\a.txt)", R"(C:\Windows\a.txt)"},
           Case{R"(C:\Temp)", R"(\\server\share\a)", R"(\\server\share\a)"},
           Case{R"(C:\Temp)", "c:a.txt", R"(C:\Temp\a.txt)"},
           Case{R"(C:\Temp)", "D:a.txt", R"(D:\a.txt)"},
           Case{R"(C:\Temp)", "", R"(C:\Temp)"},
       }) {
    EXPECT_EQ(ResolveAgainstFolder(c.cwd, c.path), c.expected) << c.cwd << " + " << c.path;
  }
}

}  // namespace
}  // namespace kv
