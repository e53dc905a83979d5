// Selecting a table node of a 100 000-row file inventory: what the viewer
// does before the window shows anything (target: under 0.5 s). The slot's
// file is found and read, loaded into the table, every column fitted with
// the window's kind of measure (widths of single characters, asked of the
// font once each) and sorted by the first column. The window's list is
// owner-data: it then asks only for the rows on the screen, so its share
// does not grow with the table.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "platform/platform.h"
#include "viewer/char_width_measure.h"
#include "viewer/viewer_model.h"

namespace kvbench {
// In comparison_bench.cc.
std::string MakeInventory(size_t rows, uint32_t seed);
}  // namespace kvbench

namespace {

namespace fs = std::filesystem;

class NoPrompts : public kv::ViewerPrompts {
 public:
  bool AskText(const std::string&, const std::string&, std::string*) override { return false; }
  void ShowMessage(const std::string&) override {}
};

// Widths as a proportional font gives them: narrow, wide and Cyrillic.
int FontLikeWidth(char32_t c) {
  if (c == 'i' || c == 'l' || c == '.' || c == '\\') return 3;
  if (c == 'M' || c == 'W') return 9;
  return c < 0x80 ? 6 : 7;
}

void BM_ShowTableNode(benchmark::State& state) {
  const fs::path root =
      fs::temp_directory_path() / ("kv-table-view-bench-" + std::to_string(::getpid()));
  fs::create_directories(root);
  kv::MachineOptions options;
  options.temp_dir = root.string();
  std::unique_ptr<kv::Machine> machine;
  if (!kv::OpenMachine(options, &machine).ok()) {
    state.SkipWithError("cannot open the host machine");
    return;
  }
  kv::Platform& p = machine->platform();
  const std::string slot = p.files.TempPath() + "\\KV_Temp";
  (void)p.files.CreateDirectory(slot);
  const auto rows = static_cast<size_t>(state.range(0));
  const std::string bytes =
      p.codepages.FromUtf8(kvbench::MakeInventory(rows, 11), p.codepages.AnsiCodePage());
  if (!p.files.WriteFileBytes(slot + "\\Velmar_Files.csv", bytes).ok()) {
    state.SkipWithError("cannot write the inventory");
    return;
  }
  kv::CharWidthMeasure measure(FontLikeWidth);
  NoPrompts prompts;
  kv::ViewerModel viewer(p, prompts, measure);
  for (auto _ : state) {
    viewer.ShowTable("Velmar_Files.csv");
    benchmark::DoNotOptimize(viewer.slot(1).table().RowCount());
  }
  state.counters["rows"] = static_cast<double>(viewer.slot(1).table().RowCount() - 1);
  state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ShowTableNode)->Arg(100000)->Unit(benchmark::kMillisecond);

// The fitting share of it: every cell of the six columns measured.
void BM_FitAllColumns100k(benchmark::State& state) {
  kv::TableModel table;
  table.LoadText(kvbench::MakeInventory(100000, 12));
  kv::CharWidthMeasure measure(FontLikeWidth);
  for (auto _ : state) {
    table.FitAllColumns(measure);
    benchmark::DoNotOptimize(table.ColumnWidth(5));
  }
}
BENCHMARK(BM_FitAllColumns100k)->Unit(benchmark::kMillisecond);

}  // namespace
