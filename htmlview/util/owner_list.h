#pragma once
// A list of owning pointers the size of one pointer. A list of one item is
// that item's pointer; a second item (or an empty one) moves the list into a
// heap block that keeps its count and room in front of the items. Most cells
// of a page hold one section, and a vector would take three words and a
// block for it. Items are contiguous (begin() and end() point at the
// owners); a list that has a block keeps it when it shrinks.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>

template <class T>
class TOwnerList {
 public:
  using Owner = std::unique_ptr<T>;
  using value_type = Owner;
  using iterator = Owner*;
  using const_iterator = const Owner*;

  TOwnerList() = default;
  TOwnerList(const TOwnerList&) = delete;
  TOwnerList& operator=(const TOwnerList&) = delete;
  ~TOwnerList() {
    clear();
    if (Header* block = Block()) {
      static_cast<void>(one_.release());
      ::operator delete(block);
    }
  }

  std::size_t size() const {
    if (const Header* block = Block()) return block->size;
    return one_ ? 1 : 0;
  }
  bool empty() const { return size() == 0; }
  Owner* begin() { return Block() ? Items(Block()) : &one_; }
  const Owner* begin() const { return Block() ? Items(Block()) : &one_; }
  Owner* end() { return begin() + size(); }
  const Owner* end() const { return begin() + size(); }
  Owner& operator[](std::size_t index) { return begin()[index]; }
  const Owner& operator[](std::size_t index) const { return begin()[index]; }
  Owner& back() { return begin()[size() - 1]; }
  const Owner& back() const { return begin()[size() - 1]; }

  void push_back(Owner&& item) { insert(end(), std::move(item)); }
  // Puts `item` before `at`; returns where it went.
  Owner* insert(Owner* at, Owner&& item) {
    const std::size_t index = static_cast<std::size_t>(at - begin());
    const std::size_t count = size();
    if (!Block() && count == 0 && item) {
      one_ = std::move(item);
      return &one_;
    }
    Header* block = Reserve(count + 1);
    Owner* items = Items(block);
    new (items + count) Owner();
    for (std::size_t i = count; i > index; --i) items[i] = std::move(items[i - 1]);
    items[index] = std::move(item);
    ++block->size;
    return items + index;
  }
  // Removes the item at `index`; those after it move up.
  void erase(std::size_t index) {
    Header* block = Block();
    if (!block) {
      one_.reset();
      return;
    }
    Owner* items = Items(block);
    for (std::size_t i = index; i + 1 < block->size; ++i) items[i] = std::move(items[i + 1]);
    items[--block->size].~Owner();
  }
  void clear() {
    Header* block = Block();
    if (!block) {
      one_.reset();
      return;
    }
    Owner* items = Items(block);
    for (std::size_t i = block->size; i > 0; --i) items[i - 1].~Owner();
    block->size = 0;
  }

 private:
  struct Header {
    std::uint32_t size = 0;
    std::uint32_t capacity = 0;
  };
  static_assert(sizeof(Header) % alignof(Owner) == 0, "the owners follow the header without a gap");
  static constexpr std::uintptr_t kBlockTag = 1;

  // The block, when the list has one (its address tagged in one_).
  Header* Block() const {
    const auto word = reinterpret_cast<std::uintptr_t>(one_.get());
    return word & kBlockTag ? reinterpret_cast<Header*>(word & ~kBlockTag) : nullptr;
  }
  static Owner* Items(Header* block) { return std::launder(reinterpret_cast<Owner*>(block + 1)); }
  static const Owner* Items(const Header* block) {
    return std::launder(reinterpret_cast<const Owner*>(block + 1));
  }
  // A block with room for `count` items, the items already there moved in.
  Header* Reserve(std::size_t count) {
    Header* block = Block();
    if (block && count <= block->capacity) return block;
    const std::size_t capacity = std::max<std::size_t>(2, block ? std::size_t{block->capacity} * 2 : count);
    if (capacity > UINT32_MAX) throw std::length_error("TOwnerList");
    void* raw = ::operator new(sizeof(Header) + capacity * sizeof(Owner));
    auto* grown = new (raw) Header{0, static_cast<std::uint32_t>(capacity)};
    Owner* to = Items(grown);
    if (block) {
      Owner* from = Items(block);
      for (std::uint32_t i = 0; i < block->size; ++i) {
        new (to + i) Owner(std::move(from[i]));
        from[i].~Owner();
      }
      grown->size = block->size;
      ::operator delete(block);
    } else if (one_) {
      new (to) Owner(std::move(one_));
      grown->size = 1;
    }
    static_cast<void>(one_.release());
    one_.reset(reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(grown) | kBlockTag));
    return grown;
  }

  // The one item, or the tagged address of the block.
  Owner one_;
};
