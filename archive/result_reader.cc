/*
 * Reads an opened result folder into the fields the archive keeps. ReadArchivedResult walks the
 * catalogue through a viewer model and sorts what each node shows: inventory tables become rows,
 * the HotFix list its own rows, and the rest node text. The texts collected on the way are then
 * searched for the run's facts, and the registry exports among them for the vendor's products.
 * File versions of products come last, because they are looked up in the finished inventory.
 */
#include "archive/result_reader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "formats/file_inventory.h"
#include "results/headless_viewer.h"
#include "results/result_contents.h"
#include "viewer/catalogue.h"
#include "viewer/node_lookup.h"
#include "viewer/viewer_model.h"

namespace kv {
namespace {

// A fact given by a line that starts with a label.
struct LabelledFact {
  const char* file;
  const char* label;
  std::string ResultFacts::*field;
};

// Both domain rows fill one field. The whole file is searched for the first label before the
// second is tried, so "Domain: " counts only when the Russian line gave nothing.
const LabelledFact kLabelledFacts[] = {
    {"software.txt", "Имя компьютера: ", &ResultFacts::computer},
    {"software.txt", "Имя пользователя: ", &ResultFacts::user},
    {"software.txt", "Имя домена: ", &ResultFacts::domain},
    {"software.txt", "Domain: ", &ResultFacts::domain},
};

// The vendor's products: the key under its registry branch, the name the
// catalogue gives it, and its main program file.
struct ProductName {
  const char* registry_key;
  const char* catalogue_name;
  // Not unique: three products share VELMAR.Exe, so the install folder has to tell them apart.
  const char* main_file;
};

// A product missing from this table is still archived, under its registry key and without a file
// version.
const ProductName kProductNames[] = {
    {"VELMAR-3D", "ВЕЛМАР-3D", "VELMAR.Exe"},
    {"VELMAR-3D HOME", "ВЕЛМАР-3D Home", "VELMAR.Exe"},
    {"VELMAR-3D Viewer", "ВЕЛМАР-3D Viewer", "VELMAR.Exe"},
    {"Pelgrin", "ПЕЛГРИН", "Pelgrin.exe"},
    {"Brakwell", "БРАКВЕЛ:PLM", "Brakwell.exe"},
    {"Ostrand", "ОСТРАНД", "Ostrand.exe"},
    {"Tabulor", "Справочник технолога", "Tabulor.exe"},
    {"Materials", "Материалы и Сортаменты", "Materials.exe"},
    {"Quandor", "КВАНДОР:MDM", "Quandor.exe"},
    {"Mendrel", "Стандартные изделия", "Mendrel.exe"},
};

// The exports that hold the vendor's branch, both views.
const char* const kVendorExports[] = {"(REG)HKLM_Zelvant.txt", "(REG)(64)HKLM_Zelvant.txt"};
// The three prefixes are cut off in turn, so
// "HKEY_LOCAL_MACHINE\SOFTWARE\WOW6432Node\Zelvant\Pelgrin" and the same path without WOW6432Node
// both come down to "Pelgrin".
constexpr std::string_view kVendorPrefix = "HKEY_LOCAL_MACHINE\\SOFTWARE\\";
constexpr std::string_view kWowNode = "WOW6432Node\\";
constexpr std::string_view kVendorKey = "Zelvant\\";

std::string AsciiLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(std::string text) {
  // The carriage return counts as blank, so a line from a CRLF text still equals the plain labels
  // it is compared with.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  size_t start = 0;
  while (start < text.size() && blank(text[start])) ++start;
  return text.substr(start);
}

// Empty cells are kept: "a", tab, tab, "b" gives three cells, and an empty line gives one. Callers
// resize the result before indexing it.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  while (true) {
    const size_t tab = line.find('\t', start);
    cells.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return cells;
    start = tab + 1;
  }
}

// "d.m.yyyy" (any separators; a four-digit first part is the year) and
// "h:mm:ss" as "yyyy-mm-dd hh:mm:ss"; empty when the text holds no date.
std::string IsoDateTime(const std::string& date, const std::string& time) {
  std::vector<std::string> parts;
  std::string digits;
  // The blank added at the end closes the last run of digits, which is pushed only when a
  // non-digit follows it.
  for (char c : date + " " + time + " ") {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits += c;
    } else if (!digits.empty()) {
      parts.push_back(digits);
      digits.clear();
    }
  }
  if (parts.size() < 3) return "";
  std::string year = parts[2], month = parts[1], day = parts[0];
  // Parts "5", "3", "2021" are already in day, month, year order. For "2021", "03", "05" the swap
  // puts 2021 back as the year and 05 as the day.
  if (parts[0].size() == 4) std::swap(year, day);
  if (year.size() == 2) year = "20" + year;
  const auto two = [](const std::string& n) { return n.size() < 2 ? "0" + n : n.substr(0, 2); };
  std::string text = year + "-" + two(month) + "-" + two(day);
  // Hours and minutes must both be present to count. "5.3.2021" with "9:07" gives "2021-03-05
  // 09:07:00"; with no time it gives midnight, so the text keeps its fixed width and sorts.
  if (parts.size() >= 5) {
    text += " " + two(parts[3]) + ":" + two(parts[4]) + ":" +
            (parts.size() >= 6 ? two(parts[5]) : "00");
  } else {
    text += " 00:00:00";
  }
  return text;
}

// The run's start, variant and end from the summary's lines.
void ReadSummary(const std::vector<std::string>& lines, ResultFacts* facts) {
  constexpr std::string_view kStart = "Начало сбора информации ";
  constexpr std::string_view kVariant = "Тип: \"";
  for (const std::string& line : lines) {
    // Once a start line has given a readable date, later ones are ignored, so the first start in
    // the summary stands.
    if (const size_t at = line.find(kStart); at != std::string::npos && facts->run_time.empty()) {
      const std::string rest = line.substr(at + kStart.size());
      const size_t dash = rest.find(" - ");
      const size_t bar = rest.find(" |");
      // The date runs up to " - " and the time from there to " |". Without a bar the count wraps
      // to a huge number, which substr cuts at the end of the line.
      if (dash != std::string::npos)
        facts->run_time = IsoDateTime(rest.substr(0, dash), rest.substr(dash + 3, bar - dash - 3));
      if (const size_t v = rest.find(kVariant); v != std::string::npos) {
        const size_t close = rest.find('"', v + kVariant.size());
        facts->variant = Trim(rest.substr(v + kVariant.size(), close - v - kVariant.size()));
      }
    }
    // The last such line in the summary decides; with neither kind present, ended stays empty.
    if (line.find("Сбор информации завершен") != std::string::npos) facts->ended = "finished";
    if (line.find("СТОП ") != std::string::npos) facts->ended = "stopped";
  }
}

void ReadWindows(const std::vector<std::string>& lines, ResultFacts* facts) {
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string line = Trim(lines[i]);
    if (line == "Windows:" && i + 1 < lines.size() && facts->windows_name.empty()) {
      const std::string& text = lines[i + 1];
      // The name is on the line after the label and ends before " [", or at the line's end when
      // there is no bracket.
      facts->windows_name = Trim(text.substr(0, text.find(" [")));
      // The version is looked for on that same line and the one after it, no further.
      for (size_t j = i + 1; j < lines.size() && j <= i + 2; ++j) {
        if (const size_t at = lines[j].find("WinVer:"); at != std::string::npos)
          facts->windows_version = Trim(lines[j].substr(at + 7));
      }
    }
    if (line.starts_with("64-разрядная операционная система")) facts->bitness = 64;
    if (line.starts_with("32-разрядная операционная система")) facts->bitness = 32;
  }
}

void ReadMemory(const std::vector<std::string>& lines, ResultFacts* facts) {
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    // As with Windows, the value is on the line below its label; anything from " -- " on is left
    // out.
    if (Trim(lines[i]) == "Память:" && facts->memory.empty())
      facts->memory = Trim(lines[i + 1].substr(0, lines[i + 1].find(" -- ")));
  }
}

// A .reg string value's text without its escapes.
std::string Unescape(std::string_view quoted) {
  std::string text;
  for (size_t i = 0; i < quoted.size(); ++i) {
    // Skips the escaping backslash and takes the next character as it is, so a doubled backslash
    // becomes one. A single backslash at the very end is kept.
    if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
    text += quoted[i];
  }
  return text;
}

// "name"="value" as name and value; false for any other line.
bool StringValue(const std::string& line, std::string* name, std::string* value) {
  if (line.size() < 5 || line[0] != '"') return false;
  // An escape is stepped over as a pair, so an escaped quote inside the name does not end it.
  size_t end = 1;
  while (end < line.size() && line[end] != '"') end += line[end] == '\\' ? 2 : 1;
  // Requires a quoted value right after the equals sign, which turns away lines such as
  // "Count"=dword:00000001.
  if (end + 2 >= line.size() || line.compare(end, 3, "\"=\"") != 0) return false;
  const size_t last = line.rfind('"');
  if (last <= end + 2) return false;
  *name = Unescape(std::string_view(line).substr(1, end - 1));
  *value = Unescape(std::string_view(line).substr(end + 3, last - end - 3));
  return true;
}

// Points into the static table, so the result stays valid; null means the key is not listed.
const ProductName* NameOf(const std::string& key) {
  for (const ProductName& name : kProductNames) {
    if (AsciiLower(name.registry_key) == AsciiLower(key)) return &name;
  }
  return nullptr;
}

}  // namespace

ResultFacts FactsFromTexts(const std::vector<FileLines>& texts) {
  ResultFacts facts;
  for (const FileLines& text : texts) {
    for (const LabelledFact& fact : kLabelledFacts) {
      if (AsciiLower(text.file) != AsciiLower(fact.file)) continue;
      for (const std::string& line : text.lines) {
        // A label with nothing after it leaves the field empty, and a later line can still fill
        // it.
        if (line.starts_with(fact.label) && (facts.*fact.field).empty())
          facts.*fact.field = Trim(line.substr(std::string_view(fact.label).size()));
      }
    }
    const std::string file = AsciiLower(text.file);
    if (file == "software.txt") ReadWindows(text.lines, &facts);
    if (file == "hardware.txt") ReadMemory(text.lines, &facts);
    if (file == "kvinta!.txt") ReadSummary(text.lines, &facts);
  }
  return facts;
}

std::vector<ProductFound> ProductsFromRegistryText(const std::vector<std::string>& lines) {
  // Key below the vendor's branch (lower case): value name (lower case): value.
  std::map<std::string, std::map<std::string, std::string>> keys;
  std::map<std::string, std::string> spelled;  // lower case: as written
  std::string current;
  for (const std::string& raw : lines) {
    const std::string line = Trim(raw);
    if (line.starts_with("[") && line.ends_with("]")) {
      std::string path = line.substr(1, line.size() - 2);
      // Cleared before the path is tested, so that values under a key outside the vendor's branch
      // are not credited to the vendor key read before it.
      current.clear();
      if (!path.starts_with(kVendorPrefix)) continue;
      path.erase(0, kVendorPrefix.size());
      if (path.starts_with(kWowNode)) path.erase(0, kWowNode.size());
      if (!path.starts_with(kVendorKey)) continue;
      path.erase(0, kVendorKey.size());
      current = AsciiLower(path);
      // The first spelling seen is kept for display, while lookups use the lower-case key.
      spelled.emplace(current, path);
      keys[current];
      continue;
    }
    std::string name, value;
    if (!current.empty() && StringValue(line, &name, &value))
      keys[current][AsciiLower(name)] = value;
  }
  std::vector<ProductFound> products;
  for (const auto& [key, values] : keys) {
    // Only keys directly under the branch are products; a deeper one, such as a version's subkey,
    // is reached from its parent below.
    if (key.find('\\') != std::string::npos) continue;
    const auto current_version = values.find("currentversion");
    if (current_version == values.end()) continue;
    // With CurrentVersion "V5" under Pelgrin, the details come from "pelgrin\v5". If that key is
    // absent, the version falls back to "V5" and the folder stays empty.
    const auto sub = keys.find(key + "\\" + AsciiLower(current_version->second));
    const std::map<std::string, std::string> none;
    const auto& details = sub != keys.end() ? sub->second : none;
    ProductFound product;
    product.registry_key = spelled[key];
    const ProductName* name = NameOf(product.registry_key);
    product.name = name != nullptr ? name->catalogue_name : product.registry_key;
    const auto version = details.find("version");
    product.version = version != details.end() ? version->second : current_version->second;
    const auto folder = details.find("installpath");
    product.folder = folder != details.end() ? folder->second : "";
    products.push_back(product);
  }
  return products;
}

// Rows are appended to the lists of result, so those must come in empty; facts and products are
// replaced.
void ReadArchivedResult(Platform& platform, const std::string& folder, ArchivedResult* result) {
  const ResultContents contents(platform, folder);
  ConsolePrompts prompts;
  CharacterMeasure measure;
  ViewerModel model(platform, prompts, measure);
  model.slot(1).SetFolder(folder);
  // The other slot finds no catalogue file: it looks in the folder above,
  // which holds only other folders (a missing folder there would have its
  // parent, the result, listed for every node).
  model.slot(2).SetFolder(folder.substr(0, folder.find_last_of('\\')));
  model.SetOemToAnsi(true);

  const auto nodes = CatalogueNodes();
  const std::vector<bool> with_content = contents.NodesWithContent();
  std::vector<FileLines> texts;
  std::vector<std::string> vendor_branch;
  // Several nodes may show one file; its lines join the vendor branch once.
  std::set<std::string> read_files;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (!with_content[i] || nodes[i].kind == NodeKind::kGroup) continue;
    // The slot shows the selected node, so the selection has to come before its lines are read.
    model.catalogue().Select(i);
    std::vector<std::string> lines = model.slot(1).ShownLines();
    const std::string file = nodes[i].file;
    // The header line decides as well as the kind: a table with other columns goes on to be stored
    // as text.
    if (nodes[i].kind == NodeKind::kTable && !lines.empty() && lines[0] == kInventoryHeader) {
      for (size_t r = 1; r < lines.size(); ++r) {
        std::vector<std::string> cells = SplitTabs(lines[r]);
        // Pads a short line with empty cells and drops extra ones, so the indexes up to 5 below
        // are in range.
        cells.resize(6);
        InventoryEntry row;
        row.node_index = static_cast<int>(i);
        row.name = cells[0];
        try {
          row.size = std::stoll(cells[1]);
        } catch (const std::exception&) {
          // A size that does not parse, such as an empty cell, is stored as -1 to keep it apart
          // from a file of zero bytes.
          row.size = -1;
        }
        row.date = cells[2];
        row.version = cells[3];
        row.md5 = cells[4];
        row.folder = cells[5];
        result->inventory.push_back(std::move(row));
      }
      continue;
    }
    if (AsciiLower(file) == AsciiLower(kHotFixListName)) {
      for (size_t r = 1; r < lines.size(); ++r) {
        std::vector<std::string> cells = SplitTabs(lines[r]);
        cells.resize(3);
        // The list has the folder in its first column and the file in its second; the struct wants
        // the file first.
        result->hotfixes.push_back({cells[1], cells[0], cells[2]});
      }
      continue;
    }
    for (const char* name : kVendorExports) {
      if (AsciiLower(file) == AsciiLower(name) && read_files.insert(file).second)
        vendor_branch.insert(vendor_branch.end(), lines.begin(), lines.end());
    }
    std::string body;
    for (const std::string& line : lines) body += line + "\n";
    result->nodes.push_back({CatalogueNodePath(i), std::move(body)});
    // The lines are moved away here, so this must follow their use in the branch and the body.
    texts.push_back({file, std::move(lines)});
  }
  result->facts = FactsFromTexts(texts);
  result->products = ProductsFromRegistryText(vendor_branch);
  // The main program file's version, from the inventories of its folder.
  for (ProductFound& product : result->products) {
    const ProductName* name = NameOf(product.registry_key);
    if (name == nullptr || product.folder.empty()) continue;
    const std::string folder_key = platform.text.ToLower(product.folder);
    for (const InventoryEntry& row : result->inventory) {
      // The first row that fits wins. The folder is matched as a prefix, so a main file in
      // "C:\VELMAR\Bin" is found for a product installed in "C:\VELMAR".
      if (platform.text.EqualNoCase(row.name, name->main_file) &&
          platform.text.ToLower(row.folder).starts_with(folder_key)) {
        product.file_version = row.version;
        break;
      }
    }
  }
}

}  // namespace kv
