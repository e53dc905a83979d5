// kvinta-cli show, end to end as a user runs it (a new process each time),
// on a result of about 23 MB holding a 200 000-row file inventory:
// BM_ShowAgain shows a node of an unchanged result whose extraction the
// cache already holds (the goal: under 50 ms); BM_ShowFirstTime starts from
// an empty cache each time, which extracts the whole result.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "console_tools/cabinet_writer.h"

#ifdef KV_CLI_PATH
namespace {

namespace fs = std::filesystem;

struct ShowFixture {
  std::string dir;
  std::string kv_file;

  ShowFixture() {
    dir = (fs::temp_directory_path() / ("kv-show-bench-" + std::to_string(std::random_device()())))
              .string();
    fs::create_directories(dir);
    // An inventory like a CAD library: many folders, the same names again.
    std::mt19937 random(7);
    std::string rows = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
    const char hex[] = "0123456789ABCDEF";
    for (int i = 0; i < 200000; ++i) {
      std::string digest;
      for (int k = 0; k < 32; ++k) digest += hex[random() % 16];
      rows += "part" + std::to_string(i % 5000) + ".dll\t" + std::to_string(random() % 900000) +
              "\t12.03.2024 10:15:00\t1.0.0." + std::to_string(i % 97) + "\t" + digest +
              "\tC:\\Program Files\\Zelvant\\Library\\Folder" + std::to_string(i / 5000) + "\\\r\n";
    }
    WriteFile(dir + "/inventory", rows);
    WriteFile(dir + "/summary", "Начало сбора информации\r\n");
    kv_file = dir + "/big.kv";
    (void)kv::WriteCabinet(
        kv_file, {{"(VELMAR)Files.csv", dir + "/inventory"}, {"Kvinta!.txt", dir + "/summary"}},
        true, nullptr);
  }
  ~ShowFixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  // Runs kvinta-cli show with the temporary folder temp; true on success.
  bool Show(const std::string& temp) const {
    const std::string command = std::string("'") + KV_CLI_PATH + "' show --temp '" + temp + "' '" +
                                kv_file + "' События >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
};

const ShowFixture& Fixture() {
  static const ShowFixture fixture;
  return fixture;
}

void BM_ShowAgain(benchmark::State& state) {
  const ShowFixture& fixture = Fixture();
  const std::string temp = fixture.dir + "/temp-again";
  if (!fixture.Show(temp)) state.SkipWithError("kvinta-cli show failed");
  for (auto _ : state) {
    if (!fixture.Show(temp)) state.SkipWithError("kvinta-cli show failed");
  }
}
BENCHMARK(BM_ShowAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShowFirstTime(benchmark::State& state) {
  const ShowFixture& fixture = Fixture();
  int run = 0;
  for (auto _ : state) {
    const std::string temp = fixture.dir + "/temp-first-" + std::to_string(run++);
    if (!fixture.Show(temp)) state.SkipWithError("kvinta-cli show failed");
    state.PauseTiming();
    std::error_code ec;
    fs::remove_all(temp, ec);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShowFirstTime)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
#endif  // KV_CLI_PATH
