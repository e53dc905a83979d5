/*
 * Loads the rules for a check and presents its report in three forms: plain text, JSON and an HTML
 * page. A finding holds no rule of its own, only an index into set.rules, so the set given to the
 * printing functions must be the one the report was made with, its order unchanged. The functions
 * write findings in the order of the report and do no sorting. Refused rules travel in the same
 * report: the JSON and the page include them, while the text form leaves them to PrintRefusals.
 */
#include "cli/check_report.h"

#include <sstream>

#include "cli/html_page.h"

namespace kv::cli {
namespace {

// The page's colours, by severity.
struct SeverityLook {
  // Ties a severity to the colour of its border and label; a severity missing from kLooks keeps
  // the grey border of .kv-finding.
  Severity severity;
  const char* colour;
};

constexpr SeverityLook kLooks[] = {
    {Severity::kError, "#c62828"},
    {Severity::kWarning, "#ef6c00"},
    {Severity::kInfo, "#1565c0"},
};

constexpr char kPageStyle[] =
    "body{font-family:sans-serif;margin:1em 2em}"
    ".kv-finding{border:1px solid #bbb;border-left:6px solid #999;border-radius:4px;"
    "margin:.6em 0;padding:.3em .8em}"
    ".kv-severity{font-weight:bold;text-transform:uppercase;font-size:85%}"
    ".kv-title{font-weight:bold;font-size:110%}"
    ".kv-evidence{font-family:monospace;white-space:pre-wrap;background:#f4f4f4;padding:.2em .4em}"
    ".kv-node,.kv-rule{color:#555;font-size:90%}"
    ".kv-refused{color:#a00}";

// Counts what the page shows into the element with id "kv-counts", so that
// a reader (or a test in a browser) sees the page's own account of it.
constexpr char kCountScript[] =
    "(function(){var d=document,c=d.getElementById('kv-counts');"
    "['error','warning','info'].forEach(function(k){"
    "c.dataset[k]=d.querySelectorAll('.kv-finding.kv-'+k).length;});"
    "c.textContent='На странице: ошибок '+c.dataset.error+', предупреждений '+c.dataset.warning+"
    "', сведений '+c.dataset.info+'.';})();";

// These names are part of the page's class names and must match the list in kCountScript, or that
// severity is counted as 0. They are kept apart from SeverityName, whose text is for the reader.
const char* SeverityClass(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kInfo:
      return "info";
  }
  return "";
}

}  // namespace

// An empty dir cannot fail, as the built-in rules need no folder; only the folder branch prints
// anything.
bool LoadRulesOrReport(const std::string& dir, std::ostream& err, RuleSet* set) {
  if (dir.empty()) {
    *set = BuiltInRules();
    return true;
  }
  if (Status loaded = LoadRuleFolder(dir, set); !loaded.ok()) {
    err << "kvinta-cli: " << loaded.message() << '\n';
    return false;
  }
  return true;
}

void PrintRefusals(std::ostream& err, const CheckReport& report) {
  for (const RuleRefusal& r : report.refusals) {
    // A rule may be refused without an id being known, and "?" then stands in its place.
    err << "kvinta-cli: " << r.file << ": правило " << (r.id.empty() ? "?" : r.id)
        << " не принято: " << r.reason << '\n';
  }
}

void PrintFindings(std::ostream& out, const RuleSet& set, const CheckReport& report) {
  for (const Finding& f : report.findings) {
    const Rule& rule = set.rules[f.rule];
    out << SeverityName(rule.severity) << ": " << rule.title << '\n'
        << "    Свидетельство: " << f.evidence << '\n'
        << "    Узел: " << f.node << '\n'
        << "    Совет: " << f.advice << '\n'
        << "    Правило: " << rule.id << " (" << rule.file << ")\n\n";
  }
  out << "Найдено: " << CountsText(set, report.findings) << ".\n";
}

nlohmann::json FindingsJson(const std::string& file, const RuleSet& set,
                            const CheckReport& report) {
  // Declared as arrays so that a report with nothing in it gives [] for both keys, not null.
  nlohmann::json findings = nlohmann::json::array();
  for (const Finding& f : report.findings) {
    const Rule& rule = set.rules[f.rule];
    findings.push_back({{"severity", std::string(SeverityName(rule.severity))},
                        {"rule", rule.id},
                        {"title", rule.title},
                        {"evidence", f.evidence},
                        {"node", f.node},
                        {"advice", f.advice},
                        {"result", f.result_id}});
  }
  nlohmann::json refused = nlohmann::json::array();
  for (const RuleRefusal& r : report.refusals)
    refused.push_back({{"file", r.file}, {"rule", r.id}, {"reason", r.reason}});
  return {{"file", file}, {"findings", findings}, {"refused", refused}};
}

// Builds the page as one string with its style and script inline. Texts from the rules, the
// findings and the file name pass through HtmlEscape, so a "<" in the evidence shows as a
// character and does not start a tag.
std::string FindingsPage(const std::string& file, const RuleSet& set, const CheckReport& report) {
  std::ostringstream out;
  out << "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
      << "<title>Kvinta! — проверка " << HtmlEscape(file) << "</title><style>" << kPageStyle;
  // These rules must follow kPageStyle: .kv-error and .kv-finding have equal weight in CSS, so the
  // later one decides the border colour.
  for (const SeverityLook& look : kLooks) {
    out << ".kv-" << SeverityClass(look.severity) << "{border-left-color:" << look.colour << "}"
        << ".kv-" << SeverityClass(look.severity) << " .kv-severity{color:" << look.colour << "}";
  }
  out << "</style></head><body>\n<h1>Проверка результата</h1>\n<p>" << HtmlEscape(file)
      << "</p>\n<p>Найдено: " << HtmlEscape(CountsText(set, report.findings))
      << ".</p>\n<p id=\"kv-counts\"></p>\n";
  for (const Finding& f : report.findings) {
    const Rule& rule = set.rules[f.rule];
    // Two classes on each block: kv-finding gives the frame, and kv-error, for example, the
    // colour; the script counts the blocks that have both.
    out << "<div class=\"kv-finding kv-" << SeverityClass(rule.severity) << "\">"
        << "<div class=\"kv-severity\">" << SeverityName(rule.severity) << "</div>"
        << "<div class=\"kv-title\">" << HtmlEscape(rule.title) << "</div>"
        << "<div class=\"kv-evidence\">" << HtmlEscape(f.evidence) << "</div>"
        << "<p>" << HtmlEscape(f.advice) << "</p>"
        << "<div class=\"kv-node\">Узел: " << HtmlEscape(f.node) << "</div>"
        << "<div class=\"kv-rule\">Правило: " << HtmlEscape(rule.id) << " ("
        << HtmlEscape(rule.file) << ")</div></div>\n";
  }
  for (const RuleRefusal& r : report.refusals) {
    out << "<p class=\"kv-refused\">Правило " << HtmlEscape(r.id) << " (" << HtmlEscape(r.file)
        << ") не принято: " << HtmlEscape(r.reason) << "</p>\n";
  }
  // The script runs as soon as it is parsed, so it has to come after the findings and the
  // kv-counts element; placed earlier it would miss the blocks below it.
  out << "<script>" << kCountScript << "</script>\n</body></html>\n";
  return out.str();
}

}  // namespace kv::cli
