/*
 * Sums a text's width by decoding UTF-8 one code point at a time and adding each one's width from
 * a table filled on first use. Reset marks the whole table unknown again but keeps its length,
 * which TextWidth relies on when indexing.
 */
#include "viewer/char_width_measure.h"

namespace kv {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at text[*pos]; advances *pos past it.
char32_t NextCodePoint(std::string_view text, size_t* pos) {
  const auto lead = static_cast<unsigned char>(text[*pos]);
  ++*pos;
  if (lead < 0x80) return lead;
  int extra;
  char32_t c;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    c = lead & 0x07;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    if (*pos >= text.size()) return kReplacement;
    const auto next = static_cast<unsigned char>(text[*pos]);
    // The offending byte is not consumed, so it is decoded next as a lead: E2 41 gives U+FFFD,
    // then 'A'.
    if ((next & 0xC0) != 0x80) return kReplacement;
    // For D0 96 the lead leaves 0x10, then 0x10 << 6 | 0x16 = 0x416.
    c = (c << 6) | (next & 0x3F);
    ++*pos;
  }
  return c;
}

}  // namespace

CharWidthMeasure::CharWidthMeasure(std::function<int(char32_t)> char_width)
    : char_width_(std::move(char_width)), widths_(0x10000, -1) {}

int CharWidthMeasure::TextWidth(std::string_view text) {
  int width = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    const char32_t c = NextCodePoint(text, &pos);
    if (c >= 0x10000) {
      width += char_width_(c);
      continue;
    }
    int& known = widths_[c];
    if (known < 0) known = char_width_(c);
    width += known;
  }
  return width;
}

void CharWidthMeasure::Reset() { widths_.assign(widths_.size(), -1); }

}  // namespace kv
