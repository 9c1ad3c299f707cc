#pragma once
// A growable list the size of one pointer: its count and room sit in the
// heap block in front of the items, and an empty list has no block. Text
// runs hold several lists that are mostly empty (pictures, form controls)
// or hold one item (lines), and a vector would take three words for each.
// Items are contiguous (begin() and end() are pointers); a cleared list
// keeps its room.

#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

template <class T>
class TCompactList {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  TCompactList() = default;
  TCompactList(const TCompactList& other) {
    Reserve(other.size());
    for (const T& item : other) emplace_back(item);
  }
  TCompactList(TCompactList&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  TCompactList& operator=(TCompactList other) noexcept {
    std::swap(block_, other.block_);
    return *this;
  }
  ~TCompactList() {
    clear();
    ::operator delete(block_);
  }

  std::size_t size() const { return block_ ? block_->size : 0; }
  bool empty() const { return size() == 0; }
  T* begin() { return Items(); }
  T* end() { return Items() + size(); }
  const T* begin() const { return Items(); }
  const T* end() const { return Items() + size(); }
  T& operator[](std::size_t index) { return Items()[index]; }
  const T& operator[](std::size_t index) const { return Items()[index]; }
  T& at(std::size_t index) { return Items()[Checked(index)]; }
  const T& at(std::size_t index) const { return Items()[Checked(index)]; }
  T& front() { return Items()[0]; }
  const T& front() const { return Items()[0]; }
  T& back() { return Items()[size() - 1]; }
  const T& back() const { return Items()[size() - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    const std::size_t count = size();
    if (!block_ || count == block_->capacity) {
      // The item may be made from one of the list's own: make it first.
      T item(std::forward<Args>(args)...);
      Reserve(count == 0 ? 1 : count * 2);
      return Append(std::move(item));
    }
    return Append(std::forward<Args>(args)...);
  }
  void push_back(const T& item) { emplace_back(item); }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  void clear() {
    if (!block_) return;
    T* items = Items();
    for (std::size_t i = block_->size; i > 0; --i) items[i - 1].~T();
    block_->size = 0;
  }

 private:
  struct Header {
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
  };
  static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "items need no more than a plain block's alignment");
  // The items start at the first multiple of their alignment past the header.
  static constexpr std::size_t kItemsAt = (sizeof(Header) + alignof(T) - 1) / alignof(T) * alignof(T);

  std::size_t Checked(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("TCompactList::at");
    return index;
  }
  T* Items() const {
    return block_ ? std::launder(reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(block_) + kItemsAt)) : nullptr;
  }
  template <class... Args>
  T& Append(Args&&... args) {
    T* item = new (Items() + block_->size) T(std::forward<Args>(args)...);
    ++block_->size;
    return *item;
  }
  // Moves the items into a block with room for `capacity` (more than now).
  void Reserve(std::size_t capacity) {
    if (capacity == 0 || (block_ && capacity <= block_->capacity)) return;
    if (capacity > UINT32_MAX) throw std::length_error("TCompactList");
    void* raw = ::operator new(kItemsAt + capacity * sizeof(T));
    auto* block = new (raw) Header{0, static_cast<std::uint32_t>(capacity)};
    T* to = std::launder(reinterpret_cast<T*>(static_cast<unsigned char*>(raw) + kItemsAt));
    if (block_) {
      T* from = Items();
      for (std::uint32_t i = 0; i < block_->size; ++i) {
        new (to + i) T(std::move(from[i]));
        from[i].~T();
      }
      block->size = block_->size;
      ::operator delete(block_);
    }
    block_ = block;
  }

  Header* block_ = nullptr;
};
