// Command lines for cmd and the console tools: quoting by the C runtime's
// rules, and cmd's redirection targets.

#include "platform/command_line.h"

#include <gtest/gtest.h>

#include "platform/makecab_directives.h"

namespace kv {
namespace {

TEST(QuotedArgument, ReachesTheProgramWhole) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  for (const Case& c : {
           Case{R"(C:\P)", R"("C:\P")"},
           Case{R"(D:\Zelvant\VELMAR-3D\)", R"("D:\Zelvant\VELMAR-3D\\")"},
           Case{R"(D:\)", R"("D:\\")"},
           Case{R"(\\server\share\)", R"("\\server\share\\")"},
           Case{R"(C:\Program Files\Zelvant)", R"("C:\Program Files\Zelvant")"},
           Case{R"(a"b)", R"("a\"b")"},
           Case{R"(a\"b)", R"("a\\\"b")"},
           Case{"", R"("")"},
       }) {
    EXPECT_EQ(QuotedArgument(c.argument), c.quoted) << c.argument;
    // The /T behind the argument shows that the closing quote really closes. Were the last
    // backslash left single, the quote would turn literal and /T would be swallowed, as the first
    // cases of the next test show.
    EXPECT_EQ(SplitArguments(std::string("cacls ") + QuotedArgument(c.argument) + " /T"),
              (std::vector<std::string>{"cacls", c.argument, "/T"}))
        << c.argument;
  }
}

// Before a quote, 2n backslashes give n and the quote delimits; 2n+1 give n and a literal quote.
// So a\\\"b, with three, becomes a\"b. A doubled quote inside quotes gives one quote and the
// quoted part goes on: "a""b" c is a"b and then c.
TEST(SplitArguments, FollowsTheCRuntimeRules) {
  struct Case {
    const char* text;
    std::vector<std::string> arguments;
  };
  for (const Case& c : {
           Case{R"("D:\Zelvant\VELMAR-3D\")", {R"(D:\Zelvant\VELMAR-3D")"}},
           Case{R"("D:\Zelvant\" /T)", {R"(D:\Zelvant" /T)"}},
           Case{R"(a\\b "c d" e)", {R"(a\\b)", "c d", "e"}},
           Case{R"(a\\\"b)", {R"(a\"b)"}},
           Case{R"(a\\\\"b c")", {R"(a\\b c)"}},
           Case{R"("a""b" c)", {R"(a"b)", "c"}},
           Case{R"("" x)", {"", "x"}},
           Case{"  \t ", {}},
       }) {
    EXPECT_EQ(SplitArguments(c.text), c.arguments) << c.text;
  }
}

TEST(RedirectionTarget, QuotesBlanksAndCmdOperators) {
  EXPECT_EQ(RedirectionTarget(R"(C:\T\KV_Temp\o.txt)"), R"(C:\T\KV_Temp\o.txt)");
  for (const char* path : {R"(C:\My Temp\o.txt)", R"(C:\A&B\o.txt)", R"(C:\A^B\o.txt)",
                           R"(C:\A|B\o.txt)", R"(C:\A>B\o.txt)", R"(C:\A<B\o.txt)"}) {
    EXPECT_EQ(RedirectionTarget(path), std::string("\"") + path + "\"") << path;
  }
}

// A cabinet is never split: the files must fit the directives' limit.
TEST(CheckOneCabinet, RefusesWhatWouldBeSplit) {
  // Pairs such as 681574400 and 681574401 for CDROM stand on either side of a limit, which itself
  // still fits. "0" sets no limit, while an unset variable falls back to 1457664 bytes.
  struct Case {
    const char* max_disk_size;  // nullptr: not set
    uint64_t total;
    bool fits;
  };
  for (const Case& c : {
           Case{"0", 5'000'000'000, true},
           Case{"CDROM", 681574400, true},
           Case{"CDROM", 681574401, false},
           Case{"cdrom", 700'000'000, false},
           Case{nullptr, 1457664, true},
           Case{nullptr, 1457665, false},
           Case{"1.44M", 2'000'000, false},
           Case{"360K", 362496, true},
           Case{"1000", 1001, false},
       }) {
    MakecabDirectives directives;
    // Filled directly instead of through the parser, so the name has to be given in the lower-case
    // form the check looks up.
    if (c.max_disk_size != nullptr) directives.variables["maxdisksize"] = c.max_disk_size;
    const Status s = CheckOneCabinet(directives, c.total);
    EXPECT_EQ(s.ok(), c.fits) << (c.max_disk_size ? c.max_disk_size : "unset") << " " << c.total;
    if (!c.fits) {
      EXPECT_NE(s.message().find("never split"), std::string::npos) << s.message();
    }
  }
  MakecabDirectives bad;
  // A size name the check does not know is an invalid argument. The total of one byte rules out
  // size as the reason.
  bad.variables["maxdisksize"] = "2.88M";
  EXPECT_EQ(CheckOneCabinet(bad, 1).code(), Status::Code::kInvalidArgument);
}

TEST(PlanMakecab, TakesDefaultsAndPlacesEveryOutput) {
  MakecabDirectives directives;
  ASSERT_TRUE(ParseMakecabDirectives(".Set DiskDirectory1=out\r\n.Set CabinetName1=r.kv\r\n"
                                     ".Set RptFileName=rep.txt\r\n\"a b.txt\" stored.txt\r\n",
                                     &directives)
                  .ok());
  // The cabinet and setup.inf land in DiskDirectory1, the report directly in the base folder; the
  // label and the inf name come from defaults, as the directives set neither.
  MakecabPlan plan;
  ASSERT_TRUE(PlanMakecab(directives, "C:\\Temp", &plan).ok());
  EXPECT_EQ(plan.cabinet_path, "C:\\Temp\\out\\r.kv");
  EXPECT_EQ(plan.label, "disk1");
  EXPECT_TRUE(plan.compress);
  EXPECT_EQ(plan.report_path, "C:\\Temp\\rep.txt");
  EXPECT_EQ(plan.inf_path, "C:\\Temp\\out\\setup.inf");
  EXPECT_EQ(MakecabInf(plan, {"stored.txt"}),
            "[disk list]\r\n1,disk1,r.kv,\r\n\r\n[file list]\r\n1,stored.txt\r\n");

  // Two refusals: Cabinet=off asks for no cabinet, and empty directives name no file to pack.
  MakecabDirectives off;
  ASSERT_TRUE(ParseMakecabDirectives(".Set Cabinet=off\r\na.txt\r\n", &off).ok());
  EXPECT_FALSE(PlanMakecab(off, "C:\\", &plan).ok());
  EXPECT_FALSE(PlanMakecab(MakecabDirectives{}, "C:\\", &plan).ok());
}

TEST(MakecabDirectiveFile, FindsTheFileAmongTheSwitches) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(MakecabDirectiveFile(Args{"/V2", "/F", "a.ddf"}), "a.ddf");
  EXPECT_EQ(MakecabDirectiveFile(Args{"/f", "b.ddf", "/v1"}), "b.ddf");
  // /F stands here where the value of /L goes, so it must not count as the switch; taken as one,
  // it would give "/D" as the file.
  EXPECT_EQ(MakecabDirectiveFile(Args{"/L", "/F", "/D", "x=1"}), "");
  EXPECT_EQ(MakecabDirectiveFile(Args{"/F"}), "");
}

}  // namespace
}  // namespace kv
