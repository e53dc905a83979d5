/*
 * Builds each comparison page as one string for the caller to write out. ReportPage and NodePage
 * share a frame: Head opens the document and leaves an empty counts paragraph, the body follows,
 * and Tail closes it with the script that fills that paragraph. Side lays out one slot's column
 * for both pages, while Section links a summary table to the collapsible items below it. The
 * script counts by class name, so kv-item, kv-s1, kv-s2 and kv-rest must agree wherever the
 * markup, the style and the script use them.
 */
#include "cli/comparison_page.h"

#include <sstream>
#include <string_view>
#include <utility>

#include "cli/html_page.h"

namespace kv::cli {
namespace {

// Remaining lines are red by default; the selector ".kv-s2 .kv-rest" is more specific and turns
// them green in slot 2. white-space:pre keeps the tabs and runs of spaces that HTML would
// collapse.
constexpr char kStyle[] =
    "body{font-family:sans-serif;margin:1em 2em}"
    "table.kv-summary{border-collapse:collapse}"
    ".kv-summary td,.kv-summary th{border:1px solid #999;padding:2px 8px}"
    ".kv-summary td.n{text-align:right}"
    "details{margin:.4em 0;border:1px solid #bbb;border-radius:4px;padding:.2em .6em}"
    "summary{cursor:pointer;font-weight:bold}"
    ".kv-sides{display:grid;grid-template-columns:1fr 1fr;gap:1em}"
    ".kv-side{overflow-x:auto}"
    ".kv-line{font-family:monospace;white-space:pre;tab-size:4;min-height:1.2em;padding:0 .3em}"
    ".kv-rest{background:#fdd}.kv-s2 .kv-rest{background:#dfd}"
    ".kv-head{font-weight:bold;border-bottom:1px solid #999}"
    "table.kv-rows{border-collapse:collapse;font-family:monospace}"
    ".kv-rows td{white-space:pre;padding:0 .6em 0 .2em;border-right:1px solid #ddd}"
    ".kv-missing{color:#a00;font-style:italic}";

// Counts what the page shows, so that a reader (or a test in a browser)
// sees the page's own account of it.
constexpr char kCountScript[] =
    "(function(){var d=document;function n(s){return d.querySelectorAll(s).length;}"
    "var c=d.getElementById('kv-counts');c.dataset.items=n('.kv-item');"
    "c.dataset.rest1=n('.kv-s1 .kv-rest');c.dataset.rest2=n('.kv-s2 .kv-rest');"
    "c.textContent='На странице: разделов '+c.dataset.items+', отличающихся строк: (1) '+"
    "c.dataset.rest1+', (2) '+c.dataset.rest2+'.';})();"
    "function "
    "kvAll(open){document.querySelectorAll('details').forEach(function(e){e.open=open;});}";

// The title with its first letter (Cyrillic, two bytes in UTF-8) in upper
// case, for the heading.
std::string Capitalized(std::string title) {
  static const std::pair<std::string_view, std::string_view> kFirstLetters[] = {{"с", "С"},
                                                                                {"о", "О"}};
  // lower.size() counts bytes, so substr drops the whole two-byte letter: "сравнение" loses 2
  // bytes and gets "С" in front. A title starting with another letter comes back unchanged.
  for (const auto& [lower, upper] : kFirstLetters) {
    if (title.starts_with(lower)) return std::string(upper) + title.substr(lower.size());
  }
  return title;
}

void Head(std::ostringstream& out, const ComparisonHeading& heading, const std::string& title) {
  out << "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
      << "<title>Kvinta! — " << HtmlEscape(title) << "</title><style>" << kStyle
      << "</style></head><body>\n"
      << "<h1>" << HtmlEscape(Capitalized(title)) << "</h1>\n<p>(1) " << HtmlEscape(heading.file1)
      << "<br>(2) " << HtmlEscape(heading.file2)
      << "</p>\n<p>Сравнение таблиц: " << HtmlEscape(heading.settings)
      << "</p>\n<p id=\"kv-counts\"></p>\n";
}

void Tail(std::ostringstream& out) {
  // The script runs as soon as it is parsed, so it has to come after the sections it counts.
  out << "<script>" << kCountScript << "</script>\n</body></html>\n";
}

// One side's column: its lines, the marked ones as remaining; a table's
// rows as rows of cells.
void Side(std::ostringstream& out, int slot, bool present, bool table,
          const std::vector<std::string>& lines, const std::vector<bool>& rest,
          size_t header_rows) {
  out << "<div class=\"kv-side kv-s" << slot << "\"><h3>(" << slot << ")</h3>";
  if (!present) out << "<p class=\"kv-missing\">нет файла</p>";
  if (table && !lines.empty()) out << "<table class=\"kv-rows\">";
  for (size_t i = 0; i < lines.size(); ++i) {
    // A header row wins over its mark, so it is neither coloured nor counted as remaining. rest is
    // read by line index from header_rows on and must be at least as long as lines.
    const char* kind = i < header_rows ? "kv-line kv-head"
                       : rest[i]       ? "kv-line kv-rest"
                                       : "kv-line";
    if (!table) {
      out << "<div class=\"" << kind << "\">" << HtmlEscape(lines[i]) << "</div>";
      continue;
    }
    out << "<tr class=\"" << kind << "\">";
    // Splits at each tab: "a\tb" gives the cells a and b, a trailing tab gives a last empty cell,
    // and an empty line still gives one cell. With no tab left, tab is npos, which substr takes as
    // up to the end.
    for (size_t at = 0;;) {
      const size_t tab = lines[i].find('\t', at);
      out << "<td>" << HtmlEscape(lines[i].substr(at, tab == std::string::npos ? tab : tab - at))
          << "</td>";
      if (tab == std::string::npos) break;
      at = tab + 1;
    }
    out << "</tr>";
  }
  if (table && !lines.empty()) out << "</table>";
  out << "</div>";
}

void Section(std::ostringstream& out, const std::vector<ComparedItem>& items, bool outside,
             size_t* anchor) {
  out << "<table class=\"kv-summary\"><tr><th>" << (outside ? "Файл вне каталога" : "Раздел")
      << "</th><th>(1) осталось</th><th>(2) осталось</th></tr>\n";
  // The table's links are numbered with a copy, while the second loop advances the caller's
  // counter for the ids. Both loops must filter and order the items alike, or links would miss
  // their sections. After three catalogue items, kv-0 to kv-2, the next call starts at kv-3.
  size_t at = *anchor;
  for (const ComparedItem& item : items) {
    if (item.outside != outside) continue;
    out << "<tr><td><a href=\"#kv-" << at++ << "\">" << HtmlEscape(item.name)
        << "</a></td><td class=\"n\">" << RemainingText(item.present1, item.rest1.size())
        << "</td><td class=\"n\">" << RemainingText(item.present2, item.rest2.size())
        << "</td></tr>\n";
  }
  out << "</table>\n";
  for (const ComparedItem& item : items) {
    if (item.outside != outside) continue;
    out << "<details class=\"kv-item\" id=\"kv-" << (*anchor)++ << "\"><summary>"
        << HtmlEscape(item.name) << " — (1) " << RemainingText(item.present1, item.rest1.size())
        << ", (2) " << RemainingText(item.present2, item.rest2.size())
        << "</summary><div class=\"kv-sides\">";
    // The report holds only remaining lines, so each one is marked and none is a header.
    Side(out, 1, item.present1, item.table, item.rest1, std::vector<bool>(item.rest1.size(), true),
         0);
    Side(out, 2, item.present2, item.table, item.rest2, std::vector<bool>(item.rest2.size(), true),
         0);
    out << "</div></details>\n";
  }
}

}  // namespace

// A present file with nothing left shows 0, which keeps it apart from a missing one.
std::string RemainingText(bool present, size_t remaining) {
  return present ? std::to_string(remaining) : "нет файла";
}

std::string ReportPage(const ComparisonHeading& heading, const ResultComparison& comparison) {
  std::ostringstream out;
  Head(out, heading, "сравнение результатов");
  out << "<p>Сравнено разделов: " << comparison.nodes_compared
      << ", файлов вне каталога: " << comparison.files_compared << ".</p>\n";
  if (comparison.differing.empty()) {
    out << "<p>Различий нет.</p>\n";
  } else {
    out << "<p><button onclick=\"kvAll(true)\">Развернуть все</button> "
        << "<button onclick=\"kvAll(false)\">Свернуть все</button></p>\n";
    size_t anchor = 0;
    bool any_outside = false;
    for (const ComparedItem& item : comparison.differing) any_outside = any_outside || item.outside;
    out << "<h2>Разделы каталога</h2>\n";
    Section(out, comparison.differing, false, &anchor);
    if (any_outside) {
      out << "<h2>Файлы вне каталога</h2>\n";
      Section(out, comparison.differing, true, &anchor);
    }
  }
  Tail(out);
  return out.str();
}

std::string NodePage(const ComparisonHeading& heading, const SideBySide& side) {
  std::ostringstream out;
  Head(out, heading, "сравнение раздела");
  const ComparedItem& item = side.item;
  out << "<h2>" << HtmlEscape(item.name) << "</h2>\n<p>Осталось строк: (1) "
      << RemainingText(item.present1, item.rest1.size()) << ", (2) "
      << RemainingText(item.present2, item.rest2.size())
      << "</p>\n<div class=\"kv-item kv-sides\">";
  // A side with header rows is drawn as a table, decided for each slot on its own; otherwise its
  // lines stay plain text.
  Side(out, 1, item.present1, side.header1 > 0, side.lines1, side.rest1, side.header1);
  Side(out, 2, item.present2, side.header2 > 0, side.lines2, side.rest2, side.header2);
  out << "</div>\n";
  Tail(out);
  return out.str();
}

}  // namespace kv::cli
