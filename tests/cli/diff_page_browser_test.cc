// The pages of kvinta-cli diff --html loaded in a real browser (headless
// Chromium): the page's own script counts the sections and the differing
// lines it shows, and those counts must be what the comparison found.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "console_tools/cabinet_writer.h"
#include "tests/support/run_cli.h"
#include "tests/support/test_machine.h"

namespace {

constexpr char kChromium[] = "/usr/bin/chromium";

struct PageCounts {
  int items = -1;
  int rest1 = -1;
  int rest2 = -1;
  int details = 0;  // collapsible sections in the parsed page
};

// Loads the page in headless Chromium and reads back what its script
// counted from the document as the browser built it.
PageCounts LoadInBrowser(const std::string& page) {
  kvtest::TempDir profile, out;
  const std::string command =
      std::string("timeout 120 ") + kChromium +
      " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
      " --disable-background-networking --disable-component-update --disable-sync"
      " --user-data-dir='" +
      profile.path() + "' --dump-dom 'file://" + page + "' >'" + out.path() + "/dom' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string dom = kvtest::ReadHostFile(out.path() + "/dom");
  PageCounts counts;
  std::smatch m;
  const std::regex counted(
      R"re(id="kv-counts"[^>]*data-items="(\d+)" data-rest1="(\d+)" data-rest2="(\d+)")re");
  if (std::regex_search(dom, m, counted)) {
    counts.items = std::stoi(m[1]);
    counts.rest1 = std::stoi(m[2]);
    counts.rest2 = std::stoi(m[3]);
  }
  for (size_t at = dom.find("<details"); at != std::string::npos;
       at = dom.find("<details", at + 1)) {
    ++counts.details;
  }
  return counts;
}

std::string MakeResult(const std::string& dir, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<kv::CabinetInput> inputs;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string host = dir + "/" + name + "-src-" + std::to_string(i);
    kvtest::WriteHostFile(host, files[i].second);
    inputs.push_back({files[i].first, host});
  }
  const std::string kv_file = dir + "/" + name + ".kv";
  EXPECT_TRUE(kv::WriteCabinet(kv_file, inputs, true, nullptr).ok());
  return kv_file;
}

TEST(DiffPageBrowserTest, ChromiumShowsTheDifferingLines) {
  if (access(kChromium, X_OK) != 0) {
    GTEST_SKIP() << kChromium << " is not installed (scripts/install-deps.sh installs it); the "
                 << "pages were not checked in a browser";
  }
  kvtest::TempDir dir, temp;
  // Lines with markup characters must stay text in the page.
  const std::string a = MakeResult(dir.path(), "a",
                                   {{"Kvinta!.txt", "same\r\n<b>only in a</b>\r\nа & б\r\n"},
                                    {"Kvinta.ini", "[a]\r\nx=1\r\n"},
                                    {"programs.csv", "Имя\tВерсия\r\nA-app\t1.0\r\nB-app\t2.0\r\n"},
                                    {"Office.txt", "office a\r\n"}});
  const std::string b = MakeResult(dir.path(), "b",
                                   {{"Kvinta!.txt", "same\r\n</details>only in b\r\n"},
                                    {"programs.csv", "Имя\tВерсия\r\nA-app\t1.0\r\nC-app\t3.0\r\n"},
                                    {"Office.txt", "office b\r\n"}});

  const std::string report = dir.path() + "/report.html";
  const auto made = kvtest::RunCli({"diff", "--temp", temp.path(), "--html", report, a, b});
  ASSERT_EQ(made.exit_code, 1) << made.err;
  // События 2|1, Kvinta.ini 2|missing, Установленные программы 1|1, Office.txt 1|1.
  const PageCounts whole = LoadInBrowser(report);
  EXPECT_EQ(whole.items, 4);
  EXPECT_EQ(whole.details, 4);
  EXPECT_EQ(whole.rest1, 2 + 2 + 1 + 1);
  EXPECT_EQ(whole.rest2, 1 + 0 + 1 + 1);

  const std::string node = dir.path() + "/node.html";
  ASSERT_EQ(
      kvtest::RunCli({"diff", "--temp", temp.path(), "--html", node, a, b, "События"}).exit_code,
      1);
  const PageCounts one = LoadInBrowser(node);
  EXPECT_EQ(one.items, 1);
  EXPECT_EQ(one.rest1, 2);
  EXPECT_EQ(one.rest2, 1);

  const std::string table = dir.path() + "/table.html";
  ASSERT_EQ(kvtest::RunCli(
                {"diff", "--temp", temp.path(), "--html", table, a, b, "Установленные программы"})
                .exit_code,
            1);
  const PageCounts rows = LoadInBrowser(table);
  EXPECT_EQ(rows.rest1, 1);  // B-app; the header and A-app are not marked
  EXPECT_EQ(rows.rest2, 1);
}

}  // namespace
