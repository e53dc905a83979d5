/*
 * Collects rule texts from embedded bytes or from a folder and passes both through ReadRules,
 * which fixes their order and refuses repeated ids. Reading is kept apart from parsing: a file
 * that cannot be read fails the whole load, while a malformed rule only adds a refusal.
 */
#include "known_problems/rule_set.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "known_problems/built_in_rules.h"
#include "known_problems/rule_file.h"
#include "platform/ascii.h"
#include "results/host_path.h"

namespace kv {

RuleSet ReadRules(std::vector<RuleText> texts) {
  std::sort(texts.begin(), texts.end(),
            [](const RuleText& a, const RuleText& b) { return a.file < b.file; });
  RuleSet set;
  std::vector<Rule> read;
  for (const RuleText& text : texts) ParseRuleFile(text.file, text.text, &read, &set.refusals);
  std::set<std::string> ids;
  // Only rules that parsed claim an id, so a malformed rule does not block a later one of the same
  // name. Of two good ones in a.rules and b.rules, the one in a.rules stays.
  for (Rule& rule : read) {
    if (!ids.insert(rule.id).second) {
      set.refusals.push_back({rule.file, rule.id, "правило с таким именем уже есть"});
      continue;
    }
    set.rules.push_back(std::move(rule));
  }
  return set;
}

RuleSet BuiltInRules() {
  std::vector<RuleText> texts;
  for (size_t i = 0; i < kEmbeddedRuleFileCount; ++i) {
    const EmbeddedRuleFile& file = kEmbeddedRuleFiles[i];
    texts.push_back({file.name, std::string(reinterpret_cast<const char*>(file.bytes), file.size)});
  }
  return ReadRules(std::move(texts));
}

Status LoadRuleFolder(const std::string& host_dir, RuleSet* set) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path dir = HostPath(host_dir);
  if (!fs::is_directory(dir, ec)) return Status::NotFound("нет папки правил " + host_dir);
  std::vector<RuleText> texts;
  // The error_code forms report failure through ec; a failed step ends the loop and is checked
  // after it.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = HostPathText(it->path().filename());
    if (!it->is_regular_file(ec) || !AsciiLower(name).ends_with(".rules")) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof()) return Status::IOError("не читается файл правил " + name);
    texts.push_back({name, bytes.str()});
  }
  // Returning before the assignment below leaves the caller's *set as it was.
  if (ec) return Status::IOError("не читается папка правил " + host_dir + ": " + ec.message());
  *set = ReadRules(std::move(texts));
  return Status::OK();
}

}  // namespace kv
