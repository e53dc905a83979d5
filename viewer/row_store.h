// The rows of a table in one buffer: each row is a span (offset, length) of
// the buffer, so a table of many short rows costs its text and 16 bytes a
// row, and reordering rows moves only spans.

#ifndef KVINTA_VIEWER_ROW_STORE_H_
#define KVINTA_VIEWER_ROW_STORE_H_

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

class RowStore {
 public:
  // A random-access iterator over the rows as string views.
  class Iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const RowStore* store, size_t index) : store_(store), index_(index) {}
    std::string_view operator*() const { return (*store_)[index_]; }
    std::string_view operator[](difference_type n) const { return *(*this + n); }
    Iterator& operator++() { return ++index_, *this; }
    Iterator operator++(int) { return {store_, index_++}; }
    Iterator& operator--() { return --index_, *this; }
    Iterator operator--(int) { return {store_, index_--}; }
    Iterator& operator+=(difference_type n) { return index_ += n, *this; }
    Iterator& operator-=(difference_type n) { return index_ -= n, *this; }
    friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
    friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
    friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

   private:
    const RowStore* store_ = nullptr;
    size_t index_ = 0;
  };

  size_t size() const { return spans_.size(); }
  bool empty() const { return spans_.empty(); }
  // REQUIRES: index < size().
  std::string_view operator[](size_t index) const {
    const Span& span = spans_[index];
    return std::string_view(buffer_).substr(span.offset, span.length);
  }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, spans_.size()}; }

  void push_back(std::string_view row);
  // Replaces row index; a row no longer than before stays in place.
  void Set(size_t index, std::string_view row);
  // Keeps the first n rows.
  void Truncate(size_t n);
  void Erase(size_t index);
  // Moves row from to position to; the rows between shift by one.
  void Move(size_t from, size_t to);
  // Rows first.. in the order given: row first + order[k] becomes row
  // first + k. REQUIRES: order is a permutation of 0..size() - first - 1,
  // or a subset of it in which case the rows left out are dropped.
  void Reorder(size_t first, const std::vector<uint32_t>& order);
  // Drops every row, the buffer kept for reuse.
  void Clear();
  // Makes room for bytes of row text, so that filling it never copies the
  // buffer.
  void ReserveText(size_t bytes) { buffer_.reserve(bytes); }

  // The bytes the store holds: buffer and spans.
  uint64_t Bytes() const { return buffer_.capacity() + spans_.capacity() * sizeof(Span); }
  // The bytes its rows use: their text and spans.
  uint64_t UsedBytes() const { return buffer_.size() - unused_ + spans_.size() * sizeof(Span); }

  friend bool operator==(const RowStore& a, const RowStore& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  struct Span {
    uint64_t offset = 0;
    uint64_t length = 0;
  };
  // Rebuilds the buffer from the rows when more than half of it is unused.
  void CompactIfSparse();

  std::string buffer_;
  std::vector<Span> spans_;
  uint64_t unused_ = 0;  // buffer bytes no row refers to
};

}  // namespace kv

#endif  // KVINTA_VIEWER_ROW_STORE_H_
