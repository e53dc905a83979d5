// Fuzzes the INI reader and writer: any bytes parse, every lookup and write
// on the result works, and a written document reads back what was written.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/simulated/ini_document.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  kv::IniDocument doc = kv::IniDocument::Parse(text);
  for (const std::string& section : doc.Sections()) {
    for (const auto& [key, value] : doc.Entries(section)) {
      std::string read;
      doc.Get(section, key, &read);
    }
  }
  doc.Set("Fuzz", "Key", "1");
  const kv::IniDocument again = kv::IniDocument::Parse(doc.Serialize());
  std::string value;
  if (!again.Get("Fuzz", "Key", &value) || value != "1") __builtin_trap();
  return 0;
}
