/*
 * Filters a folder's files by mask, copies the matches into the workspace and records each copy as
 * a row of a tab-separated index. CollectLogsWithIndex drives the rest: MatchesFileMask picks the
 * names, LoadIndex fetches the table and LogIndexRow describes the copy. The index file in the
 * workspace is the only state kept between files and between calls. A row takes its size and date
 * from the workspace copy, so the copy has to be made first.
 */
#include "collect/products/log_index.h"

#include <functional>
#include <vector>

#include "formats/file_facts.h"
#include "log/text_list.h"
#include "platform/error.h"
#include "platform/wildcard.h"

namespace kv {

// Six columns, the last two holding a single blank; LogIndexRow has to keep the same count and
// order.
const char kLogIndexHeader[] = "Имя файла:\tБайт:\tДата:\tПуть:\t \t ";

namespace {

// The UTF-8 characters of text, one entry each.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> out;
  for (size_t i = 0; i < text.size();) {
    // A character is its first byte plus the continuation bytes (10xxxxxx) after it: "Ж" is D0 96,
    // so n becomes 2, while an ASCII letter stays at 1. Since n starts at 1, the loop advances
    // even on malformed text.
    size_t n = 1;
    while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(i, n));
    i += n;
  }
  return out;
}

// A failed read raises instead of starting afresh, since saving a fresh table would wipe the rows
// of earlier calls.
void LoadIndex(CollectContext& ctx, TextList& index, const std::string& path) {
  if (!ctx.platform.files.FileExists(path)) {
    index.Add(kLogIndexHeader);
    return;
  }
  const Status loaded = index.LoadFromFile(ctx.platform.files, ctx.platform.codepages, path);
  if (!loaded.ok()) throw Error(error_kind::kFileOpen, loaded);
}

}  // namespace

std::string LogIndexRow(CollectContext& ctx, const std::string& copy_name,
                        const std::string& folder) {
  Platform& p = ctx.platform;
  const std::string copy = ctx.WorkspaceFile(copy_name);
  return copy_name + "\t" + std::to_string(FileSizeOf(p, copy)) + "\t" + FileDateText(p, copy) +
         "\t" + folder + "\t \t ";
}

bool MatchesFileMask(Text& text, std::string_view mask, std::string_view name) {
  // The views in m and n point into these two strings, so both must stay alive until the match is
  // done. Matching whole characters lets "?" take one Cyrillic letter, not one of its two bytes.
  const std::string upper_mask = text.ToUpper(mask);
  const std::string upper_name = text.ToUpper(name);
  const std::vector<std::string_view> m = Characters(upper_mask);
  const std::vector<std::string_view> n = Characters(upper_name);
  return MatchWildcards<std::string_view>(m, n, "*", "?", std::equal_to<>());
}

void CollectLogsWithIndex(CollectContext& ctx, const LogIndexDecl& spec, const std::string& folder,
                          const std::string& mask, const std::string& extra) {
  if (!ctx.settings.Get(spec.setting)) return;
  EventLog& log = ctx.log;
  const std::string product = spec.product;
  if (log.debug_mode()) log.LogLine(spec.search_trace + folder + " | " + mask);
  std::vector<DirEntry> entries;
  if (!ctx.platform.files.ListDirectory(folder, &entries).ok()) return;
  for (const DirEntry& entry : entries) {
    if (entry.is_directory() || !MatchesFileMask(ctx.platform.text, mask, entry.name)) continue;
    const std::string& name = entry.name;
    if (log.debug_mode()) log.LogLine(product + " " + folder + " | " + name);
    const std::string copy_name = "(" + product + ")" + extra + name;
    const Status copied =
        ctx.platform.files.CopyFile(folder + "\\" + name, ctx.WorkspaceFile(copy_name), true);
    if (!copied.ok()) {
      log.LogLine("\r[-] Лог файл " + product + " скопировать НЕ удалось: [" + folder + "\\" +
                  name + "] -> " + copy_name);
      continue;
    }
    log.SetColor(LogColor::kBlue);
    log.LogLine("\r" + name + " (" + product + ")" + extra + "  [" + folder + "]");
    log.LogLine("[" + folder + "\\" + name + "] ---> \"" + copy_name + "\"");
    TextList index;
    const std::string index_path = ctx.WorkspaceFile(spec.index);
    // Loaded and saved once per copy, so the rows already written survive an Error raised for a
    // later file.
    LoadIndex(ctx, index, index_path);
    index.Add(LogIndexRow(ctx, copy_name, folder));
    const Status saved = index.SaveToFile(ctx.platform.files, ctx.platform.codepages, index_path);
    if (!saved.ok()) throw Error(error_kind::kFileCreate, saved);
  }
}

}  // namespace kv
