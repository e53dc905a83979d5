/*
 * Turns a file's stored bytes into UTF-8 text, and turns replacement text back into the file's own
 * encoding. DetectEncoding names the encoding; Decode picks a decoder by it and remembers it, so
 * Encode answers for the last Decode. The decoders fill text_ and, when offsets are wanted,
 * source_ in step: one offset for each byte of text_, then the stored size as a last entry.
 * Single-byte and RTF input are decoded through the tables of SingleByteTables, which a view holds
 * by reference and must not outlive.
 */
#include "privacy/text_view.h"

#include <numeric>

#include "platform/utf.h"

namespace kv::privacy {
namespace {

bool IsValidUtf8(std::string_view bytes, bool* non_ascii) {
  *non_ascii = false;
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    *non_ascii = true;
    const size_t at = i;
    // A U+FFFD that really stands in the text takes three bytes (EF BF BD), so the replacement
    // character counts as malformed input only when the decoder moved by a single byte.
    if (DecodeUtf8(bytes, &i) == kReplacementCharacter && i == at + 1) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only text is folded, and only A to Z, so prefix has to be given in lower case: "(CMD) dir"
// matches "(cmd)", while a prefix "(CMD)" would match nothing.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

Encoding DetectEncoding(std::string_view name, std::string_view bytes) {
  // The order of the tests matters. UTF-16 comes before the NUL test because its ASCII letters
  // carry a zero high byte and would make the file look binary.
  if (bytes.starts_with("\xFF\xFE")) return Encoding::kUtf16Le;
  if (bytes.starts_with("{\\rtf")) return Encoding::kRtf;
  if (bytes.find('\0') != std::string_view::npos) return Encoding::kBinary;
  if (bytes.starts_with("\xEF\xBB\xBF")) return Encoding::kUtf8;
  // The name decides before the content does: OEM bytes can happen to form valid UTF-8, and
  // console output must not be taken for it.
  if (StartsWithNoCase(name, "(cmd)")) return Encoding::kOem;
  bool non_ascii = false;
  // Pure ASCII falls through to kAnsi. It reads the same either way, but Encode will then write
  // non-ASCII replacements in the ANSI page.
  if (IsValidUtf8(bytes, &non_ascii) && non_ascii) return Encoding::kUtf8;
  return Encoding::kAnsi;
}

// Converts every upper byte once per page, so decoding a file needs only table lookups. The
// reference to codepages is kept for Encode, so it has to outlive the tables.
SingleByteTables::SingleByteTables(CodePages& codepages, unsigned ansi, unsigned oem)
    : codepages_(codepages), ansi_page_(ansi), oem_page_(oem) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    ansi_[b] = b < 0x80 ? byte : codepages.ToUtf8(byte, ansi);
    oem_[b] = b < 0x80 ? byte : codepages.ToUtf8(byte, oem);
  }
}

TextView::TextView(const SingleByteTables& tables, bool with_source)
    : tables_(tables), with_source_(with_source) {}

TextView::TextView(std::string_view bytes, Encoding encoding, const SingleByteTables& tables,
                   bool with_source)
    : TextView(tables, with_source) {
  Decode(bytes, encoding);
}

void TextView::Decode(std::string_view bytes, Encoding encoding) {
  encoding_ = encoding;
  text_.clear();
  source_.clear();
  text_.reserve(bytes.size());
  // The extra place is for the end entry pushed at the bottom.
  if (with_source_) source_.reserve(bytes.size() + 1);
  switch (encoding) {
    case Encoding::kAnsi:
    case Encoding::kBinary:
      DecodeSingleByte(bytes, tables_.decode(false));
      break;
    case Encoding::kOem:
      DecodeSingleByte(bytes, tables_.decode(true));
      break;
    case Encoding::kUtf8:
      text_.assign(bytes);
      // The mask 0xC0 picks out continuation bytes (10xxxxxx). A two-byte character stored at 5
      // and 6 gives the entries 5, 5. The test i > 0 keeps back() off an empty vector when the
      // input begins with a continuation byte.
      for (size_t i = 0; with_source_ && i < bytes.size(); ++i) {
        // Every byte of a character points at the character's start.
        source_.push_back(static_cast<uint32_t>(
            (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80 && i > 0 ? source_.back() : i));
      }
      break;
    case Encoding::kUtf16Le: {
      // The mark is left out of the view, but offsets still count from the start of the file, so
      // the first character after it has source 2.
      size_t i = bytes.starts_with("\xFF\xFE") ? 2 : 0;
      while (i + 1 < bytes.size()) {
        const size_t at = i;
        char32_t cp =
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        i += 2;
        // A high surrogate is joined with the unit after it only if that is a low one; otherwise
        // the next unit is read on its own. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < bytes.size()) {
          const char32_t low = static_cast<unsigned char>(bytes[i]) |
                               (static_cast<unsigned char>(bytes[i + 1]) << 8);
          if (low >= 0xDC00 && low < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
          }
        }
        // Straight into the view (a lone surrogate becomes U+FFFD).
        const size_t from = text_.size();
        AppendUtf8(cp, &text_);
        if (with_source_)
          source_.insert(source_.end(), text_.size() - from, static_cast<uint32_t>(at));
      }
      break;
    }
    case Encoding::kRtf:
      DecodeRtf(bytes);
      break;
  }
  // Lets SourceEnd take the end of the view, where no character starts. For any other position the
  // end of a match is the start of the next character, so a whole escape is covered.
  if (with_source_) source_.push_back(static_cast<uint32_t>(bytes.size()));
}

void TextView::Push(std::string_view utf8, size_t source) {
  text_.append(utf8);
  if (with_source_) source_.insert(source_.end(), utf8.size(), static_cast<uint32_t>(source));
}

void TextView::DecodeSingleByte(std::string_view bytes, const std::array<std::string, 256>& table) {
  // Runs of ASCII, most of a result's text, are copied whole; each byte
  // above 0x7F becomes its UTF-8 form from the table.
  for (size_t i = 0; i < bytes.size();) {
    size_t run = i;
    while (run < bytes.size() && static_cast<unsigned char>(bytes[run]) < 0x80) ++run;
    if (run > i) {
      text_.append(bytes.data() + i, run - i);
      if (with_source_) {
        const size_t at = source_.size();
        source_.resize(at + (run - i));
        // ASCII is one byte on both sides, so a run of three bytes at 10 gets the offsets 10, 11,
        // 12.
        std::iota(source_.begin() + static_cast<std::ptrdiff_t>(at), source_.end(),
                  static_cast<uint32_t>(i));
      }
      i = run;
      continue;
    }
    Push(table[static_cast<unsigned char>(bytes[i])], i);
    ++i;
  }
}

// RTF: \'xx is a byte of the ANSI code page, \uN a UTF-16 unit followed by
// one fallback character, \\ \{ \} the characters themselves; line ends in
// the source mean nothing and are left out of the view, so a name broken
// over two lines is still one word. Everything else stays as it is written.
void TextView::DecodeRtf(std::string_view bytes) {
  const auto& table = tables_.decode(false);
  size_t i = 0;
  char16_t high = 0;
  size_t high_at = 0;
  while (i < bytes.size()) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '\\' || i + 1 >= bytes.size()) {
      Push(std::string_view(&bytes[i], 1), i);
      ++i;
      continue;
    }
    const char next = bytes[i + 1];
    // The length is tested first, so neither hex digit is read past the end. An escape without two
    // hex digits falls to the bottom and stays as written.
    if (next == '\'' && i + 3 < bytes.size() && HexValue(bytes[i + 2]) >= 0 &&
        HexValue(bytes[i + 3]) >= 0) {
      const int value = HexValue(bytes[i + 2]) * 16 + HexValue(bytes[i + 3]);
      Push(table[value], i);
      i += 4;
      continue;
    }
    if (next == '\\' || next == '{' || next == '}') {
      Push(std::string_view(&bytes[i + 1], 1), i);
      i += 2;
      continue;
    }
    if (next == 'u' && i + 2 < bytes.size() &&
        ((bytes[i + 2] >= '0' && bytes[i + 2] <= '9') || bytes[i + 2] == '-')) {
      const size_t at = i;
      size_t k = i + 2;
      const bool negative = bytes[k] == '-';
      if (negative) ++k;
      long value = 0;
      while (k < bytes.size() && bytes[k] >= '0' && bytes[k] <= '9' && value < 100000) {
        value = value * 10 + (bytes[k++] - '0');
      }
      if (negative) value = 65536 - value;
      if (k < bytes.size() && bytes[k] == ' ') ++k;
      // The fallback: one character, an escaped byte or the ANSI '?'.
      if (k + 3 < bytes.size() && bytes[k] == '\\' && bytes[k + 1] == '\'') {
        k += 4;
      } else if (k < bytes.size() && bytes[k] != '\\' && bytes[k] != '{' && bytes[k] != '}') {
        ++k;
      }
      const char16_t unit = static_cast<char16_t>(value & 0xFFFF);
      if (unit >= 0xD800 && unit < 0xDC00) {
        high = unit;
        high_at = at;
      } else if (unit >= 0xDC00 && unit < 0xE000 && high != 0) {
        const char16_t pair[2] = {high, unit};
        Push(Utf16ToUtf8(std::u16string_view(pair, 2)), high_at);
        high = 0;
      } else {
        Push(Utf16ToUtf8(std::u16string_view(&unit, 1)), at);
      }
      i = k;
      continue;
    }
    // The backslash of any other control word goes in alone; its letters follow as ordinary
    // characters on the next turns.
    Push(std::string_view(&bytes[i], 1), i);
    ++i;
  }
}

// Uses the encoding of the last Decode, so the result can be put straight between SourceBegin and
// SourceEnd of that file.
std::string TextView::Encode(std::string_view text) const {
  CodePages& codepages = tables_.codepages();
  switch (encoding_) {
    case Encoding::kAnsi:
    case Encoding::kBinary:
      return codepages.FromUtf8(text, tables_.ansi());
    case Encoding::kOem:
      return codepages.FromUtf8(text, tables_.oem());
    case Encoding::kUtf8:
      return std::string(text);
    case Encoding::kUtf16Le:
      return Utf8ToUtf16Bytes(text, false);
    case Encoding::kRtf: {
      // ASCII as it is (RTF's own characters escaped), the rest as \'xx of
      // the ANSI code page where it has them, else \uN?.
      std::string out;
      for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t cp = DecodeUtf8(text, &i);
        if (cp < 0x80) {
          if (cp == '\\' || cp == '{' || cp == '}') out += '\\';
          out += static_cast<char>(cp);
          continue;
        }
        const std::string_view one = text.substr(at, i - at);
        const std::string byte = codepages.FromUtf8(one, tables_.ansi());
        // The character is not ASCII here, so a "?" can only mean that the code page lacks it.
        // With page 1251, П becomes \'cf.
        if (byte.size() == 1 && byte != "?") {
          static const char kHex[] = "0123456789abcdef";
          const unsigned char b = static_cast<unsigned char>(byte[0]);
          out += "\\'";
          out += kHex[b >> 4];
          out += kHex[b & 15];
        } else {
          for (char16_t unit : Utf8ToUtf16(one)) {
            out += "\\u" + std::to_string(static_cast<int16_t>(unit)) + "?";
          }
        }
      }
      return out;
    }
  }
  return std::string(text);
}

}  // namespace kv::privacy
