// MD5 throughput: the compression function over buffers of several sizes
// (4096 bytes is the chunk size of file digests).

#include <benchmark/benchmark.h>

#include <string>

#include "formats/md5.h"

namespace {

void BM_Md5Update(benchmark::State& state) {
  const std::string data(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    kv::Md5Context context;
    kv::Md5Init(context);
    kv::Md5Update(context, data.data(), data.size());
    benchmark::DoNotOptimize(kv::Md5Final(context));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Md5Update)->Arg(64)->Arg(4096)->Arg(1 << 20);

// Feeding in small uneven pieces exercises the partial-block path.
void BM_Md5UpdatePieces(benchmark::State& state) {
  const std::string data(1 << 20, 'x');
  const size_t piece = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    kv::Md5Context context;
    kv::Md5Init(context);
    for (size_t at = 0; at < data.size(); at += piece) {
      kv::Md5Update(context, data.data() + at, std::min(piece, data.size() - at));
    }
    benchmark::DoNotOptimize(kv::Md5Final(context));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Md5UpdatePieces)->Arg(61)->Arg(1000);

}  // namespace
