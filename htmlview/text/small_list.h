#pragma once
// A list that keeps its first item inside itself and moves to the heap only
// when a second one comes: most text runs of a page have one font run, and
// a vector would allocate a block for it. The item's room holds the block's
// address once there is one.
// Items are contiguous (begin() and end() are pointers, as for a vector).
// The list does not copy; a cleared list keeps its room.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

template <class T>
class TSmallList {
 public:
  TSmallList() = default;
  TSmallList(const TSmallList&) = delete;
  TSmallList& operator=(const TSmallList&) = delete;
  ~TSmallList() {
    clear();
    FreeHeap();
  }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* begin() { return Data(); }
  T* end() { return Data() + size_; }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + size_; }
  T& operator[](std::size_t index) { return Data()[index]; }
  const T& operator[](std::size_t index) const { return Data()[index]; }
  const T& at(std::size_t index) const {
    if (index >= size_) throw std::out_of_range("TSmallList::at");
    return Data()[index];
  }
  T& front() { return Data()[0]; }
  const T& front() const { return Data()[0]; }
  T& back() { return Data()[size_ - 1]; }
  const T& back() const { return Data()[size_ - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    if (size_ == capacity_) MoveTo(capacity_ * 2);
    T* item = new (Data() + size_) T(std::forward<Args>(args)...);
    ++size_;
    return *item;
  }
  void push_back(T&& item) { emplace_back(std::move(item)); }

  // Removes the item at `index`; those after it move up.
  void erase(std::size_t index) {
    T* data = Data();
    for (std::size_t i = index; i + 1 < size_; ++i) data[i] = std::move(data[i + 1]);
    data[--size_].~T();
  }
  // Keeps the first `count` items.
  void resize_down(std::size_t count) {
    while (size_ > count) Data()[--size_].~T();
  }
  void clear() { resize_down(0); }
  // Gives back room the items do not use (the first item goes home).
  void shrink_to_fit() {
    if (OnHeap() && size_ < capacity_) MoveTo(size_);
  }

 private:
  bool OnHeap() const { return capacity_ > 1; }
  T* Inline() { return std::launder(reinterpret_cast<T*>(store_.item)); }
  const T* Inline() const { return std::launder(reinterpret_cast<const T*>(store_.item)); }
  T* Data() { return OnHeap() ? store_.heap : Inline(); }
  const T* Data() const { return OnHeap() ? store_.heap : Inline(); }

  // Moves the items into room for `capacity` (at least one: the inline slot).
  void MoveTo(std::size_t capacity) {
    if (capacity < 1) capacity = 1;
    if (capacity > UINT32_MAX) throw std::length_error("TSmallList");
    T* from = Data();
    T* to = capacity == 1 ? Inline() : static_cast<T*>(::operator new(capacity * sizeof(T), std::align_val_t{alignof(T)}));
    if (to == from) return;
    // The inline slot and the block's address share their room: the block
    // the items leave is known by `from` alone from here on.
    const bool fromHeap = OnHeap();
    for (std::size_t i = 0; i < size_; ++i) {
      new (to + i) T(std::move(from[i]));
      from[i].~T();
    }
    if (fromHeap) ::operator delete(from, std::align_val_t{alignof(T)});
    if (capacity > 1) store_.heap = to;
    capacity_ = static_cast<std::uint32_t>(capacity);
  }
  void FreeHeap() {
    if (OnHeap()) ::operator delete(store_.heap, std::align_val_t{alignof(T)});
    capacity_ = 1;
  }

  // The one item, or (with room for more) the block of the items.
  union Storage {
    Storage() {}
    ~Storage() {}
    T* heap;
    alignas(T) unsigned char item[sizeof(T)];
  } store_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 1;
};
