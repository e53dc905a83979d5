/*
 * Turns plain text into paragraphs and keeps one pane's paragraphs, selection and word wrap.
 * PlainParagraphBuilder collects the open line in line_, moves it to paragraphs_ at each line
 * break and hands the lot over in Finish; PlainParagraphs is the same builder fed once. TextPane
 * stores no joined text: counting, selecting and searching each rebuild it from the paragraphs
 * through Text(). Its positions are code points, so they are turned into byte offsets before a
 * string is cut. Changes of content, selection and wrap end in Changed, which calls the observer
 * if one is set.
 */
#include "viewer/text_pane.h"

#include <algorithm>

namespace kv {
namespace {

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Counts the bytes that start a character: "я" is the two bytes D1 8F, of which only D1 counts, so
// the result is 1.
size_t CodePointCount(std::string_view text) {
  return static_cast<size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return !IsContinuation(c); }));
}

// Byte offset of character index chars in text (text.size() past the end).
size_t ByteOffset(std::string_view text, size_t chars) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsContinuation(text[i])) continue;
    if (seen == chars) return i;
    ++seen;
  }
  return text.size();
}

// Splits text into its characters (code points, as UTF-8 pieces).
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> chars;
  size_t start = 0;
  // i runs one past the last byte so that the final character is closed too. The pieces are views
  // into text, which must outlive them.
  for (size_t i = 1; i <= text.size(); ++i) {
    if (i == text.size() || !IsContinuation(text[i])) {
      chars.push_back(text.substr(start, i - start));
      start = i;
    }
  }
  return chars;
}

}  // namespace

std::string Paragraph::Text() const {
  std::string text;
  for (const TextRun& run : runs) text += run.text;
  return text;
}

Paragraph Paragraph::Plain(std::string text) {
  Paragraph paragraph;
  if (!text.empty()) paragraph.runs.push_back(TextRun{std::move(text), TextStyle{}});
  return paragraph;
}

std::vector<Paragraph> PlainParagraphs(std::string_view text) {
  PlainParagraphBuilder builder;
  builder.Add(text);
  return builder.Finish();
}

size_t PlainParagraphBuilder::Add(std::string_view text) {
  if (full_) return 0;
  size_t at = 0;
  // A CR ended the previous piece and its line is already emitted, so an LF opening this piece
  // belongs to the same break: "a\r" then "\nb" gives "a" and "b" with no empty line between. An
  // empty piece leaves the flag set for the next one.
  if (after_cr_ && !text.empty()) {
    after_cr_ = false;
    if (text[0] == '\n') at = 1;
  }
  while (at < text.size()) {
    // The line being built will cost its text and kParagraphCost.
    if (held_ + kParagraphCost + line_.size() > limit_) {
      full_ = true;
      return at;
    }
    // Cannot wrap below zero, because the check above has just shown that the three amounts fit
    // under limit_.
    const uint64_t room = limit_ - held_ - kParagraphCost - line_.size();
    const size_t end = text.find_first_of("\r\n", at);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    if (stop - at > room) {
      // Cut where the limit falls, never inside a UTF-8 character.
      size_t cut = at + static_cast<size_t>(room);
      while (cut > at && IsContinuation(text[cut])) --cut;
      // With room for 3 bytes and the text "ab€", the cut first falls on the second byte of "€"
      // and moves back to 2, so "ab" is kept and 2 is returned.
      Append(text.substr(at, cut - at));
      full_ = true;
      return cut;
    }
    Append(text.substr(at, stop - at));
    if (end == std::string_view::npos) break;
    Emit();
    at = end + 1;
    if (text[end] == '\r') {
      if (at == text.size()) {
        after_cr_ = true;
      } else if (text[at] == '\n') {
        ++at;
      }
    }
  }
  return text.size();
}

void PlainParagraphBuilder::Append(std::string_view part) {
  // Under a limit a growing line takes no more room than the limit leaves:
  // doubling past it would hold twice the limit while the line is copied.
  if (limit_ != UINT64_MAX && line_.size() + part.size() > line_.capacity()) {
    const uint64_t grown = std::max<uint64_t>(line_.size() + part.size(), 2 * line_.capacity());
    line_.reserve(static_cast<size_t>(std::min<uint64_t>(grown, limit_ - held_)));
  }
  line_.append(part);
}

void PlainParagraphBuilder::Emit() {
  held_ += line_.size() + kParagraphCost;
  paragraphs_.push_back(Paragraph::Plain(std::move(line_)));
  // A moved-from string is valid but not guaranteed empty, and the next line must start empty.
  line_ = std::string();
}

std::vector<Paragraph> PlainParagraphBuilder::Finish() {
  // Only text still open makes a last paragraph: "a\n" gives one, "a\n\n" gives two, the second of
  // them empty.
  if (!line_.empty()) Emit();
  after_cr_ = false;
  full_ = false;
  held_ = 0;
  std::vector<Paragraph> paragraphs;
  paragraphs.swap(paragraphs_);
  return paragraphs;
}

void TextPane::Clear() { SetParagraphs({}); }

void TextPane::SetPlainText(std::string_view text) { SetParagraphs(PlainParagraphs(text)); }

void TextPane::SetParagraphs(std::vector<Paragraph> paragraphs) {
  paragraphs_ = std::move(paragraphs);
  selection_start_ = selection_length_ = 0;
  Changed();
}

std::vector<std::string> TextPane::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(paragraphs_.size());
  for (const Paragraph& paragraph : paragraphs_) lines.push_back(paragraph.Text());
  return lines;
}

void TextPane::DeleteLine(size_t index) {
  if (index >= paragraphs_.size()) return;
  paragraphs_.erase(paragraphs_.begin() + static_cast<std::ptrdiff_t>(index));
  // Positions count from the start of the whole text, so the old ones could fall on other
  // characters once a line is gone.
  selection_start_ = selection_length_ = 0;
  Changed();
}

std::string TextPane::Text() const {
  std::string text;
  for (size_t i = 0; i < paragraphs_.size(); ++i) {
    if (i > 0) text += '\n';
    text += paragraphs_[i].Text();
  }
  return text;
}

void TextPane::SetWordWrap(bool on) {
  if (word_wrap_ == on) return;
  word_wrap_ = on;
  Changed();
}

size_t TextPane::CharCount() const { return CodePointCount(Text()); }

void TextPane::Select(size_t start, size_t length) {
  // The count includes the line separators. Clamping start first keeps the subtraction from
  // wrapping: with 5 characters, start 3 and length 10 select 2.
  size_t count = CharCount();
  selection_start_ = std::min(start, count);
  selection_length_ = std::min(length, count - selection_start_);
  Changed();
}

void TextPane::SelectAll() { Select(0, CharCount()); }

std::string TextPane::SelectedText() const {
  std::string text = Text();
  size_t begin = ByteOffset(text, selection_start_);
  size_t end = ByteOffset(text, selection_start_ + selection_length_);
  return text.substr(begin, end - begin);
}

std::optional<size_t> TextPane::Find(std::string_view needle, size_t from, kv::Text& text) const {
  if (needle.empty()) return std::nullopt;
  std::string haystack = Text();
  std::string lower = text.ToLower(haystack);
  std::string lower_needle = text.ToLower(needle);
  if (CodePointCount(lower) == CodePointCount(haystack)) {
    // Lower-casing kept every character in place: positions carry over.
    size_t found = lower.find(lower_needle, ByteOffset(lower, from));
    if (found == std::string::npos) return std::nullopt;
    return CodePointCount(std::string_view(lower).substr(0, found));
  }
  // Some character changed its length when lower-cased: compare character
  // by character so positions stay those of the pane's text.
  std::vector<std::string_view> chars = Characters(haystack);
  std::vector<std::string> lowered;
  lowered.reserve(chars.size());
  for (std::string_view c : chars) lowered.push_back(text.ToLower(c));
  for (size_t start = from; start < lowered.size(); ++start) {
    std::string window;
    // Gathers just enough lowered characters to cover the needle; the prefix test then lets the
    // needle end inside the last one's lowered form.
    for (size_t i = start; i < lowered.size() && window.size() < lower_needle.size(); ++i) {
      window += lowered[i];
    }
    if (window.starts_with(lower_needle)) return start;
  }
  return std::nullopt;
}

void TextPane::Changed() {
  if (observer_) observer_();
}

}  // namespace kv
