// The text pane of a document slot: a rich-text document of paragraphs, each
// a list of styled runs, with word wrap, a selection and its own search text.
// The window renders it; the comparison reads and deletes its lines.
//
// A line is a paragraph (the pane's line with word wrap off). Positions
// (selection, search) count characters (Unicode code points) of Text(), in
// which paragraphs are separated by one "\n".

#ifndef KVINTA_VIEWER_TEXT_PANE_H_
#define KVINTA_VIEWER_TEXT_PANE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace kv {

struct Rgb {
  uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// How a run is drawn. An empty colour means the pane's default.
struct TextStyle {
  std::optional<Rgb> color;
  std::optional<Rgb> highlight;  // background
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

struct TextRun {
  std::string text;  // UTF-8, no line breaks
  TextStyle style;
  friend bool operator==(const TextRun&, const TextRun&) = default;
};

struct Paragraph {
  std::vector<TextRun> runs;
  // The runs' texts joined: the paragraph as plain text.
  std::string Text() const;
  // A paragraph of one unstyled run (none when text is empty).
  static Paragraph Plain(std::string text);
  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

// Splits UTF-8 text into unstyled paragraphs at CR LF, LF or a lone CR; a
// final line break does not start another paragraph.
std::vector<Paragraph> PlainParagraphs(std::string_view text);

// Builds the paragraphs PlainParagraphs gives from text that arrives in
// pieces (a CR LF may be split between two), counting what they hold.
class PlainParagraphBuilder {
 public:
  // What one paragraph costs beyond its text.
  static constexpr uint64_t kParagraphCost = sizeof(Paragraph) + sizeof(TextRun) + 32;

  // Holds at most limit bytes (held()); text beyond them is dropped.
  explicit PlainParagraphBuilder(uint64_t limit = UINT64_MAX) : limit_(limit) {}

  // Adds text; returns how many of its bytes were kept: all unless the
  // limit was reached, after which nothing more is taken. A character is
  // never cut in two; each line's cost is counted before its text.
  size_t Add(std::string_view text);
  // The paragraphs of everything added; the builder is empty afterwards.
  std::vector<Paragraph> Finish();
  // The bytes of the paragraphs so far: text plus kParagraphCost each.
  uint64_t held() const { return held_ + line_.size(); }

 private:
  void Emit();
  void Append(std::string_view part);

  std::vector<Paragraph> paragraphs_;
  std::string line_;
  bool after_cr_ = false;
  bool full_ = false;
  uint64_t held_ = 0;  // the finished paragraphs
  uint64_t limit_;
};

class TextPane {
 public:
  // Empties the pane (selection to 0).
  void Clear();
  // Replaces the content with plain text (PlainParagraphs); selection to 0.
  void SetPlainText(std::string_view text);
  // Replaces the content with styled paragraphs; selection to 0.
  void SetParagraphs(std::vector<Paragraph> paragraphs);

  const std::vector<Paragraph>& paragraphs() const { return paragraphs_; }
  size_t LineCount() const { return paragraphs_.size(); }
  // The plain text of line index. REQUIRES: index < LineCount().
  std::string LineText(size_t index) const { return paragraphs_[index].Text(); }
  // Every line's plain text, in order.
  std::vector<std::string> Lines() const;
  // Removes line index; the following lines move up. Out of range: nothing.
  // The selection is reset to 0.
  void DeleteLine(size_t index);
  // The lines joined by "\n".
  std::string Text() const;

  bool word_wrap() const { return word_wrap_; }
  void SetWordWrap(bool on);

  size_t selection_start() const { return selection_start_; }
  size_t selection_length() const { return selection_length_; }
  // Selects length characters from start, both clamped to the text.
  void Select(size_t start, size_t length);
  void SelectAll();
  // The selected characters of Text().
  std::string SelectedText() const;

  // The pane's own search text ("Поиск" / "Продолжить поиск").
  const std::string& search_text() const { return search_text_; }
  void SetSearchText(std::string text) { search_text_ = std::move(text); }

  // The position (in characters) of the first occurrence of needle in Text()
  // at or after from, letters compared without regard to case through text;
  // nullopt when there is none or needle is empty.
  std::optional<size_t> Find(std::string_view needle, size_t from, kv::Text& text) const;

  // Called after every change of content, selection or word wrap.
  void SetChangeObserver(std::function<void()> observer) { observer_ = std::move(observer); }

 private:
  void Changed();
  size_t CharCount() const;

  std::vector<Paragraph> paragraphs_;
  bool word_wrap_ = true;
  size_t selection_start_ = 0;
  size_t selection_length_ = 0;
  std::string search_text_;
  std::function<void()> observer_;
};

}  // namespace kv

#endif  // KVINTA_VIEWER_TEXT_PANE_H_
