// Formatting of registry value lines: large binary values (device and
// policy blobs run to tens of kilobytes) and many short strings, the bulk of
// a branch export.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "formats/registry_export.h"

namespace {

void BM_FormatBinaryValue(benchmark::State& state) {
  kv::RegValue value;
  value.name = "Blob";
  value.type = kv::reg_type::kBinary;
  for (int64_t i = 0; i < state.range(0); ++i) value.data += static_cast<char>(i * 7);
  for (auto _ : state) {
    std::vector<std::string> lines = kv::FormatRegValueLines(value);
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FormatBinaryValue)->Arg(1 << 10)->Arg(64 << 10);

void BM_FormatStringValues(benchmark::State& state) {
  std::vector<kv::RegValue> values;
  for (int i = 0; i < 1000; ++i) {
    values.push_back({"Path" + std::to_string(i), kv::reg_type::kSz,
                      "C:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\\module" + std::to_string(i) +
                          ".dll" + std::string(1, '\0')});
  }
  for (auto _ : state) {
    for (const kv::RegValue& v : values) {
      std::vector<std::string> lines = kv::FormatRegValueLines(v);
      benchmark::DoNotOptimize(lines);
    }
  }
  state.SetItemsProcessed(state.iterations() * values.size());
}
BENCHMARK(BM_FormatStringValues);

}  // namespace
