/*
 * Replaces personal values in the files of a folder with tokens, in two passes. The first decodes
 * each text file and gives the finder the names discovered there; the second searches the files
 * again with the full set of values and replaces the matches in the stored bytes and in the file
 * names. Both kinds of replacement take their tokens from the same map and add to the caller's
 * report. A closing list made from that report goes into the target, if there is one.
 */
#include "privacy/redactor.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace kv::privacy {

size_t RedactReport::total() const {
  size_t sum = 0;
  for (const KindCount& kind : kinds) sum += kind.count;
  return sum;
}

Redactor::Redactor(Platform& platform, TokenMap& tokens, Rules rules)
    : platform_(platform),
      tokens_(tokens),
      finder_(std::move(rules)),
      tables_(platform.codepages, platform.codepages.AnsiCodePage(),
              platform.codepages.OemCodePage()),
      view_(tables_),
      reading_view_(tables_, /*with_source=*/false) {
  // The rules were moved into finder_, so their values are read back from there and not from the
  // parameter.
  for (const auto& [kind, value] : finder_.rules().values) AddValueForms(kind, value);
}

void Redactor::AddValueForms(Kind kind, const std::string& value) {
  // Latin letters match in any case; other letters in the forms added.
  finder_.AddValue(kind, value);
  // For "Иван" this line adds "ИВАН" and the next one "иван".
  finder_.AddValue(kind, platform_.text.ToUpper(value));
  finder_.AddValue(kind, platform_.text.ToLower(value));
}

void Redactor::AddKnownValue(Kind kind, const std::string& value) { AddValueForms(kind, value); }

// Matches are found in the decoded UTF-8 text, and view_ maps their offsets back to the stored
// bytes, so what lies between them is copied unchanged. A binary file returns false with out and
// report untouched. When a token cannot be made, the result is true with *error set and out
// incomplete, so the caller has to check *error before using out.
bool Redactor::RedactBytes(const std::string& name, const std::string& bytes, std::string* out,
                           RedactReport* report, Status* error) {
  const Encoding encoding = DetectEncoding(name, bytes);
  if (encoding == Encoding::kBinary) return false;
  view_.Decode(bytes, encoding);
  const TextView& view = view_;
  std::vector<Match> matches;
  finder_.Find(view.text(), &matches);
  out->clear();
  out->reserve(bytes.size());
  // Stored bytes before this offset are dealt with. In the single-byte text "id bob x" with a
  // match at [3, 6), bytes 0 to 2 are copied, the token follows, copied becomes 6, and the tail "
  // x" is added after the loop. This needs matches in order and without overlap, or begin - copied
  // would wrap around.
  size_t copied = 0;
  // Each token in the file's encoding, converted once.
  std::unordered_map<std::string, std::string> encoded;
  for (const Match& match : matches) {
    const std::string_view value =
        std::string_view(view.text()).substr(match.begin, match.end - match.begin);
    const std::string token = tokens_.TokenFor(match.kind, value, error);
    if (!error->ok()) return true;
    KindCount& count = report->kinds[static_cast<size_t>(match.kind)];
    ++count.count;
    // The count takes in repeats, the examples do not: a value replaced five times adds 5 to the
    // count but gives one example.
    if (count.examples.size() < kExamplesPerKind &&
        std::none_of(count.examples.begin(), count.examples.end(),
                     [&](const auto& example) { return example.second == token; })) {
      count.examples.emplace_back(std::string(value), token);
    }
    const size_t begin = view.SourceBegin(match.begin);
    out->append(bytes, copied, begin - copied);
    auto it = encoded.find(token);
    if (it == encoded.end()) it = encoded.emplace(token, view.Encode(token)).first;
    out->append(it->second);
    copied = view.SourceEnd(match.end);
  }
  out->append(bytes, copied, std::string::npos);
  return true;
}

// The finder runs on the name itself, so its offsets apply directly and no view is needed. *error
// is left for the caller to check.
std::string Redactor::RedactName(const std::string& name, RedactReport* report, Status* error) {
  std::vector<Match> matches;
  finder_.Find(name, &matches);
  std::string out;
  size_t copied = 0;
  for (const Match& match : matches) {
    std::string token =
        tokens_.TokenFor(match.kind, name.substr(match.begin, match.end - match.begin), error);
    // ':' cannot stand in a file name.
    std::replace(token.begin(), token.end(), ':', '-');
    // Replacements in file names go into the same counts as those in contents.
    ++report->kinds[static_cast<size_t>(match.kind)].count;
    out += name.substr(copied, match.begin - copied) + token;
    copied = match.end;
  }
  return out + name.substr(copied);
}

Status Redactor::Run(const std::string& source, const std::string& target,
                     const std::vector<std::string>& skip, RedactReport* report) {
  Files& files = platform_.files;
  std::vector<DirEntry> entries;
  if (Status s = files.ListDirectory(source + "\\", &entries); !s.ok()) return s;
  std::vector<std::string> names;
  for (const DirEntry& entry : entries) {
    // A list from an earlier redaction is not treated as data; this run writes its own at the end.
    if (entry.is_directory() || entry.name == kRedactedListName) continue;
    if (std::find(skip.begin(), skip.end(), entry.name) != skip.end()) continue;
    names.push_back(entry.name);
  }
  // First the names the result gives, so each is found in every file,
  // those read before it included.
  std::vector<std::pair<Kind, std::string>> found;
  // A name given on every line (a profile folder in an inventory) is added
  // once.
  std::set<std::pair<Kind, std::string>> added;
  std::string bytes, cleaned;
  for (const std::string& name : names) {
    if (Status s = files.ReadFileBytes(source + "\\" + name, &bytes); !s.ok()) return s;
    const Encoding encoding = DetectEncoding(name, bytes);
    if (encoding == Encoding::kBinary) continue;
    found.clear();
    reading_view_.Decode(bytes, encoding);
    finder_.Discover(reading_view_.text(), &found);
    for (auto& entry : found) {
      if (added.insert(entry).second) AddValueForms(entry.first, entry.second);
    }
  }
  for (const std::string& name : names) {
    // Each file is read a second time, so the contents of the whole folder need not be held
    // between the passes.
    if (Status s = files.ReadFileBytes(source + "\\" + name, &bytes); !s.ok()) return s;
    Status error;
    const bool text = RedactBytes(name, bytes, &cleaned, report, &error);
    // Checked before text is used, because RedactBytes also returns true when a token fails.
    if (!error.ok()) return error;
    // A name can hold personal data too (a copied file named after its user).
    const std::string new_name = RedactName(name, report, &error);
    if (!error.ok()) return error;
    if (!text) {
      // The redacted name is recorded, since the list that shows it is written into the target.
      report->left_out.push_back(new_name);
      continue;
    }
    ++report->files;
    // The report already includes this file here, so a run that only counts reaches the same
    // numbers as one that writes.
    if (target.empty()) continue;
    if (Status s = files.WriteFileBytes(target + "\\" + new_name, cleaned); !s.ok()) return s;
  }
  if (target.empty()) return Status::OK();
  const std::string list =
      platform_.codepages.FromUtf8(RedactedListText(*report), platform_.codepages.AnsiCodePage());
  return files.WriteFileBytes(target + "\\" + kRedactedListName, list);
}

// Uses the counts and captions but not the examples, which hold original values. Two hidden user
// names give the line "  Имена пользователей: 2"; kinds with a count of zero get no line.
std::string RedactedListText(const RedactReport& report) {
  std::string out = "Kvinta!: личные данные в этом результате скрыты.\r\n";
  out += "Скрыто (значения заменены метками, одно значение - одна метка):\r\n";
  bool any = false;
  for (size_t k = 0; k < kKindCount; ++k) {
    if (report.kinds[k].count == 0) continue;
    any = true;
    out += "  " + std::string(KindInfo(static_cast<Kind>(k)).caption) + ": " +
           std::to_string(report.kinds[k].count) + "\r\n";
  }
  if (!any) out += "  ничего не найдено\r\n";
  if (!report.left_out.empty()) {
    out += "Не включены файлы, которые нельзя очистить:\r\n";
    for (const std::string& name : report.left_out) out += "  " + name + "\r\n";
  }
  return out;
}

}  // namespace kv::privacy
