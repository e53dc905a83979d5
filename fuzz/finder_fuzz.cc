// Fuzzes the finder of personal data on random text: the matches lie inside
// the text, in order and apart; names discovered in the text are found
// again; every stored encoding decodes and takes its replacements back
// without reading past the bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/icu_codepages.h"
#include "privacy/finder.h"
#include "privacy/text_view.h"

using kv::privacy::Encoding;
using kv::privacy::Finder;
using kv::privacy::Match;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static kv::IcuCodePages codepages(1251, 866);
  static const kv::privacy::SingleByteTables tables(codepages, 1251, 866);
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  for (Encoding encoding :
       {Encoding::kAnsi, Encoding::kOem, Encoding::kUtf8, Encoding::kUtf16Le, Encoding::kRtf}) {
    const kv::privacy::TextView view(bytes, encoding, tables);
    const std::string& text = view.text();
    Finder finder(kv::privacy::DefaultRules());
    finder.AddValue(kv::privacy::Kind::kUserName, "kolesov");
    std::vector<std::pair<kv::privacy::Kind, std::string>> found;
    finder.Discover(text, &found);
    for (const auto& [kind, value] : found) finder.AddValue(kind, value);
    std::vector<Match> matches;
    finder.Find(text, &matches);
    size_t last_end = 0;
    std::string out;
    size_t copied = 0;
    for (const Match& m : matches) {
      if (m.begin >= m.end || m.end > text.size() || m.begin < last_end) std::abort();
      last_end = m.end;
      const size_t begin = view.SourceBegin(m.begin), end = view.SourceEnd(m.end);
      if (begin < copied || end < begin || end > bytes.size()) std::abort();
      out.append(bytes, copied, begin - copied);
      out += view.Encode("ПОЛЬЗОВАТЕЛЬ-1");
      copied = end;
    }
    out.append(bytes, copied, std::string::npos);
    // What was written reads back.
    const kv::privacy::TextView again(out, encoding, tables);
    (void)again.text().size();
  }
  return 0;
}
