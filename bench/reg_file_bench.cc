// Loading a machine profile's registry and exporting a branch of it: a full
// demo machine carries registry files of some megabytes.

#include <benchmark/benchmark.h>

#include <string>

#include "console_tools/reg_export_text.h"
#include "platform/simulated/memory_registry.h"

namespace {

// A regedit file of `keys` keys under 200 product keys, each key with five
// strings and five 28-byte binaries (continued on a second line).
std::string MakeRegFile(int keys) {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  for (int k = 0; k < keys; ++k) {
    text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Vendor\\Product " + std::to_string(k % 200) +
            "\\Ключ " + std::to_string(k) + "]\r\n";
    for (int v = 0; v < 5; ++v) {
      text += "\"Value " + std::to_string(v) + "\"=\"C:\\\\Program Files\\\\Vendor\\\\" +
              std::to_string(v) + "\"\r\n\"B" + std::to_string(v) +
              "\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,18,"
              "19,1a,\\\r\n  1b,1c\r\n";
    }
  }
  return text;
}

void BM_LoadRegFile(benchmark::State& state) {
  const std::string text = MakeRegFile(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    kv::MemoryRegistry registry({});
    kv::Status status = registry.Load(text, "bench.reg", 1251);
    if (!status.ok()) state.SkipWithError(status.ToString().c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadRegFile)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ExportRegText(benchmark::State& state) {
  kv::MemoryRegistry registry({});
  if (!registry.Load(MakeRegFile(static_cast<int>(state.range(0))), "bench.reg", 1251).ok()) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    std::string bytes;
    kv::Status status = kv::ExportRegText(registry, kv::RegRoot::kLocalMachine, "SOFTWARE\\Vendor",
                                          kv::RegView::k64, &bytes);
    if (!status.ok()) state.SkipWithError(status.ToString().c_str());
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ExportRegText)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
