// Checking one result with all built-in rules, on the demo workstation's
// result (collected once by the built kvinta-cli): BM_CheckEndToEnd runs
// `kvinta-cli check` as a user does (a new process each time; the goal:
// under 200 ms), and the other entries time it in this process and its
// parts: opening the result through the cache, reading it as the viewer
// reads it, loading it into the tables in memory, running the rules.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "archive/result_reader.h"
#include "known_problems/result_check.h"
#include "known_problems/result_tables.h"
#include "known_problems/rule_runner.h"
#include "known_problems/rule_set.h"
#include "platform/platform.h"
#include "results/result_cache.h"

#if defined(KV_CLI_PATH) && defined(KV_SOURCE_DIR)
namespace {

namespace fs = std::filesystem;

// The constructor does all the setup and the destructor removes it. ready is true only when the
// collection succeeded and the machine opened. Each benchmark must test it before reaching
// platform(), which dereferences machine, null until OpenMachine sets it.
struct CheckFixture {
  std::string dir;
  std::string kv_file;
  std::unique_ptr<kv::Machine> machine;
  // Built once with the fixture, so the entries that run rules in this process do not time
  // building them.
  kv::RuleSet rules = kv::BuiltInRules();
  bool ready = false;

  CheckFixture() {
    // The random number keeps two benchmark runs at the same time out of each other's folder,
    // which matters because the destructor deletes the whole of it.
    dir = (fs::temp_directory_path() / ("kv-check-bench-" + std::to_string(std::random_device()())))
              .string();
    fs::create_directories(dir);
    kv_file = dir + "/demo.kv";
    // The quotes let paths with spaces through the shell, and the redirection keeps the tool's
    // output out of the benchmark's report.
    const std::string command = std::string("'") + KV_CLI_PATH + "' collect --machine '" +
                                KV_SOURCE_DIR + "/examples/machines/demo-workstation' --temp '" +
                                dir + "/collect' --variant main --out '" + kv_file +
                                "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    kv::MachineOptions options;
    options.temp_dir = dir + "/temp";
    // The shell program is looked for beside the command-line tool, so both must be built into one
    // folder.
    options.shell_path = (fs::path(KV_CLI_PATH).parent_path() / "kvinta-shell").string();
    fs::create_directories(options.temp_dir);
    // The order matters: WEXITSTATUS means something only after a normal exit, and the machine is
    // opened only once the result file exists.
    ready = WIFEXITED(status) && WEXITSTATUS(status) == 0 && fs::exists(kv_file) &&
            kv::OpenMachine(options, &machine).ok();
  }
  ~CheckFixture() {
    // With an error code remove_all reports a failure instead of throwing, which from a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  kv::Platform& platform() { return machine->platform(); }

  // The result's folder in the cache (extracted on the first call).
  bool Open(std::string* folder) {
    // A new cache object on each call, so its construction is part of what BM_CheckOpenCached
    // times.
    kv::ResultCache cache(platform());
    std::string why;
    const bool opened = cache.Open(kv_file, folder, &why);
    if (!opened) std::fprintf(stderr, "%s\n", why.c_str());
    return opened;
  }

  bool CheckInProcess(kv::CheckReport* report) {
    return kv::CheckResultFile(platform(), kv_file, rules, report).ok();
  }

  bool CheckByCli() const {
    // The --temp folder is the same on every call, so what one run leaves there is present for the
    // next. It is apart from the folder the in-process entries use.
    const std::string command = std::string("'") + KV_CLI_PATH + "' check --temp '" + dir +
                                "/cli-temp' '" + kv_file + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

CheckFixture& Fixture() {
  // Built on the first call, which each benchmark makes before its timed loop, and shared by all
  // of them, so the slow collection runs once and is never timed. It is destroyed at program exit.
  static CheckFixture fixture;
  return fixture;
}

void BM_CheckEndToEnd(benchmark::State& state) {
  CheckFixture& fixture = Fixture();
  // This first run is not timed: it shows that the command works and leaves its temporary folder
  // filled for the timed ones.
  if (!fixture.ready || !fixture.CheckByCli()) {
    state.SkipWithError("kvinta-cli could not collect or check the demo workstation");
    return;
  }
  for (auto _ : state) {
    if (!fixture.CheckByCli()) state.SkipWithError("kvinta-cli check failed");
  }
}
// Real time, because the work happens in a child process, whose processor time is not counted in
// this one's.
BENCHMARK(BM_CheckEndToEnd)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CheckInProcess(benchmark::State& state) {
  CheckFixture& fixture = Fixture();
  kv::CheckReport report;
  // The untimed check also fills the report that the findings counter is taken from after the
  // loop.
  if (!fixture.ready || !fixture.CheckInProcess(&report)) {
    state.SkipWithError("the demo workstation's result could not be checked");
    return;
  }
  for (auto _ : state) {
    kv::CheckReport again;
    fixture.CheckInProcess(&again);
    benchmark::DoNotOptimize(again.findings.size());
  }
  state.counters["findings"] = static_cast<double>(report.findings.size());
}
BENCHMARK(BM_CheckInProcess)->Unit(benchmark::kMillisecond);

void BM_CheckOpenCached(benchmark::State& state) {
  CheckFixture& fixture = Fixture();
  std::string folder;
  // The extraction happens in this call, before timing starts, so the loop measures opening a
  // result already in the cache.
  if (!fixture.ready || !fixture.Open(&folder)) {
    state.SkipWithError("the demo workstation's result could not be opened");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(fixture.Open(&folder));
}
BENCHMARK(BM_CheckOpenCached)->Unit(benchmark::kMillisecond);

void BM_CheckReadResult(benchmark::State& state) {
  CheckFixture& fixture = Fixture();
  std::string folder;
  if (!fixture.ready || !fixture.Open(&folder)) {
    state.SkipWithError("the demo workstation's result could not be opened");
    return;
  }
  for (auto _ : state) {
    kv::ArchivedResult result;
    kv::ReadArchivedResult(fixture.platform(), folder, &result);
    benchmark::DoNotOptimize(result.nodes.size());
  }
}
BENCHMARK(BM_CheckReadResult)->Unit(benchmark::kMillisecond);

// The demo workstation's result read as the checks read it, its digest
// fixed; false (the benchmark skipped) when it cannot be opened.
bool ReadDemoResult(benchmark::State& state, kv::ArchivedResult* result) {
  CheckFixture& fixture = Fixture();
  std::string folder;
  if (!fixture.ready || !fixture.Open(&folder)) {
    state.SkipWithError("the demo workstation's result could not be opened");
    return false;
  }
  kv::ReadArchivedResult(fixture.platform(), folder, result);
  result->digest = "0";
  return true;
}

void BM_CheckLoadIntoMemory(benchmark::State& state) {
  kv::ArchivedResult result;
  if (!ReadDemoResult(state, &result)) return;
  for (auto _ : state) {
    // New tables on each pass, so every Add starts from empty ones; the time therefore includes
    // opening and destroying them.
    std::unique_ptr<kv::ResultTables> tables;
    int64_t id = 0;
    if (!kv::ResultTables::Open(&tables).ok() || !tables->Add(result, &id).ok())
      state.SkipWithError("the result could not be loaded");
  }
}
BENCHMARK(BM_CheckLoadIntoMemory)->Unit(benchmark::kMillisecond);

void BM_CheckRulesOnly(benchmark::State& state) {
  kv::ArchivedResult result;
  if (!ReadDemoResult(state, &result)) return;
  // Loaded once before the loop, so neither reading nor loading counts towards the rules' time.
  std::unique_ptr<kv::ResultTables> tables;
  int64_t id = 0;
  if (!kv::ResultTables::Open(&tables).ok() || !tables->Add(result, &id).ok()) {
    state.SkipWithError("the result could not be loaded");
    return;
  }
  for (auto _ : state) {
    kv::CheckReport report;
    // The runner reaches the data only through this function, which answers each query from the
    // tables in memory.
    kv::RunRules([&tables](const std::string& sql,
                           std::vector<kv::SqlRow>* rows) { return tables->Select(sql, rows); },
                 Fixture().rules, "", &report);
    benchmark::DoNotOptimize(report.findings.size());
  }
}
BENCHMARK(BM_CheckRulesOnly)->Unit(benchmark::kMillisecond);

}  // namespace
#endif
