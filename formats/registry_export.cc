#include "formats/registry_export.h"

#include <cstdint>
#include <memory>

#include "formats/registry_read.h"
#include "platform/error.h"

namespace kv {

const char kRegistryExportHeader[] = "Windows Registry Editor Version 5.00";
const char kRegistryExport64Marker[] = "!--- 64-разрядный раздел реестра ---!";

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// A binary value breaks its line after the byte of every index that is a
// positive multiple of this, so the first line holds one byte more.
constexpr size_t kBytesPerHexLine = 25;
constexpr char kListingIndent[] = "    ";

std::string DoubleBackslashes(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    out += c;
    if (c == '\\') out += '\\';
  }
  return out;
}

std::string HexByte(unsigned char b) {
  return std::string{kHexDigits[b >> 4], kHexDigits[b & 0x0F]};
}

// The text of a string value: up to its first NUL.
std::string_view StringText(const std::string& data) {
  std::string_view text(data);
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// The 32-bit value of a dword, little-endian; short data reads as if padded
// with zeros, longer data is cut to four bytes.
uint32_t DwordOf(const std::string& data) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4 && i < data.size(); ++i) {
    v |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
  }
  return v;
}

std::string DwordText(uint32_t v) {
  std::string out = "dword:";
  for (int shift = 28; shift >= 0; shift -= 4) out += kHexDigits[(v >> shift) & 0x0F];
  return out;
}

bool BreaksAfter(size_t index, size_t size) {
  return index + 1 < size && index > 0 && index % kBytesPerHexLine == 0;
}

// Where the export's lines go: collected for the file, or added to a list.
class ExportSink {
 public:
  explicit ExportSink(TextList* listing) : listing_(listing) {}

  bool file_mode() const { return listing_ == nullptr; }
  std::vector<std::string>& file_lines() { return file_lines_; }

  void AddFileLine(std::string line) { file_lines_.push_back(std::move(line)); }

  void AddValue(const RegValue& value) {
    if (file_mode()) {
      for (std::string& line : FormatRegValueLines(value)) file_lines_.push_back(std::move(line));
    } else {
      for (std::string& line : FormatRegValueListing(value)) listing_->Add(std::move(line));
    }
  }

 private:
  TextList* listing_;
  std::vector<std::string> file_lines_;
};

// One key of the walk: its key line, its values, then each subkey reopened
// from the root. Raises kv::Error when a value cannot be read.
void ExportKey(Registry& registry, RegRoot root, RegView view, const std::string& path,
               ExportSink& sink) {
  if (sink.file_mode()) {
    sink.AddFileLine("");
  }
  std::unique_ptr<RegistryKey> key;
  // A key that is missing or denies access still gets its key line; it
  // simply has no values and no subkeys.
  const Status opened = registry.OpenKey(root, path, view, RegAccess::kRead, &key);
  if (sink.file_mode()) {
    sink.AddFileLine("[" + std::string(RegRootName(root)) + "\\" + path + "]");
  }
  if (!opened.ok() || key == nullptr) return;

  const std::vector<std::string> value_names = key->ValueNames();
  const std::vector<std::string> subkey_names = key->SubkeyNames();
  for (const std::string& name : value_names) {
    RegValue value;
    const Status read = key->QueryValue(name, &value);
    if (!read.ok()) throw Error(error_kind::kRegistry, read);
    value.name = name;
    sink.AddValue(value);
  }
  key.reset();

  for (const std::string& subkey : subkey_names) {
    ExportKey(registry, root, view, path + "\\" + subkey, sink);
  }
}

void Export(Platform& platform, RegRoot root, RegView view, std::string key_path,
            const std::string& target_file, TextList* listing) {
  if (!key_path.empty() && key_path.back() == '\\') key_path.pop_back();

  ExportSink sink(listing);
  if (sink.file_mode()) {
    // The file is created before the walk so that a file that cannot be
    // created makes the export do nothing.
    if (!platform.files.WriteFileBytes(target_file, "").ok()) return;
    if (view == RegView::k64) {
      sink.AddFileLine(kRegistryExport64Marker);
      sink.AddFileLine(" ");
    }
    sink.AddFileLine(kRegistryExportHeader);
  }

  auto save = [&]() -> Status {
    if (!sink.file_mode()) return Status::OK();
    std::string text;
    for (const std::string& line : sink.file_lines()) {
      text += line;
      text += "\r\n";
    }
    return platform.files.WriteFileBytes(
        target_file, platform.codepages.FromUtf8(text, platform.codepages.AnsiCodePage()));
  };

  try {
    ExportKey(platform.registry, root, view, key_path, sink);
  } catch (...) {
    // The file keeps what was written before the failing value; the
    // registry error is what the caller hears about.
    (void)save();
    throw;
  }
  const Status saved = save();
  if (!saved.ok()) throw Error(error_kind::kInOut, saved);
}

}  // namespace

RegValueClass ClassifyRegType(uint32_t type) {
  switch (type) {
    case reg_type::kSz:
    case reg_type::kExpandSz:
      return RegValueClass::kString;
    case reg_type::kDword:
      return RegValueClass::kDword;
    case reg_type::kBinary:
      return RegValueClass::kBinary;
    default:
      return RegValueClass::kOther;
  }
}

std::string RegValueNamePart(std::string_view name) {
  if (name.empty()) return "@";
  return "\"" + DoubleBackslashes(name) + "\"";
}

std::vector<std::string> FormatRegValueLines(const RegValue& value) {
  const std::string head = RegValueNamePart(value.name) + "=";
  switch (ClassifyRegType(value.type)) {
    case RegValueClass::kString:
      return {head + "\"" + DoubleBackslashes(StringText(value.data)) + "\""};
    case RegValueClass::kDword:
      return {head + DwordText(DwordOf(value.data))};
    case RegValueClass::kBinary: {
      std::vector<std::string> lines;
      std::string line = head + "hex:";
      const size_t size = value.data.size();
      for (size_t i = 0; i < size; ++i) {
        line += HexByte(static_cast<unsigned char>(value.data[i]));
        if (i + 1 < size) line += ',';
        if (BreaksAfter(i, size)) {
          line += '\\';
          lines.push_back(std::move(line));
          line.clear();
        }
      }
      lines.push_back(std::move(line));
      return lines;
    }
    case RegValueClass::kOther:
      break;
  }
  return {head + "\"\""};
}

std::vector<std::string> FormatRegValueListing(const RegValue& value) {
  if (ClassifyRegType(value.type) != RegValueClass::kBinary) {
    std::vector<std::string> lines = FormatRegValueLines(value);
    for (std::string& line : lines) line.insert(0, kListingIndent);
    return lines;
  }
  std::vector<std::string> lines{kListingIndent + RegValueNamePart(value.name) + "=hex:"};
  const size_t size = value.data.size();
  for (size_t i = 0; i < size; ++i) {
    lines.push_back(HexByte(static_cast<unsigned char>(value.data[i])));
    if (i + 1 < size) lines.emplace_back(",");
    if (BreaksAfter(i, size)) lines.emplace_back("\\");
  }
  return lines;
}

void ExportRegistryBranch(Platform& platform, RegRoot root, const std::string& key_path,
                          const std::string& target_file, TextList* listing) {
  Export(platform, root, RegView::kDefault, key_path, target_file, listing);
}

void ExportRegistryBranch64(Platform& platform, RegRoot root, const std::string& key_path,
                            const std::string& target_file, TextList* listing) {
  if (!IsWow64(platform)) return;
  Export(platform, root, RegView::k64, key_path, target_file, listing);
}

}  // namespace kv
