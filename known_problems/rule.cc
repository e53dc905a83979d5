/*
 * Maps severities to the Russian words used in rule files and back, with both directions searching
 * one table so that they cannot drift apart.
 */
#include "known_problems/rule.h"

namespace kv {
namespace {

struct SeverityWord {
  Severity severity;
  std::string_view name;
};

constexpr SeverityWord kSeverityWords[] = {
    {Severity::kError, "ошибка"},
    {Severity::kWarning, "предупреждение"},
    {Severity::kInfo, "сведения"},
};

}  // namespace

std::string_view SeverityName(Severity severity) {
  for (const SeverityWord& word : kSeverityWords) {
    if (word.severity == severity) return word.name;
  }
  return "";
}

// The match is exact and case-sensitive: "Ошибка" gives nullopt.
std::optional<Severity> SeverityFromName(std::string_view name) {
  for (const SeverityWord& word : kSeverityWords) {
    if (word.name == name) return word.severity;
  }
  return std::nullopt;
}

}  // namespace kv
