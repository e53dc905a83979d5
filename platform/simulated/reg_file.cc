/*
 * Turns the bytes of a registry file into a list of operations. ParseRegFile builds one Parser per
 * call; its Run decodes the bytes to UTF-8 and checks the header, cuts the text into lines, then
 * reads them in order. A key line adds an operation and becomes the current key, which the value
 * lines after it copy into their own operations. Decoding has to come first because it also
 * settles how string data in hex lists is read later. The first error ends the run and leaves the
 * list empty.
 */
#include "platform/simulated/reg_file.h"

// ICU
#include <unicode/ucnv.h>

// C++
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "platform/ascii.h"
#include "platform/posix/icu_codepages.h"
#include "platform/posix/icu_utf.h"

namespace kv {

namespace {

// Both headers are compared with their exact case, after blanks around the line are trimmed.
constexpr std::string_view kVersion5Header = "Windows Registry Editor Version 5.00";
constexpr std::string_view kVersion4Header = "REGEDIT4";

struct RootName {
  std::string_view name;
  RegRoot root;
};

// Full and short spellings map to the same root. Names are compared whole, so "HKU" doesn't match
// "HKCU" or "HKEY_USERS".
constexpr RootName kRootNames[] = {
    {"HKEY_CLASSES_ROOT", RegRoot::kClassesRoot},
    {"HKEY_CURRENT_USER", RegRoot::kCurrentUser},
    {"HKEY_LOCAL_MACHINE", RegRoot::kLocalMachine},
    {"HKEY_USERS", RegRoot::kUsers},
    {"HKEY_PERFORMANCE_DATA", RegRoot::kPerformanceData},
    {"HKEY_CURRENT_CONFIG", RegRoot::kCurrentConfig},
    {"HKEY_DYN_DATA", RegRoot::kDynData},
    {"HKCR", RegRoot::kClassesRoot},
    {"HKCU", RegRoot::kCurrentUser},
    {"HKLM", RegRoot::kLocalMachine},
    {"HKU", RegRoot::kUsers},
    {"HKCC", RegRoot::kCurrentConfig},
};

// Folds ASCII letters alone and ignores the locale, so the bytes of multi-byte UTF-8 characters
// pass unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

// s without the spaces and tabs it starts with.
std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  return s;
}

// s without the spaces and tabs it ends with.
std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Gives -1 for a character that isn't a hex digit; callers test for a negative result.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses 1 to max_digits hex digits making up all of text.
bool ParseHexNumber(std::string_view text, size_t max_digits, uint32_t* value) {
  // Callers pass a max_digits of 8 or less, so the shifts below can't push digits out of the 32
  // bits. "1f" goes 1, then 1 * 16 + 15 = 31. *value is written on success alone.
  if (text.empty() || text.size() > max_digits) return false;
  uint32_t v = 0;
  for (char c : text) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// UTF-16LE bytes into UTF-8; an odd trailing byte is dropped.
std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // The low byte comes first: 30 04 gives U+0430. Going through uint8_t keeps bytes from 0x80 up
    // from being sign-extended into the other half.
    units.push_back(static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) |
                                          (static_cast<uint8_t>(bytes[i + 1]) << 8)));
  }
  return IcuUtf16ToUtf8(units);
}

// Lets unique_ptr close the converter on every way out, early returns included.
struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The ICU converter of a Windows code page, or null. The name comes from the
// one mapping the code-page port uses too.
ConverterPtr OpenCodePage(unsigned code_page) {
  const std::string name = IcuConverterName(code_page);
  if (name.empty()) return nullptr;
  // ICU calls do nothing when the code passed in already holds a failure, so it has to start at
  // zero.
  UErrorCode error = U_ZERO_ERROR;
  UConverter* converter = ucnv_open(name.c_str(), &error);
  if (U_FAILURE(error)) return nullptr;
  return ConverterPtr(converter);
}

// Bytes of the converter's code page into UTF-8; undefined bytes become
// U+FFFD.
std::string CodePageToUtf8(UConverter* converter, std::string_view bytes) {
  if (bytes.empty()) return {};
  // Room for two UTF-16 units per byte plus a little for a terminator; length, without the
  // terminator, then trims the buffer to what was written.
  std::u16string units(bytes.size() * 2 + 2, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  // One converter serves the whole file text and then each ANSI hex value, so each call starts
  // with no state left from the one before.
  ucnv_reset(converter);
  int32_t length = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
                                 bytes.data(), static_cast<int32_t>(bytes.size()), &error);
  if (U_FAILURE(error)) return {};
  units.resize(static_cast<size_t>(length));
  return IcuUtf16ToUtf8(units);
}

// The file's text as UTF-8 and which header it claims.
struct DecodedFile {
  std::string text;
  bool ansi = false;  // REGEDIT4: strings and hex(1/2/7) data in ANSI
};

// Holds the state of one parse and is meant for a single Run, since lines_ is appended to and not
// cleared. The file name is kept by reference and ops by pointer, so both must outlive the parser.
class Parser {
 public:
  Parser(const std::string& file_name, unsigned ansi_code_page, std::vector<RegFileOp>* ops)
      : file_name_(file_name), ansi_code_page_(ansi_code_page), ops_(ops) {}

  Status Run(std::string_view bytes) {
    DecodedFile file;
    Status status = Decode(bytes, &file);
    if (!status.ok()) return status;
    // ParseHexValue reads this flag to choose between ANSI and UTF-16LE for string data, so it has
    // to be set before any line is parsed.
    ansi_ = file.ansi;
    SplitLines(std::move(file.text));
    return ParseLines();
  }

 private:
  Status Fail(int line, const std::string& what) const {
    return Status::Corruption(file_name_ + ":" + std::to_string(line) + ": " + what);
  }

  // Turns the bytes into UTF-8 text and recognises the header. Text read as
  // UTF-8 has every ill-formed sequence replaced by U+FFFD, so later case
  // mapping never sees broken input.
  Status Decode(std::string_view bytes, DecodedFile* file) {
    // char may be signed, and then a comparison with 0xFF could never hold; the cast makes bytes
    // run from 0 to 255.
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    // The order of the tests matters: byte-order marks first, then the zero-byte pattern of
    // UTF-16LE, then the REGEDIT4 line, and UTF-8 for what is left. The mark is cut off before
    // decoding, as the header comparison would otherwise fail on it.
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE) {
      file->text = Utf16LeBytesToUtf8(bytes.substr(2));
      return CheckHeader(file, /*allow_regedit4=*/false);
    }
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF) {
      file->text = IcuValidUtf8(bytes.substr(3));
      return CheckHeader(file, /*allow_regedit4=*/false);
    }
    // UTF-16LE that lost its byte-order mark still starts with an ASCII
    // letter followed by a zero byte.
    if (bytes.size() >= 2 && at(0) != 0 && at(0) < 0x80 && at(1) == 0) {
      file->text = Utf16LeBytesToUtf8(bytes);
      return CheckHeader(file, /*allow_regedit4=*/false);
    }
    std::string_view first_line = bytes.substr(0, bytes.find('\n'));
    // The header is plain ASCII, so it can be found in the raw bytes before the code page is
    // applied. The other branches refuse REGEDIT4, so such a file in UTF-16 or with a byte-order
    // mark fails the header check.
    if (TrimBlanks(TrimRightCr(first_line)) == kVersion4Header) {
      ConverterPtr converter = OpenCodePage(ansi_code_page_);
      if (!converter) {
        return Status::InvalidArgument(file_name_ + ": unknown ANSI code page " +
                                       std::to_string(ansi_code_page_));
      }
      file->text = CodePageToUtf8(converter.get(), bytes);
      // Kept after the text is decoded because hex(1), hex(2) and hex(7) data hold ANSI bytes that
      // need the same converter.
      ansi_converter_ = std::move(converter);
      return CheckHeader(file, /*allow_regedit4=*/true);
    }
    file->text = IcuValidUtf8(bytes);
    return CheckHeader(file, /*allow_regedit4=*/false);
  }

  static std::string_view TrimRightCr(std::string_view s) {
    // Takes off one carriage return, so CRLF and LF files give the same lines.
    if (!s.empty() && s.back() == '\r') s.remove_suffix(1);
    return s;
  }

  Status CheckHeader(DecodedFile* file, bool allow_regedit4) const {
    std::string_view first_line = std::string_view(file->text).substr(0, file->text.find('\n'));
    first_line = TrimBlanks(TrimRightCr(first_line));
    if (first_line == kVersion5Header) return Status::OK();
    if (allow_regedit4 && first_line == kVersion4Header) {
      // The one place that sets ansi. Decode has stored the converter by then, so ansi_ being true
      // implies a converter that isn't null.
      file->ansi = true;
      return Status::OK();
    }
    return Fail(1, "not a registry file (the first line must be \"" + std::string(kVersion5Header) +
                       "\" or \"" + std::string(kVersion4Header) + "\")");
  }

  void SplitLines(std::string text) {
    // The text moves into the member before it is cut, since lines_ holds views into it. text_
    // must not change afterwards, or the views would dangle.
    text_ = std::move(text);
    std::string_view rest = text_;
    while (true) {
      size_t end = rest.find('\n');
      // Without a further newline, end is npos and substr takes the whole rest. Text that ends in
      // a newline therefore yields one last empty line, which ParseLines skips.
      lines_.push_back(TrimRightCr(rest.substr(0, end)));
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 1);
    }
  }

  Status ParseLines() {
    // Line 0 is the header.
    for (size_t i = 1; i < lines_.size(); ++i) {
      std::string_view line = TrimBlanks(lines_[i]);
      int line_number = static_cast<int>(i) + 1;
      if (line.empty() || line.front() == ';') continue;
      Status status;
      if (line.front() == '[') {
        status = ParseKeyLine(line, line_number);
      } else if (line.front() == '"' || line.front() == '@') {
        status = ParseValueLine(line, &i);
      } else {
        status = Fail(line_number, "unexpected text \"" + Excerpt(line) + "\"");
      }
      if (!status.ok()) {
        // Operations from the lines before the error are dropped too, so a caller can't apply half
        // a file.
        ops_->clear();
        return status;
      }
    }
    return Status::OK();
  }

  static std::string Excerpt(std::string_view text) {
    // Limits how much of the input a message quotes: 40 bytes, then dots.
    constexpr size_t kMax = 40;
    if (text.size() <= kMax) return std::string(text);
    return std::string(text.substr(0, kMax)) + "...";
  }

  Status ParseKeyLine(std::string_view line, int line_number) {
    // Key names may hold ']', so the key ends at the last one on the line.
    size_t close = line.rfind(']');
    if (close == std::string_view::npos || close == 0) {
      return Fail(line_number, "key line without a closing ']'");
    }
    std::string_view rest = TrimBlanks(line.substr(close + 1));
    // After the closing bracket a comment may follow, but nothing else.
    if (!rest.empty() && rest.front() != ';') {
      return Fail(line_number, "text after the key line");
    }
    std::string_view inner = line.substr(1, close - 1);
    bool deletion = !inner.empty() && inner.front() == '-';
    if (deletion) inner.remove_prefix(1);
    // Splits root from path at the first backslash: "HKLM\Software\A" gives "HKLM" and
    // "Software\A". With no backslash the path is empty and the operation is on the root itself.
    size_t slash = inner.find('\\');
    std::string_view root_text = inner.substr(0, slash);
    std::string_view path =
        slash == std::string_view::npos ? std::string_view() : inner.substr(slash + 1);
    RegRoot root;
    if (!ParseRegRootName(root_text, &root)) {
      return Fail(line_number, "unknown root key \"" + Excerpt(root_text) + "\"");
    }
    // One trailing backslash is forgiven, so "HKLM\A\" names the same key as "HKLM\A". "HKLM\"
    // still fails: its path is empty though a backslash was written, and CheckKeyPath rejects the
    // empty name.
    if (!path.empty() && path.back() == '\\') path.remove_suffix(1);
    if (slash != std::string_view::npos) {
      Status status = CheckKeyPath(path, line_number);
      if (!status.ok()) return status;
    }
    RegFileOp op;
    op.kind = deletion ? RegFileOp::Kind::kDeleteKey : RegFileOp::Kind::kCreateKey;
    op.root = root;
    op.path = std::string(path);
    op.line = line_number;
    // Values that follow a key deletion have no key to go to; regedit skips
    // them, and so do we.
    have_key_ = !deletion;
    key_deleted_ = deletion;
    current_root_ = root;
    // Copied before op is moved into the list, which would leave op.path unspecified.
    current_path_ = op.path;
    ops_->push_back(std::move(op));
    return Status::OK();
  }

  // Windows keeps key names to 255 characters and paths to 512 levels; the
  // limits also keep the depth of every walk over the tree bounded.
  Status CheckKeyPath(std::string_view path, int line_number) const {
    constexpr size_t kMaxNameLength = 255;
    constexpr size_t kMaxDepth = 512;
    size_t depth = 0;
    while (true) {
      size_t slash = path.find('\\');
      std::string_view name = path.substr(0, slash);
      // Catches doubled backslashes and a leading one, so a path that passes has a name at each
      // level.
      if (name.empty()) return Fail(line_number, "empty key name");
      size_t length = 0;
      // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and are left
      // out. D0 AF 61 is three bytes but counts as 2.
      for (char c : name) length += (static_cast<uint8_t>(c) & 0xC0) != 0x80;
      if (length > kMaxNameLength) {
        return Fail(line_number, "key name longer than 255 characters");
      }
      // The depth is raised before the test, so 512 levels pass and the 513th fails.
      if (++depth > kMaxDepth) return Fail(line_number, "key path deeper than 512 levels");
      if (slash == std::string_view::npos) return Status::OK();
      path.remove_prefix(slash + 1);
    }
  }

  // A quoted string starting at text[*pos] == '"'; \\ and \" are escapes,
  // any other backslash stands for itself. On success *pos is past the
  // closing quote.
  bool ParseQuoted(std::string_view text, size_t* pos, std::string* out) const {
    size_t i = *pos + 1;
    out->clear();
    while (i < text.size()) {
      char c = text[i];
      if (c == '"') {
        *pos = i + 1;
        return true;
      }
      // In "C:\\Temp\new" the pair becomes one backslash, while the one before n stays as written.
      // A backslash right before the last quote escapes it, so "C:\" counts as unclosed.
      if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
        out->push_back(text[i + 1]);
        i += 2;
        continue;
      }
      out->push_back(c);
      ++i;
    }
    // The line ended before a closing quote. *pos is unchanged, but out may hold part of the text.
    return false;
  }

  static bool OnlyCommentLeft(std::string_view rest) {
    rest = TrimLeft(rest);
    return rest.empty() || rest.front() == ';';
  }

  // Reads one value line and adds its operation under the current key. index points at the line's
  // place in lines_; hex data moves it to the last line it used, so ParseLines goes on after the
  // data.
  Status ParseValueLine(std::string_view line, size_t* index) {
    int line_number = static_cast<int>(*index) + 1;
    RegFileOp op;
    op.line = line_number;
    size_t pos = 0;
    // "@" stands for the key's default value, whose name stays empty.
    if (line.front() == '@') {
      pos = 1;
    } else if (!ParseQuoted(line, &pos, &op.value.name)) {
      return Fail(line_number, "value name without a closing quote");
    }
    std::string_view rest = TrimLeft(line.substr(pos));
    if (rest.empty() || rest.front() != '=') {
      return Fail(line_number, "'=' expected after the value name");
    }
    rest = TrimLeft(rest.substr(1));

    // The dash counts as a deletion when nothing but a comment follows it; "-1" falls through to
    // the unknown-data error.
    if (!rest.empty() && rest.front() == '-' && OnlyCommentLeft(rest.substr(1))) {
      op.kind = RegFileOp::Kind::kDeleteValue;
    } else if (!rest.empty() && rest.front() == '"') {
      size_t end = 0;
      std::string text;
      if (!ParseQuoted(rest, &end, &text)) {
        return Fail(line_number, "string without a closing quote");
      }
      if (!OnlyCommentLeft(rest.substr(end))) {
        return Fail(line_number, "text after the string value");
      }
      op.kind = RegFileOp::Kind::kSetValue;
      op.value.type = reg_type::kSz;
      op.value.data = std::move(text);
      // A quoted string carries no terminator in the file, so one is added here. Strings given as
      // hex get none: their bytes are expected to include it.
      op.value.data.push_back('\0');
    } else if (StartsWithNoCase(rest, "dword:")) {
      // Skips the 6 characters of "dword:". The scan stops at the first character that isn't a hex
      // digit, so "dword:1f ; note" reads 0x1F. No digits at all, more than 8, or other text after
      // them is an error.
      std::string_view digits = rest.substr(6);
      size_t end = 0;
      while (end < digits.size() && HexDigit(digits[end]) >= 0) ++end;
      uint32_t number = 0;
      if (!ParseHexNumber(digits.substr(0, end), 8, &number) ||
          !OnlyCommentLeft(digits.substr(end))) {
        return Fail(line_number, "bad dword \"" + Excerpt(rest) + "\"");
      }
      op.kind = RegFileOp::Kind::kSetValue;
      op.value.type = reg_type::kDword;
      // Stores the number low byte first, whatever the host's byte order: 0x12345678 becomes 78 56
      // 34 12.
      for (int shift = 0; shift < 32; shift += 8) {
        op.value.data.push_back(static_cast<char>((number >> shift) & 0xFF));
      }
    } else if (StartsWithNoCase(rest, "hex")) {
      Status status = ParseHexValue(rest.substr(3), index, &op.value);
      if (!status.ok()) return status;
      op.kind = RegFileOp::Kind::kSetValue;
    } else {
      return Fail(line_number, "unknown value data \"" + Excerpt(rest) + "\"");
    }

    // Tested after the data is parsed, so that continuation lines are used up and malformed data
    // is still reported under a deleted key. It has to precede the next test, since have_key_ is
    // false in this case too.
    if (key_deleted_) return Status::OK();
    if (!have_key_) return Fail(line_number, "value outside a key");
    op.root = current_root_;
    op.path = current_path_;
    ops_->push_back(std::move(op));
    return Status::OK();
  }

  // rest follows "hex": an optional "(N)" type, ':' and the byte list, which
  // may continue on the following lines while a line ends with '\'.
  Status ParseHexValue(std::string_view rest, size_t* index, RegValue* value) {
    int line_number = static_cast<int>(*index) + 1;
    // Plain "hex:" means binary data; a number in brackets replaces the type, so "hex(7):" gives
    // 7. The number is itself read as hex, up to 8 digits, and "hex():" fails for want of one.
    uint32_t type = reg_type::kBinary;
    if (!rest.empty() && rest.front() == '(') {
      size_t close = rest.find(')');
      if (close == std::string_view::npos || !ParseHexNumber(rest.substr(1, close - 1), 8, &type)) {
        return Fail(line_number, "bad value type in \"hex" + Excerpt(rest) + "\"");
      }
      rest.remove_prefix(close + 1);
    }
    if (rest.empty() || rest.front() != ':') {
      return Fail(line_number, "':' expected after \"hex\"");
    }
    rest.remove_prefix(1);

    std::string bytes;
    // Each pass adds one line's bytes. "01,02,\" followed by "  03" gives the three bytes 01 02
    // 03; the empty field after the last comma adds none.
    while (true) {
      std::string_view piece = TrimRight(rest);
      bool continues = !piece.empty() && piece.back() == '\\';
      if (continues) piece.remove_suffix(1);
      Status status = ParseByteList(piece, line_number, &bytes);
      if (!status.ok()) return status;
      // A backslash on the file's last line has nothing to continue with, so the list ends there
      // without an error.
      if (!continues || *index + 1 >= lines_.size()) break;
      ++*index;
      // Follows the continuation, so that a bad byte is reported on the line that holds it.
      line_number = static_cast<int>(*index) + 1;
      rest = TrimLeft(lines_[*index]);
    }

    value->type = type;
    // Converted once all lines are gathered, so a character whose bytes are split by a line break
    // comes out whole. Data of other types keeps its bytes as they are.
    if (type == reg_type::kSz || type == reg_type::kExpandSz || type == reg_type::kMultiSz) {
      value->data =
          ansi_ ? CodePageToUtf8(ansi_converter_.get(), bytes) : Utf16LeBytesToUtf8(bytes);
    } else {
      value->data = std::move(bytes);
    }
    return Status::OK();
  }

  // Comma-separated bytes of one or two hex digits. An empty field (the
  // "22,,61" of a hand-edited file, or the comma before a line break) holds
  // no byte and is skipped: it keeps every byte the file does write and
  // invents none.
  Status ParseByteList(std::string_view list, int line_number, std::string* bytes) const {
    while (true) {
      size_t comma = list.find(',');
      std::string_view field = TrimBlanks(list.substr(0, comma));
      if (!field.empty()) {
        uint32_t byte = 0;
        if (!ParseHexNumber(field, 2, &byte)) {
          return Fail(line_number, "bad byte \"" + Excerpt(field) + "\" in a hex list");
        }
        bytes->push_back(static_cast<char>(byte));
      }
      // The last field has been handled by now; a list without any comma ends here on its first
      // pass.
      if (comma == std::string_view::npos) return Status::OK();
      list.remove_prefix(comma + 1);
    }
  }

  const std::string& file_name_;
  unsigned ansi_code_page_;
  std::vector<RegFileOp>* ops_;
  bool ansi_ = false;
  ConverterPtr ansi_converter_;
  std::string text_;
  // Views into text_, without line ends; index 0 is the header.
  std::vector<std::string_view> lines_;
  // Both flags are false until the first key line; after it exactly one is true. This tells a
  // value before any key, which is an error, from one under a deleted key, which is skipped.
  bool have_key_ = false;
  bool key_deleted_ = false;
  RegRoot current_root_ = RegRoot::kLocalMachine;
  std::string current_path_;
};

}  // namespace

bool ParseRegRootName(std::string_view text, RegRoot* root) {
  for (const RootName& entry : kRootNames) {
    if (EqualAsciiNoCase(text, entry.name)) {
      *root = entry.root;
      return true;
    }
  }
  return false;
}

Status ParseRegFile(std::string_view bytes, const std::string& file_name, unsigned ansi_code_page,
                    std::vector<RegFileOp>* ops) {
  // Drops whatever the caller's list held, so a successful parse returns this file's operations
  // alone.
  ops->clear();
  Parser parser(file_name, ansi_code_page, ops);
  Status status = parser.Run(bytes);
  if (!status.ok()) ops->clear();
  return status;
}

}  // namespace kv
