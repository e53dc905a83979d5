#include "log/rtf_writer.h"

#include <cstdio>

#include "platform/utf.h"

namespace kv {

namespace {

constexpr unsigned kRtfCodePage = 1251;

std::string Utf8Of(char32_t cp) {
  std::string out;
  AppendUtf8(cp, &out);
  return out;
}

void AppendHexByte(std::string& out, unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\'%02x", value & 0xFF);
  out += buffer;
}

// \uN takes a signed 16-bit number; one fallback character must follow
// (\uc1), which readers with Unicode skip.
void AppendUnicodeValue(std::string& out, unsigned unit) {
  out += "\\u";
  out += std::to_string(unit > 0x7FFF ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit));
}

// A character without a 1251 byte: "?" as the fallback, written as \'3f
// because some readers take a literal "?" for the control word's delimiter
// and then skip the character after it.
void AppendUnicodeUnit(std::string& out, unsigned unit) {
  AppendUnicodeValue(out, unit);
  out += "\\'3f";
}

}  // namespace

const std::vector<RtfColor>& LogColorTable() {
  static const std::vector<RtfColor> colors = {
      {0, 0, 0},    // black
      {0, 0, 255},  // blue
      {0, 128, 0},  // green
  };
  return colors;
}

RtfWriter::RtfWriter(CodePages& codepages, std::vector<RtfColor> colors)
    : codepages_(codepages), colors_(std::move(colors)) {}

void RtfWriter::AddParagraph(std::string_view text, size_t color, bool bold) {
  // The colour table starts with the "auto" entry, so colour i is \cf(i+1).
  const size_t index = color < colors_.size() ? color + 1 : 1;
  body_ += "\\cf" + std::to_string(index) + (bold ? "\\b " : "\\b0 ");
  AppendText(text);
  body_ += "\\par\r\n";
}

std::string RtfWriter::Finish() const {
  std::string out =
      "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049"
      "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\r\n"
      "{\\colortbl ;";
  for (const RtfColor& c : colors_) {
    out += "\\red" + std::to_string(c.red) + "\\green" + std::to_string(c.green) + "\\blue" +
           std::to_string(c.blue) + ";";
  }
  out += "}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20\r\n";
  out += body_;
  out += "}\r\n";
  return out;
}

void RtfWriter::AppendText(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) AppendCodePoint(DecodeUtf8(text, &pos));
}

void RtfWriter::AppendCodePoint(char32_t cp) {
  switch (cp) {
    case '\\':
      body_ += "\\\\";
      return;
    case '{':
      body_ += "\\{";
      return;
    case '}':
      body_ += "\\}";
      return;
    case '\t':
      body_ += "\\tab ";
      return;
    case '\r':
    case '\n':
      body_ += "\\line ";
      return;
    default:
      break;
  }
  if (cp < 0x20 || cp == 0x7F) {
    AppendHexByte(body_, static_cast<unsigned>(cp));
    return;
  }
  if (cp < 0x80) {
    body_ += static_cast<char>(cp);
    return;
  }
  const int ansi = AnsiByte(cp);
  if (ansi >= 0) {
    // The Unicode value first, its 1251 byte as the fallback: readers that
    // ignore \ansicpg (and decode \'xx as Western bytes) still get the
    // right character, and readers without Unicode get the byte.
    AppendUnicodeValue(body_, static_cast<unsigned>(cp));
    AppendHexByte(body_, static_cast<unsigned>(ansi));
  } else if (cp < 0x10000) {
    AppendUnicodeUnit(body_, static_cast<unsigned>(cp));
  } else {
    // Outside the Basic Multilingual Plane: a UTF-16 surrogate pair.
    const char32_t v = cp - 0x10000;
    AppendUnicodeUnit(body_, 0xD800 + static_cast<unsigned>(v >> 10));
    AppendUnicodeUnit(body_, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
  }
}

int RtfWriter::AnsiByte(char32_t cp) {
  const auto found = byte_cache_.find(cp);
  if (found != byte_cache_.end()) return found->second;
  // The port turns a character the code page cannot hold into '?', which
  // is never the byte of a non-ASCII character.
  const std::string bytes = codepages_.FromUtf8(Utf8Of(cp), kRtfCodePage);
  const int value =
      bytes.size() == 1 && bytes[0] != '?' ? static_cast<unsigned char>(bytes[0]) : -1;
  byte_cache_.emplace(cp, value);
  return value;
}

}  // namespace kv
