/*
 * Turns the redaction options of the command line into the setup a redaction runs with, and prints
 * its report afterwards; host paths stay as typed during parsing and become the machine's paths in
 * MakeRedactionSetup, where an empty result means the machine cannot reach them.
 */
#include "cli/redaction_args.h"

namespace kv::cli {

void AddRedactionOptions(CLI::App& sub, RedactionArgs& args) {
  sub.add_option("--key-folder", args.key_folder,
                 "Папка ключа и файла соответствий (по умолчанию папка данных пользователя, "
                 "LocalAppData\\Kvinta); никогда не внутри результата");
  sub.add_option("--rules", args.rules,
                 "Файл правил: имена секретов, подписи и значения, которые нужно скрыть (rules.txt "
                 "в папке ключа читается тоже)");
}

bool MakeRedactionSetup(Platform& platform, const RedactionArgs& args, RedactionSetup* setup,
                        std::string* why) {
  Files& files = platform.files;
  if (args.key_folder.empty()) {
    setup->key_folder = DefaultKeyFolder(platform);
  } else {
    setup->key_folder = files.HostToWindows(args.key_folder);
    // Trailing backslashes go, but three characters always stay, so that a drive root keeps its
    // own: "C:\keys\" becomes "C:\keys", while "C:\" is left alone.
    while (setup->key_folder.size() > 3 && setup->key_folder.back() == '\\') {
      setup->key_folder.pop_back();
    }
  }
  if (setup->key_folder.empty()) {
    *why = "the key folder " + args.key_folder + " lies outside the machine";
    return false;
  }
  for (const std::string& rules : args.rules) {
    const std::string path = files.HostToWindows(rules);
    if (path.empty()) {
      *why = "the rules file " + rules + " lies outside the machine";
      return false;
    }
    // Appends, so setup must come in without rules files; after a failure it may hold some of
    // them.
    setup->rules_files.push_back(path);
  }
  return true;
}

void PrintRedactReport(const privacy::RedactReport& report, std::ostream& out) {
  for (size_t k = 0; k < privacy::kKindCount; ++k) {
    const privacy::KindCount& kind = report.kinds[k];
    if (kind.count == 0) continue;
    out << privacy::KindInfo(static_cast<privacy::Kind>(k)).caption << ": " << kind.count;
    for (size_t i = 0; i < kind.examples.size(); ++i) {
      // Two examples give "caption: 5 (a -> x, b -> y)"; without examples no bracket opens, so the
      // line below closes none.
      out << (i == 0 ? " (" : ", ") << kind.examples[i].first << " -> " << kind.examples[i].second;
    }
    out << (kind.examples.empty() ? "" : ")") << '\n';
  }
  for (const std::string& name : report.left_out) out << "left out (binary): " << name << '\n';
}

}  // namespace kv::cli
