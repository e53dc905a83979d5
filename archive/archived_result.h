// What the archive keeps of one result: the facts of the run, the products
// found, the HotFix list, the text of every catalogue node, every inventory
// row, and the .kv itself.

#ifndef KVINTA_ARCHIVE_ARCHIVED_RESULT_H_
#define KVINTA_ARCHIVE_ARCHIVED_RESULT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct ResultFacts {
  std::string computer;
  std::string user;
  std::string domain;
  std::string run_time;  // "YYYY-MM-DD HH:MM:SS", sorts as text
  std::string variant;
  std::string ended;  // "finished" or "stopped"
  std::string windows_name;
  std::string windows_version;
  int bitness = 0;  // 32 or 64; 0 unknown
  std::string memory;
};

struct ProductFound {
  std::string name;          // as the catalogue names it ("ВЕЛМАР-3D")
  std::string registry_key;  // its key under the vendor's branch ("VELMAR-3D")
  std::string version;       // the registry's version
  std::string file_version;  // the main program file's version
  std::string folder;        // install folder
};

struct HotFixRow {
  std::string file;
  std::string folder;
  std::string label;
};

struct NodeText {
  std::string node;  // path of captions joined by " | "
  std::string body;  // lines as the viewer shows them, joined by '\n'
};

struct InventoryEntry {
  int node_index = 0;  // the catalogue node whose table lists it
  std::string name;
  int64_t size = 0;
  std::string date;
  std::string version;
  std::string md5;
  std::string folder;
};

struct ArchivedResult {
  std::string digest;       // MD5 of the .kv's bytes: one result is stored once
  std::string source_path;  // where it was added from (host path)
  int64_t kv_size = 0;
  std::string kv;  // the .kv's bytes; empty when only its path is kept
  ResultFacts facts;
  std::vector<ProductFound> products;
  std::vector<HotFixRow> hotfixes;
  std::vector<NodeText> nodes;
  std::vector<InventoryEntry> inventory;
};

}  // namespace kv

#endif  // KVINTA_ARCHIVE_ARCHIVED_RESULT_H_
