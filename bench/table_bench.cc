// The table view on a 100 000-row file inventory: loading the ANSI file
// (targets: under 0.5 s, memory within 4x the file), the header-click sort
// and the first-column sort (under 1 s).

#include <string>

#include <benchmark/benchmark.h>

#include "platform/posix/icu_codepages.h"
#include "platform/posix/icu_text.h"
#include "viewer/table_model.h"

namespace kvbench {
// In comparison_bench.cc.
std::string MakeInventory(size_t rows, uint32_t seed);
std::string MakeLibraryInventory(size_t rows, uint32_t seed);
size_t StartPeak();
size_t PeakSince(size_t start);
}  // namespace kvbench

namespace {

using namespace kvbench;

void BM_LoadTable100k(benchmark::State& state) {
  kv::IcuCodePages codepages(1251, 866);
  // The file as it lies in the slot: ANSI bytes.
  std::string file = codepages.FromUtf8(MakeInventory(100000, 5), 1251);
  size_t peak = 0, kept = 0;
  for (auto _ : state) {
    size_t start = StartPeak();
    kv::TableModel table;
    table.LoadAnsiText(file, codepages);
    peak = PeakSince(start);
    kept = table.raw_rows().Bytes();
  }
  state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
  state.counters["peak_x_file"] = static_cast<double>(peak) / static_cast<double>(file.size());
  state.counters["kept_x_file"] = static_cast<double>(kept) / static_cast<double>(file.size());
}
BENCHMARK(BM_LoadTable100k)->Unit(benchmark::kMillisecond);

void BM_HeaderClickSort100k(benchmark::State& state) {
  kv::IcuCodePages codepages(1251, 866);
  kv::IcuText text;
  kv::TableModel loaded;
  loaded.LoadText(MakeInventory(100000, 6));
  kv::TableOptions options;
  options.not_sort = false;
  const int column = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    kv::TableModel table = loaded;
    state.ResumeTiming();
    benchmark::DoNotOptimize(table.SortByColumn(column, options, text, codepages));
  }
}
// Column 0 (names, texts) and column 1 (sizes, numbers).
BENCHMARK(BM_HeaderClickSort100k)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SortByFirstColumn100k(benchmark::State& state) {
  kv::IcuText text;
  kv::TableModel loaded;
  loaded.LoadText(MakeInventory(100000, 7));
  for (auto _ : state) {
    state.PauseTiming();
    kv::TableModel table = loaded;
    state.ResumeTiming();
    table.SortByFirstColumn(text);
  }
}
BENCHMARK(BM_SortByFirstColumn100k)->Unit(benchmark::kMillisecond);

// What opening a result shows first: the ANSI file loaded, then sorted by
// the first column, for library inventories full of repeated names
// (target for 100 000 rows: under 0.25 s).
void BM_LoadAndSortLibrary(benchmark::State& state) {
  kv::IcuCodePages codepages(1251, 866);
  kv::IcuText text;
  std::string file =
      codepages.FromUtf8(MakeLibraryInventory(static_cast<size_t>(state.range(0)), 10), 1251);
  for (auto _ : state) {
    kv::TableModel table;
    table.LoadAnsiText(file, codepages);
    table.SortByFirstColumn(text);
    benchmark::DoNotOptimize(table.RowCount());
  }
}
BENCHMARK(BM_LoadAndSortLibrary)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

}  // namespace
