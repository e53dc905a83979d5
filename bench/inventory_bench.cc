// File inventory throughput: ListFolderToCsv over a host tree of small
// files, with and without MD5 digests, with the files read on the listing's
// thread only or on the reading threads, and with the release recognition
// of a collection run looking at every listed file, on the host machine (no
// profile).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "collect/products/release_recognition.h"
#include "engine/collect_context.h"
#include "engine/user_interface.h"
#include "formats/file_inventory.h"
#include "log/event_log.h"
#include "log/run_summary.h"
#include "log/text_list.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace {

namespace fs = std::filesystem;

class QuietUi : public kv::UserInterface {
 public:
  void ShowError(const std::string&, const std::string&) override {}
  void ShowMessage(const std::string&) override {}
  bool Confirm(const std::string&) override { return false; }
  void ProcessMessages() override {}
};

// 20 folders of 100 files of 16 KiB each (32 MiB), made once.
struct Tree {
  fs::path root;
  int64_t bytes = 0;
  Tree() {
    root = fs::temp_directory_path() / ("kv-inventory-bench-" + std::to_string(::getpid()));
    fs::create_directories(root / "temp");
    const std::string data(16 * 1024, 'k');
    for (int d = 0; d < 20; ++d) {
      const fs::path folder = root / "tree" / ("dir" + std::to_string(d));
      fs::create_directories(folder);
      for (int f = 0; f < 100; ++f) {
        std::ofstream(folder / ("file" + std::to_string(f) + ".bin"), std::ios::binary) << data;
        bytes += static_cast<int64_t>(data.size());
      }
    }
  }
  ~Tree() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

void BM_ListFolderToCsv(benchmark::State& state) {
  static Tree tree;
  kv::MachineOptions options;
  options.temp_dir = (tree.root / "temp").string();
  std::unique_ptr<kv::Machine> machine;
  if (!kv::OpenMachine(options, &machine).ok()) {
    state.SkipWithError("cannot open the host machine");
    return;
  }
  kv::Platform& p = machine->platform();
  kv::Settings settings;
  settings.Set(kv::Option::kMd5, state.range(0) != 0);
  kv::EventLog log(p.files, p.codepages);
  kv::RunSummary summary;
  kv::TextList copy_buffer, scratch_buffer;
  kv::RunState run;
  run.SetRunning(true);
  QuietUi ui;
  kv::CollectContext ctx{
      p,
      settings,
      log,
      summary,
      copy_buffer,
      scratch_buffer,
      run,
      ui,
      state.range(1) != 0 ? kv::FileListedHook(kv::RecogniseRelease) : kv::FileListedHook()};
  ctx.listing_workers = state.range(2) != 0 ? kv::ListingContext::kAllCores : 0;
  (void)p.files.CreateDirectory(ctx.Workspace());
  const std::string folder = p.files.HostToWindows((tree.root / "tree").string());
  for (auto _ : state) {
    kv::ListFolderToCsv(ctx, folder, "Bench");
    log.Clear();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * tree.bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 2000);
}
BENCHMARK(BM_ListFolderToCsv)
    ->Args({1, 0, 0})
    ->Args({1, 0, 1})
    ->Args({0, 0, 0})
    ->Args({0, 0, 1})
    ->Args({0, 1, 1})
    ->ArgNames({"md5", "releases", "threads"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
