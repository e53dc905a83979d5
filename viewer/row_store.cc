/*
 * Keeps rows as spans over one shared buffer, so edits mostly change spans and leave dead bytes
 * behind. Operations that drop text add to unused_, and CompactIfSparse rebuilds the buffer once
 * dead bytes prevail. Views of rows point into the buffer and may dangle after a change.
 */
#include "viewer/row_store.h"

#include <algorithm>

namespace kv {

void RowStore::push_back(std::string_view row) {
  spans_.push_back({buffer_.size(), row.size()});
  buffer_.append(row);
}

void RowStore::Set(size_t index, std::string_view row) {
  Span& span = spans_[index];
  if (row.size() <= span.length) {
    // row may lie in the buffer itself: move, which allows overlap.
    std::char_traits<char>::move(buffer_.data() + span.offset, row.data(), row.size());
    // The span gives up its tail for good: a 10-byte row set to 4 bytes counts 6 as unused, and a
    // later 8-byte one is appended.
    unused_ += span.length - row.size();
    span.length = row.size();
    return;
  }
  // Appending may move the buffer: row is copied out first when it lies in it.
  const std::string copy(row);
  unused_ += span.length;
  span = {buffer_.size(), copy.size()};
  buffer_.append(copy);
  CompactIfSparse();
}

void RowStore::Truncate(size_t n) {
  if (n >= spans_.size()) return;
  for (size_t i = n; i < spans_.size(); ++i) unused_ += spans_[i].length;
  spans_.resize(n);
  CompactIfSparse();
}

void RowStore::Erase(size_t index) {
  unused_ += spans_[index].length;
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(index));
  CompactIfSparse();
}

void RowStore::Move(size_t from, size_t to) {
  // to counts positions after the removal: Move(0, 2) turns a b c d into b c a d.
  const Span moved = spans_[from];
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(from));
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(to), moved);
}

void RowStore::Reorder(size_t first, const std::vector<uint32_t>& order) {
  std::vector<Span> spans(spans_.begin(), spans_.begin() + static_cast<std::ptrdiff_t>(first));
  spans.reserve(first + order.size());
  for (uint32_t k : order) spans.push_back(spans_[first + k]);
  // The old lengths are added before the kept ones are subtracted, so the unsigned count can't
  // drop below zero and rows left out stay counted.
  for (size_t i = first; i < spans_.size(); ++i) unused_ += spans_[i].length;
  for (size_t i = first; i < spans.size(); ++i) unused_ -= spans[i].length;
  spans_ = std::move(spans);
  CompactIfSparse();
}

void RowStore::Clear() {
  buffer_.clear();
  spans_.clear();
  unused_ = 0;
}

void RowStore::CompactIfSparse() {
  // Past this test the live text is shorter than the dead, so the copy costs less than it frees.
  if (unused_ <= buffer_.size() / 2 || unused_ < 4096) return;
  std::string buffer;
  buffer.reserve(buffer_.size() - unused_);
  for (Span& span : spans_) {
    const uint64_t offset = buffer.size();
    buffer.append(buffer_, span.offset, span.length);
    span.offset = offset;
  }
  buffer_ = std::move(buffer);
  unused_ = 0;
}

}  // namespace kv
