#include "console_tools/reg_export_text.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/posix/icu_utf.h"

namespace kv {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";
// A hex line is broken once it reaches this column, which gives regedit's
// lines of at most 80 characters: continuation lines carry 25 bytes.
constexpr size_t kWrapColumn = 77;
constexpr std::string_view kContinuation = "\\\r\n  ";

std::string Utf16LeBytes(const std::u16string& units) {
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

// Characters (not bytes) of UTF-8 text, for the wrap column.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (char c : text) {
    if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// Text between double quotes with \ and " escaped.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

// A REG_SZ is written as "text" only when that reads back as the same data:
// one terminating NUL and no NUL or line break inside. Any other REG_SZ goes
// out as hex(1), which keeps it exactly.
bool FitsQuotedString(const std::string& data) {
  if (data.empty() || data.back() != '\0') return false;
  std::string_view text(data.data(), data.size() - 1);
  return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

// "hex:" or "hex(N):" and the bytes, wrapped as regedit wraps them; prefix
// is the text already on the line.
void AppendHex(std::string_view type_text, std::string_view bytes, size_t prefix_column,
               std::string* out) {
  out->append(type_text);
  size_t column = prefix_column + type_text.size();
  for (size_t i = 0; i < bytes.size(); ++i) {
    uint8_t byte = static_cast<uint8_t>(bytes[i]);
    out->push_back(kHexDigits[byte >> 4]);
    out->push_back(kHexDigits[byte & 0x0F]);
    column += 2;
    if (i + 1 == bytes.size()) break;
    out->push_back(',');
    ++column;
    if (column >= kWrapColumn) {
      out->append(kContinuation);
      column = 2;
    }
  }
}

void AppendValue(const RegValue& value, std::string* out) {
  std::string name_part = value.name.empty() ? "@" : Quoted(value.name);
  out->append(name_part);
  out->push_back('=');
  size_t column = CharacterCount(name_part) + 1;
  switch (value.type) {
    case reg_type::kSz:
      if (FitsQuotedString(value.data)) {
        out->append(Quoted(std::string_view(value.data.data(), value.data.size() - 1)));
      } else {
        AppendHex("hex(1):", Utf16LeBytes(IcuUtf8ToUtf16(value.data)), column, out);
      }
      break;
    case reg_type::kExpandSz:
      AppendHex("hex(2):", Utf16LeBytes(IcuUtf8ToUtf16(value.data)), column, out);
      break;
    case reg_type::kMultiSz:
      AppendHex("hex(7):", Utf16LeBytes(IcuUtf8ToUtf16(value.data)), column, out);
      break;
    case reg_type::kBinary:
      AppendHex("hex:", value.data, column, out);
      break;
    case reg_type::kDword:
      if (value.data.size() == 4) {
        out->append("dword:");
        for (int i = 3; i >= 0; --i) {
          uint8_t byte = static_cast<uint8_t>(value.data[static_cast<size_t>(i)]);
          out->push_back(kHexDigits[byte >> 4]);
          out->push_back(kHexDigits[byte & 0x0F]);
        }
        break;
      }
      [[fallthrough]];  // a REG_DWORD of another size keeps its bytes
    default: {
      std::string type_text = "hex(";
      uint32_t type = value.type;
      std::string digits;
      do {
        digits.insert(digits.begin(), kHexDigits[type & 0x0F]);
        type >>= 4;
      } while (type != 0);
      type_text += digits + "):";
      AppendHex(type_text, value.data, column, out);
      break;
    }
  }
  out->append("\r\n");
}

Status ExportKey(Registry& registry, RegRoot root, const std::string& path, RegView view,
                 std::string* out) {
  std::unique_ptr<RegistryKey> key;
  Status status = registry.OpenKey(root, path, view, RegAccess::kRead, &key);
  if (!status.ok()) return status;
  out->append("[");
  out->append(RegRootName(root));
  if (!path.empty()) {
    out->push_back('\\');
    out->append(path);
  }
  out->append("]\r\n");
  for (const std::string& name : key->ValueNames()) {
    RegValue value;
    status = key->QueryValue(name, &value);
    if (!status.ok()) return status;
    AppendValue(value, out);
  }
  out->append("\r\n");
  std::vector<std::string> subkeys = key->SubkeyNames();
  key.reset();
  for (const std::string& subkey : subkeys) {
    status = ExportKey(registry, root, path.empty() ? subkey : path + "\\" + subkey, view, out);
    if (!status.ok()) return status;
  }
  return Status::OK();
}

}  // namespace

Status ExportRegText(Registry& registry, RegRoot root, const std::string& path, RegView view,
                     std::string* utf16le_bytes) {
  utf16le_bytes->clear();
  std::string_view key_path = path;
  while (!key_path.empty() && key_path.front() == '\\') key_path.remove_prefix(1);
  while (!key_path.empty() && key_path.back() == '\\') key_path.remove_suffix(1);

  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  Status status = ExportKey(registry, root, std::string(key_path), view, &text);
  if (!status.ok()) return status;
  *utf16le_bytes = "\xFF\xFE" + Utf16LeBytes(IcuUtf8ToUtf16(text));
  return Status::OK();
}

}  // namespace kv
