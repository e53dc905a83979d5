// Logs copied into the workspace and listed in an index: a tab-separated
// table "Имя файла:\tБайт:\tДата:\tПуть:\t \t " with one row per copy (the
// copy's workspace name, its size and date, the folder it came from, a
// blank, a blank). The process-planning product's CSV logs, the
// collaboration product's logs and the solution complex's installation logs
// are listed so.

#ifndef KVINTA_COLLECT_PRODUCTS_LOG_INDEX_H_
#define KVINTA_COLLECT_PRODUCTS_LOG_INDEX_H_

#include <string>
#include <string_view>

#include "engine/collect_context.h"
#include "platform/text.h"
#include "settings/settings.h"

namespace kv {

// The index's header line.
extern const char kLogIndexHeader[];

// The index row of the workspace file copy_name, copied from folder.
std::string LogIndexRow(CollectContext& ctx, const std::string& copy_name,
                        const std::string& folder);

// True when name matches the file-name mask (FindFirstFile's "*" for any
// run of characters, "?" for one), without regard to letter case.
bool MatchesFileMask(Text& text, std::string_view mask, std::string_view name);

// A product whose logs are copied with an index.
struct LogIndexDecl {
  Option setting;            // nothing is done with it off
  const char* product;       // "Ostrand": the copies' tag "(Ostrand)" and the log lines
  const char* search_trace;  // debug mode: this + folder + " | " + mask
  const char* index;         // the index's workspace name, "(Ostrand)_Log.csv"
};

// Copies every file (not folder) of folder that matches mask, in the order
// the folder lists them, byte for byte into the workspace as
// "(" product ")" + extra + its name, never over a file already there, and
// adds a row for each copy to the index (read from the workspace when there,
// so it grows across calls). The source is folder + "\\" + name: folder is
// joined with a doubled backslash whether or not it ends in one. Logs each
// copy or its failure. Raises Error when the index cannot be read or saved.
void CollectLogsWithIndex(CollectContext& ctx, const LogIndexDecl& spec, const std::string& folder,
                          const std::string& mask, const std::string& extra);

}  // namespace kv

#endif  // KVINTA_COLLECT_PRODUCTS_LOG_INDEX_H_
