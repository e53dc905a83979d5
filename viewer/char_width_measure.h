// Text widths summed from the advance widths of single characters, each
// asked of the font once. Fitting a column measures every cell of it, so a
// 100 000-row table must not cost a call into the font per cell; the grid's
// text is drawn without kerning, so the sum is the width the grid draws.

#ifndef KVINTA_VIEWER_CHAR_WIDTH_MEASURE_H_
#define KVINTA_VIEWER_CHAR_WIDTH_MEASURE_H_

#include <functional>
#include <string_view>
#include <vector>

#include "viewer/table_model.h"

namespace kv {

class CharWidthMeasure : public TextMeasure {
 public:
  // char_width: the advance width in pixels of one character (a Unicode
  // code point) in the font.
  explicit CharWidthMeasure(std::function<int(char32_t)> char_width);

  // UTF-8 text; a byte that starts no valid character counts as U+FFFD.
  int TextWidth(std::string_view text) override;
  // Forgets the widths learnt so far (the font changed).
  void Reset();

 private:
  std::function<int(char32_t)> char_width_;
  // Widths of the code points below 0x10000 (-1: not asked yet); the rare
  // ones above are asked each time.
  std::vector<int> widths_;
};

}  // namespace kv

#endif  // KVINTA_VIEWER_CHAR_WIDTH_MEASURE_H_
