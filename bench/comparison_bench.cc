// Comparison of slot 1 with slot 2 on big results: two 200 000-line
// documents with about 1 % of lines changed and blocks moved, and two
// 100 000-row file inventories. The counters report the peak heap the
// comparison used against the size of the inputs.
//
// BM_CompareTextFiles compares two files named by the environment variables
// KV_DIFF_A and KV_DIFF_B (scripts/bench-diff.sh sets them and times GNU
// diff on the same files); without them it is skipped.

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/posix/icu_text.h"
#include "viewer/comparison.h"
#include "viewer/table_model.h"
#include "viewer/text_pane.h"

// Live and peak heap bytes of the whole program, for the memory counters.
// The replaced operator new/delete pair malloc with free; GCC cannot see
// that they belong together once inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
namespace {
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};

void* Counted(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
void Uncounted(void* p) {
  if (p == nullptr) return;
  g_live.fetch_sub(malloc_usable_size(p));
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Counted(std::malloc(n ? n : 1)); }
void* operator new[](size_t n) { return Counted(std::malloc(n ? n : 1)); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace kvbench {

// Starts a peak measurement from the current live bytes.
size_t StartPeak() {
  size_t live = g_live.load();
  g_peak.store(live);
  return live;
}
size_t PeakSince(size_t start) { return g_peak.load() - start; }

// A file inventory of rows lines (UTF-8), in the order a listing writes it.
std::string MakeInventory(size_t rows, uint32_t seed) {
  std::mt19937 random(seed);
  const char* extensions[] = {".dll", ".exe", ".ini", ".xml", ".txt", ".ocx", ".dat", ".chm"};
  std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
  const char* hex = "0123456789ABCDEF";
  for (size_t i = 0; i < rows; ++i) {
    size_t folder = i / 50;
    // Some names repeat in many folders (resources, readme files).
    std::string name = random() % 10 == 0 ? "Resources" + std::to_string(random() % 40)
                                          : "Модуль_" + std::to_string(random() % 1000000);
    name += extensions[random() % 8];
    std::string md5;
    for (int k = 0; k < 32; ++k) md5 += hex[random() % 16];
    text += name + "\t" + std::to_string(random() % 5000000) + "\t" +
            std::to_string(1 + random() % 28) + ".0" + std::to_string(1 + random() % 9) +
            ".2020 1" + std::to_string(random() % 10) + ":0" + std::to_string(random() % 10) +
            ":00\t" + (random() % 3 ? "20.4." + std::to_string(random() % 30) + ".1" : "") + "\t" +
            md5 + "\tC:\\Program Files\\Zelvant\\VELMAR-3D\\Bin\\Папка" + std::to_string(folder) +
            "\\\r\n";
  }
  return text;
}

// An inventory shaped like an installed library: few distinct names, each
// in many folders (the same aa.dll under every component), in the order a
// listing writes it (folder by folder).
std::string MakeLibraryInventory(size_t rows, uint32_t seed) {
  std::mt19937 random(seed);
  std::string text = "Имя файла:\tБайт:\tДата:\tВерсия:\tmd5\tПуть:\r\n";
  const char* hex = "0123456789ABCDEF";
  const char* names[] = {"aa.dll",     "bb.dll",        "Resources.dll", "readme.txt", "setup.ini",
                         "Модуль.dll", "component.xml", "license.rtf",   "icon.ico",   "help.chm"};
  for (size_t i = 0; i < rows; ++i) {
    size_t folder = i / 20;
    std::string name = names[i % 10];
    if (i % 20 >= 10) name = "part" + std::to_string(random() % 50) + "_" + name;
    std::string md5;
    for (int k = 0; k < 32; ++k) md5 += hex[random() % 16];
    text += name + "\t" + std::to_string(random() % 500000) + "\t" +
            std::to_string(1 + random() % 28) + ".05.2021 10:0" + std::to_string(random() % 10) +
            ":00\t" + (random() % 3 ? "7.1." + std::to_string(random() % 5) + ".0" : "") + "\t" +
            md5 + "\tC:\\Program Files\\Zelvant\\VELMAR-3D\\Lib\\Компонент" +
            std::to_string(folder / 40) + "\\Часть" + std::to_string(folder % 40) + "\\\r\n";
  }
  return text;
}

// The same inventory on another computer: another drive, ~1 % of digests
// changed, some rows gone, some added, a block of rows moved.
std::string ChangeInventory(const std::string& inventory, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> lines;
  std::istringstream in(inventory);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::string header = lines.front();
  lines.erase(lines.begin());
  for (std::string& line : lines) {
    size_t at = line.find("C:\\Program Files");
    if (at != std::string::npos) line.replace(at, 16, "D:\\Apps");
    if (random() % 100 == 0) {
      size_t tab = line.rfind('\t');
      line[tab - 1] = line[tab - 1] == 'A' ? 'B' : 'A';
    }
  }
  for (int k = 0; k < 200; ++k) lines.erase(lines.begin() + random() % lines.size());
  for (int k = 0; k < 200; ++k) {
    lines.insert(lines.begin() + random() % lines.size(),
                 "Новый" + std::to_string(k) + ".dll\t1\t01.01.2021\t\t00\tD:\\Apps\\Zelvant\\\r");
  }
  std::rotate(lines.begin() + 1000, lines.begin() + 1000 + lines.size() / 10,
              lines.begin() + 1000 + lines.size() / 5);
  std::string out = header + "\n";
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// A document of lines text lines: a registry-like export with empty lines.
std::vector<std::string> MakeDocument(size_t lines, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<std::string> doc;
  doc.reserve(lines);
  for (size_t i = 0; i < lines; ++i) {
    if (i % 12 == 0) {
      doc.emplace_back();
    } else if (i % 12 == 1) {
      doc.push_back("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelvant\\Ключ" + std::to_string(i) + "]");
    } else {
      doc.push_back("\"Значение" + std::to_string(i % 12) + "\"=\"" +
                    std::to_string(random() % 100000000) + " данные строки\"");
    }
  }
  return doc;
}

// ~1 % of lines changed and two blocks moved.
std::vector<std::string> ChangeDocument(std::vector<std::string> doc, uint32_t seed) {
  std::mt19937 random(seed);
  for (size_t k = 0; k < doc.size() / 100; ++k) doc[random() % doc.size()] += " изменено";
  size_t n = doc.size();
  std::rotate(doc.begin() + n / 10, doc.begin() + n / 5, doc.begin() + n / 4);
  std::rotate(doc.begin() + n / 2, doc.begin() + n / 2 + n / 50, doc.end());
  return doc;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace kvbench

namespace {

using namespace kvbench;

void BM_PairLines200k(benchmark::State& state) {
  std::vector<std::string> one = MakeDocument(200000, 1);
  std::vector<std::string> two = ChangeDocument(one, 2);
  for (auto _ : state) {
    kv::LinePairing pairing = kv::PairLines(one, two);
    benchmark::DoNotOptimize(pairing);
  }
}
BENCHMARK(BM_PairLines200k)->Unit(benchmark::kMillisecond);

// The whole button press on two shown documents: panes filled from text,
// lines paired, the panes' remaining paragraphs rebuilt.
void CompareTextsOf(benchmark::State& state, const std::string& a, const std::string& b) {
  size_t peak = 0;
  for (auto _ : state) {
    size_t start = StartPeak();
    kv::TextPane pane1, pane2;
    pane1.SetPlainText(a);
    pane2.SetPlainText(b);
    kv::CompareTexts(pane1, pane2);
    benchmark::DoNotOptimize(pane1.LineCount() + pane2.LineCount());
    peak = PeakSince(start);
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_x_input"] =
      static_cast<double>(peak) / static_cast<double>(a.size() + b.size());
}

void BM_CompareTexts200k(benchmark::State& state) {
  std::vector<std::string> one = MakeDocument(200000, 1);
  std::string a = JoinLines(one), b = JoinLines(ChangeDocument(one, 2));
  CompareTextsOf(state, a, b);
}
BENCHMARK(BM_CompareTexts200k)->Unit(benchmark::kMillisecond);

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The files of scripts/bench-diff.sh, read on every iteration as diff reads
// them.
void BM_CompareTextFiles(benchmark::State& state) {
  const char* a_path = std::getenv("KV_DIFF_A");
  const char* b_path = std::getenv("KV_DIFF_B");
  if (a_path == nullptr || b_path == nullptr) {
    state.SkipWithError("KV_DIFF_A and KV_DIFF_B are not set");
    return;
  }
  for (auto _ : state) {
    std::string a = ReadAll(a_path), b = ReadAll(b_path);
    kv::TextPane pane1, pane2;
    pane1.SetPlainText(a);
    pane2.SetPlainText(b);
    kv::CompareTexts(pane1, pane2);
    benchmark::DoNotOptimize(pane1.LineCount() + pane2.LineCount());
  }
}
BENCHMARK(BM_CompareTextFiles)->Unit(benchmark::kMillisecond)->Iterations(5);

// Two 100 000-row inventories as the viewer shows them (sorted by the first
// column), compared with the default settings.
void BM_CompareTables100k(benchmark::State& state) {
  kv::IcuText text;
  std::string a = MakeInventory(100000, 3);
  std::string b = ChangeInventory(a, 4);
  kv::TableModel base1, base2;
  base1.LoadText(a);
  base2.LoadText(b);
  base1.SortByFirstColumn(text);
  base2.SortByFirstColumn(text);
  size_t peak = 0;
  int64_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kv::TableModel one = base1, two = base2;
    state.ResumeTiming();
    size_t start = StartPeak();
    kv::CompareTables(one, two, text, kv::ComparisonOptions{});
    peak = PeakSince(start);
    left = one.RowCount() + two.RowCount() - 2;
  }
  state.counters["rows_left"] = static_cast<double>(left);
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_x_files"] =
      static_cast<double>(peak) / static_cast<double>(a.size() + b.size());
}
BENCHMARK(BM_CompareTables100k)->Unit(benchmark::kMillisecond);

// Two 200 000-row library inventories full of repeated names, as the
// viewer shows them, compared with the default settings.
void BM_CompareLibraryTables200k(benchmark::State& state) {
  kv::IcuText text;
  std::string a = MakeLibraryInventory(200000, 8);
  std::string b = ChangeInventory(a, 9);
  kv::TableModel base1, base2;
  base1.LoadText(a);
  base2.LoadText(b);
  base1.SortByFirstColumn(text);
  base2.SortByFirstColumn(text);
  int64_t left = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kv::TableModel one = base1, two = base2;
    state.ResumeTiming();
    kv::CompareTables(one, two, text, kv::ComparisonOptions{});
    left = one.RowCount() + two.RowCount() - 2;
  }
  state.counters["rows_left"] = static_cast<double>(left);
}
BENCHMARK(BM_CompareLibraryTables200k)->Unit(benchmark::kMillisecond);

}  // namespace
