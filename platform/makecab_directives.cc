/*
 * Turns directive text into variables and a list of files, and derives from them the size limit,
 * the paths and the listing text of one cabinet run. MakecabDirectiveFile finds the directive
 * file's name among the arguments, and ParseMakecabDirectives fills the MakecabDirectives that the
 * later steps read. CheckOneCabinet and PlanMakecab then refuse what cannot be made, and the plan
 * feeds the summary and the information file. Nothing here opens a file or packs data: the
 * functions work on strings and numbers, and the caller does the reading and writing.
 */
#include "platform/makecab_directives.h"

#include <cctype>
#include <cstdio>

#include "platform/ascii.h"
#include "platform/windows_path.h"

namespace kv {
namespace {

// Splits a line into words: blanks separate, double quotes group (a doubled
// quote inside quotes is one quote), ';' outside quotes starts a comment.
bool SplitWords(std::string_view line, std::vector<std::string>* words) {
  // Quotes may open in the middle of a word and do not end it: a"b c"d is the single word ab cd.
  // Words are appended to *words, and those found before an unterminated quote stay there when the
  // result is false.
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    // Tested only where a word would start, so a;b stays one word while a ;b gives a and a
    // comment.
    if (i >= line.size() || line[i] == ';') break;
    std::string word;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
      if (line[i] == '"') {
        ++i;
        bool closed = false;
        while (i < line.size()) {
          if (line[i] == '"') {
            // Looks one character ahead before closing: "a""b" yields a"b.
            if (i + 1 < line.size() && line[i + 1] == '"') {
              word += '"';
              i += 2;
              continue;
            }
            closed = true;
            ++i;
            break;
          }
          word += line[i++];
        }
        if (!closed) return false;
      } else {
        word += line[i++];
      }
    }
    // A bare pair of quotes gives an empty word, so callers must check a word for emptiness before
    // using its first character.
    words->push_back(std::move(word));
  }
  return true;
}

// The colon counts as a separator, so C:setup.exe gives setup.exe.
std::string BareName(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// def applies only when the variable was never set; after ".Set DiskLabel=" the result is the
// empty string.
std::string MakecabDirectives::Get(std::string_view name, std::string_view def) const {
  auto it = variables.find(AsciiLower(name));
  return it == variables.end() ? std::string(def) : it->second;
}

// A variable set to something outside the four words is off, even when def is true.
bool MakecabDirectives::IsOn(std::string_view name, bool def) const {
  auto it = variables.find(AsciiLower(name));
  if (it == variables.end()) return def;
  const std::string v = AsciiLower(it->second);
  return v == "on" || v == "yes" || v == "1" || v == "true";
}

// *out is cleared first and filled as lines are read, so after an error it holds what came before
// the bad line.
Status ParseMakecabDirectives(std::string_view text, MakecabDirectives* out) {
  *out = MakecabDirectives();
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    // CR LF is stepped over as one break; otherwise each such line would count twice and the
    // numbers in messages would be wrong.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
      ++end;
    }
    start = end + 1;
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '.') {
      // ".Set Name=Value" (the value may be quoted); other directives that
      // change nothing for a single cabinet are accepted and ignored.
      const size_t blank = line.find_first_of(" \t");
      // The count is blank - 1 because the dot is left out: in ".Set X=1" the blank is at 4, and
      // three characters from 1 give Set.
      const std::string command = AsciiLower(
          line.substr(1, blank == std::string_view::npos ? std::string_view::npos : blank - 1));
      const std::string_view rest =
          blank == std::string_view::npos ? "" : TrimBlanks(line.substr(blank));
      if (command == "set") {
        // Splits at the first '=', so the value may itself contain one.
        const size_t eq = rest.find('=');
        if (eq == std::string_view::npos) return Status::Corruption(where + ".Set without '='");
        const std::string name = AsciiLower(TrimBlanks(rest.substr(0, eq)));
        std::vector<std::string> value;
        if (name.empty()) return Status::Corruption(where + ".Set without a variable name");
        if (!SplitWords(rest.substr(eq + 1), &value)) {
          return Status::Corruption(where + "unterminated quote");
        }
        std::string joined;
        // Unquoted words are joined by one space whatever blanks stood between them; blanks inside
        // quotes are kept.
        for (const std::string& w : value) joined += (joined.empty() ? "" : " ") + w;
        // A later .Set of the same name replaces the earlier value, and the lower-case name is
        // what Get and IsOn look up.
        out->variables[name] = joined;
      } else if (command == "option" || command == "new" || command == "define" ||
                 command == "dump" || command == "include") {
        // Accepted: they do not change what one cabinet holds.
      } else {
        return Status::Corruption(where + "unknown directive ." + command);
      }
      continue;
    }
    std::vector<std::string> words;
    if (!SplitWords(line, &words)) return Status::Corruption(where + "unterminated quote");
    if (words.empty()) continue;
    MakecabFile file;
    file.source = words[0];
    file.line = number;
    // A second word that is not a "/option" names the stored file.
    file.stored =
        words.size() > 1 && !words[1].empty() && words[1][0] != '/' ? words[1] : BareName(words[0]);
    if (file.source.empty()) return Status::Corruption(where + "empty file name");
    out->files.push_back(std::move(file));
  }
  return Status::OK();
}

namespace {

// makecab's standard disk sizes.
struct StandardDiskSize {
  const char* name;
  uint64_t bytes;
};
// Names are in lower case because MaxCabinetSize folds the value before comparing.
constexpr StandardDiskSize kStandardDiskSizes[] = {
    {"cdrom", 681574400}, {"1.44m", 1457664}, {"1.25m", 1250304},
    {"1.2m", 1213952},    {"720k", 730112},   {"360k", 362496},
};

}  // namespace

Status MaxCabinetSize(const MakecabDirectives& directives, uint64_t* bytes) {
  // The default goes through the table like a written value, so an unset MaxDiskSize means 1457664
  // bytes.
  const std::string value = AsciiLower(TrimBlanks(directives.Get("MaxDiskSize", "1.44M")));
  for (const StandardDiskSize& size : kStandardDiskSizes) {
    if (value == size.name) {
      *bytes = size.bytes;
      return Status::OK();
    }
  }
  // At most 12 digits get through, and 999999999999 fits in 64 bits, so std::stoull below cannot
  // throw. A variable set to nothing is refused, not defaulted.
  if (value.empty() || value.size() > 12 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return Status::InvalidArgument("MaxDiskSize=" + value +
                                   " is neither a number of bytes nor a standard disk size");
  }
  *bytes = std::stoull(value);
  return Status::OK();
}

Status CheckOneCabinet(const MakecabDirectives& directives, uint64_t total_bytes) {
  uint64_t limit = 0;
  if (Status s = MaxCabinetSize(directives, &limit); !s.ok()) return s;
  // A total equal to the limit still fits: with the default, 1457664 bytes pass and 1457665 are
  // refused.
  if (limit == 0 || total_bytes <= limit) return Status::OK();
  return Status::InvalidArgument(
      "the files to pack (" + std::to_string(total_bytes) + " bytes) do not fit one cabinet of " +
      "MaxDiskSize=" + std::to_string(limit) +
      " bytes; a cabinet is never split over several, set MaxDiskSize=0");
}

// The last /F with an argument wins. Skipping the argument of /L and /D keeps it from being read
// as a switch: /L /f /F a.ddf gives a.ddf.
std::string MakecabDirectiveFile(const std::vector<std::string>& args) {
  std::string file;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string opt = AsciiLower(args[i]);
    if (opt == "/f" && i + 1 < args.size()) {
      file = args[++i];
    } else if (opt == "/l" || opt == "/d") {
      ++i;
    }
  }
  return file;
}

Status PlanMakecab(const MakecabDirectives& directives, std::string_view current_folder,
                   MakecabPlan* out) {
  if (!directives.IsOn("Cabinet", true)) {
    return Status::InvalidArgument("only cabinets can be made (.Set Cabinet=off is not supported)");
  }
  if (directives.files.empty()) return Status::InvalidArgument("no files to put into the cabinet");
  // Built locally and moved out at the end, so *out is untouched on an error.
  MakecabPlan plan;
  plan.disk_folder = InWindowsFolder(current_folder, directives.Get("DiskDirectory1", "."));
  plan.cabinet_name =
      directives.Get("CabinetName1", directives.Get("CabinetNameTemplate", "disk1.cab"));
  plan.cabinet_path = JoinWindowsPath(plan.disk_folder, plan.cabinet_name);
  plan.label = directives.Get("DiskLabel1", directives.Get("DiskLabel", "disk1"));
  plan.compress = directives.IsOn("Compress", true);
  plan.report_path = InWindowsFolder(current_folder, directives.Get("RptFileName", "setup.rpt"));
  plan.inf_path = JoinWindowsPath(plan.disk_folder, directives.Get("InfFileName", "setup.inf"));
  *out = std::move(plan);
  return Status::OK();
}

std::string MakecabErrorLine(std::string_view message) {
  return "ERROR: " + std::string(message) + "\r\n";
}

std::string MakecabParsingLine(std::string_view directive_file, size_t files) {
  return "Parsing directives (" + std::string(directive_file) + ": " + std::to_string(files) +
         " files)\r\n";
}

std::string MakecabProgressLine(uint64_t done_bytes, uint64_t total_bytes, std::string_view name,
                                size_t done, size_t count) {
  char percent[32];
  // Zero total bytes, as with only empty files, shows 100.00% and avoids a division by zero. The
  // 100.0 makes the arithmetic floating point: 512 of 2048 gives 25.00%.
  std::snprintf(percent, sizeof percent, "%.2f%%",
                total_bytes == 0 ? 100.0 : 100.0 * done_bytes / total_bytes);
  return "\r\n" + std::string(percent) + " - " + std::string(name) + " (" + std::to_string(done) +
         " of " + std::to_string(count) + ")\r\n";
}

std::string MakecabSummary(const MakecabPlan& plan, size_t files, uint64_t bytes_before,
                           uint64_t bytes_after) {
  return "Total files:              " + std::to_string(files) + "\r\n" +
         "Bytes before:             " + std::to_string(bytes_before) + "\r\n" +
         "Bytes after:              " + std::to_string(bytes_after) + "\r\n" +
         "Compression:              " + std::string(plan.compress ? "MSZIP" : "none") + "\r\n" +
         "Cabinet:                  " + plan.cabinet_name + " (disk label " + plan.label + ")\r\n";
}

// The leading 1 on each file line refers to disk 1 in the disk list, the only one, since a cabinet
// is never split. With default names that entry reads 1,disk1,disk1.cab, and the file lines follow
// the order of stored_names.
std::string MakecabInf(const MakecabPlan& plan, const std::vector<std::string>& stored_names) {
  std::string inf =
      "[disk list]\r\n1," + plan.label + "," + plan.cabinet_name + ",\r\n\r\n[file list]\r\n";
  for (const std::string& name : stored_names) inf += "1," + name + "\r\n";
  return inf;
}

}  // namespace kv
