#pragma once
// A list of pointers (plain or owning, to objects aligned to at least 2) in
// one word: most text runs of a page have one font run, and most cells one
// section, and the one item is kept in the word itself; a second moves the
// items into a block with their count and room in front, whose address
// (with its low bit set) then takes the word. Null items are refused unless
// `NullItems`; they live in the block.
// Items are contiguous (begin() and end() are pointers, as for a vector).
// The list does not copy; a cleared list keeps its room.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

template <class T, bool NullItems = false>
class TSmallList {
 public:
  TSmallList() = default;
  TSmallList(const TSmallList&) = delete;
  TSmallList& operator=(const TSmallList&) = delete;
  ~TSmallList() {
    clear();
    ::operator delete(Block());
  }

  std::size_t size() const {
    if (const Header* block = Block()) return block->size;
    return Bits() != 0 ? 1 : 0;
  }
  bool empty() const { return size() == 0; }
  T* begin() { return Data(); }
  T* end() { return Data() + size(); }
  const T* begin() const { return Data(); }
  const T* end() const { return Data() + size(); }
  T& operator[](std::size_t index) { return Data()[index]; }
  const T& operator[](std::size_t index) const { return Data()[index]; }
  const T& at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("TSmallList::at");
    return Data()[index];
  }
  T& front() { return Data()[0]; }
  const T& front() const { return Data()[0]; }
  T& back() { return Data()[size() - 1]; }
  const T& back() const { return Data()[size() - 1]; }

  template <class... Args>
  T& emplace_back(Args&&... args) {
    // The item may be made from one of the list's own: make it first.
    T item(std::forward<Args>(args)...);
    const std::uintptr_t bits = BitsOf(item);
    if ((bits & kBlockBit) != 0 || (bits == 0 && !NullItems))
      throw std::invalid_argument("TSmallList: a null or odd pointer");
    if (Bits() == 0 && bits != 0) return *new (store_) T(std::move(item));
    Header* block = Block();
    const std::size_t count = size();
    if (!block || block->size == block->capacity) block = MoveTo(count < 2 ? 2 : count * 2);
    T* added = new (Items(block) + block->size) T(std::move(item));
    ++block->size;
    return *added;
  }
  void push_back(T&& item) { emplace_back(std::move(item)); }
  // Puts `item` before `at`; returns where it went.
  T* insert(T* at, T&& item) {
    const std::size_t index = static_cast<std::size_t>(at - begin());
    emplace_back(std::move(item));
    std::rotate(begin() + index, end() - 1, end());
    return begin() + index;
  }

  // Removes the item at `index`; those after it move up.
  void erase(std::size_t index) {
    T* data = Data();
    const std::size_t count = size();
    for (std::size_t i = index; i + 1 < count; ++i) data[i] = std::move(data[i + 1]);
    resize_down(count - 1);
  }
  // Keeps the first `count` items.
  void resize_down(std::size_t count) {
    if (Header* block = Block()) {
      while (block->size > count) Items(block)[--block->size].~T();
    } else if (count == 0 && Bits() != 0) {
      Inline()->~T();
      std::memset(store_, 0, sizeof store_);
    }
  }
  void clear() { resize_down(0); }
  // Gives back room the items do not use (one item goes home).
  void shrink_to_fit() {
    Header* block = Block();
    if (!block || block->size == block->capacity) return;
    if (block->size == 0) {
      ::operator delete(block);
      std::memset(store_, 0, sizeof store_);
    } else if (block->size == 1 && BitsOf(Items(block)[0]) != 0) {
      T item(std::move(Items(block)[0]));
      Items(block)[0].~T();
      ::operator delete(block);
      new (store_) T(std::move(item));
    } else {
      MoveTo(block->size);
    }
  }

 private:
  static_assert(sizeof(T) == sizeof(std::uintptr_t) && alignof(T) <= alignof(std::uintptr_t),
                "items are the size of a pointer");
  static constexpr std::uintptr_t kBlockBit = 1;
  struct Header {
    std::uint32_t size;
    std::uint32_t capacity;
  };
  static_assert(sizeof(Header) % alignof(T) == 0, "items follow the header");

  static std::uintptr_t BitsOf(const T& item) {
    std::uintptr_t bits;
    std::memcpy(&bits, static_cast<const void*>(&item), sizeof bits);
    return bits;
  }
  std::uintptr_t Bits() const {
    std::uintptr_t bits;
    std::memcpy(&bits, store_, sizeof bits);
    return bits;
  }
  Header* Block() const {
    const std::uintptr_t bits = Bits();
    return bits & kBlockBit ? reinterpret_cast<Header*>(bits & ~kBlockBit) : nullptr;
  }
  static T* Items(Header* block) { return std::launder(reinterpret_cast<T*>(block + 1)); }
  T* Inline() const { return std::launder(reinterpret_cast<T*>(const_cast<unsigned char*>(store_))); }
  T* Data() const {
    if (Header* block = Block()) return Items(block);
    return Inline();
  }

  // Moves the items into a block with room for `capacity` (at least their count).
  Header* MoveTo(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("TSmallList");
    auto* to = static_cast<Header*>(::operator new(sizeof(Header) + capacity * sizeof(T)));
    Header* from = Block();
    T* fromItems = from ? Items(from) : Inline();
    const std::size_t count = size();
    for (std::size_t i = 0; i < count; ++i) {
      new (Items(to) + i) T(std::move(fromItems[i]));
      fromItems[i].~T();
    }
    ::operator delete(from);
    to->size = static_cast<std::uint32_t>(count);
    to->capacity = static_cast<std::uint32_t>(capacity);
    const std::uintptr_t bits = reinterpret_cast<std::uintptr_t>(to) | kBlockBit;
    std::memcpy(store_, &bits, sizeof bits);
    return to;
  }

  // The one item, or the tagged address of the block of the items (all
  // zero when the list is empty).
  alignas(T) unsigned char store_[sizeof(T)] = {};
};
