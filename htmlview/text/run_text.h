#pragma once
// The text of a text run, in one word: a text of up to three characters is
// kept in the word itself (most cells and list items of a page hold one
// short word), a longer one in a block with its length and room in front.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

class TRunText {
 public:
  static constexpr std::size_t npos = std::u16string_view::npos;

  TRunText() = default;
  TRunText(const TRunText& other) { Assign(other.view()); }
  TRunText& operator=(const TRunText&) = delete;
  TRunText& operator=(std::u16string_view text) {
    TRunText copy;
    copy.Assign(text);
    std::swap(slots_, copy.slots_);
    return *this;
  }
  ~TRunText() { ::operator delete(Block()); }

  std::size_t size() const {
    if (IsInline()) return slots_[0] >> 1;
    const Header* block = Block();
    return block ? block->size : 0;
  }
  bool empty() const { return size() == 0; }
  const char16_t* data() const { return IsInline() || !Block() ? slots_ + 1 : Chars(Block()); }
  char16_t operator[](std::size_t index) const { return data()[index]; }
  char16_t back() const { return data()[size() - 1]; }
  std::u16string_view view() const { return {data(), size()}; }
  operator std::u16string_view() const { return view(); }
  std::u16string str() const { return std::u16string(view()); }
  std::size_t find(char16_t c, std::size_t from = 0) const { return view().find(c, from); }
  std::size_t find(std::u16string_view text, std::size_t from = 0) const { return view().find(text, from); }
  std::u16string substr(std::size_t pos, std::size_t count = npos) const {
    return std::u16string(view().substr(pos, count));
  }

  void append(std::u16string_view text) {
    const std::size_t n = size();
    const std::size_t total = n + text.size();
    if (total <= kInline && (IsInline() || !Block())) {
      std::memcpy(slots_ + 1 + n, text.data(), text.size() * sizeof(char16_t));
      slots_[0] = static_cast<char16_t>(total << 1 | 1);
      return;
    }
    Header* block = Block();
    if (IsInline() || !block || total > block->capacity) block = Grow(total < 2 * n ? 2 * n : total);
    std::memcpy(Chars(block) + n, text.data(), text.size() * sizeof(char16_t));
    block->size = static_cast<std::uint32_t>(total);
  }
  // Gives back room the text does not use (a short text goes home).
  void shrink_to_fit() {
    const Header* block = Block();
    if (IsInline() || !block || (block->size > kInline && block->size == block->capacity)) return;
    *this = view();
  }

  friend bool operator==(const TRunText& a, const TRunText& b) { return a.view() == b.view(); }
  friend bool operator==(const TRunText& a, std::u16string_view b) { return a.view() == b; }

 private:
  static_assert(std::endian::native == std::endian::little, "the first slot holds the low bits of the block address");
  static constexpr std::size_t kInline = 3;
  struct Header {
    std::uint32_t size;
    std::uint32_t capacity;
  };

  // Inline: the first slot holds (length << 1) | 1. Otherwise the slots
  // hold the block's address (none for an empty text), whose low bit is 0.
  bool IsInline() const { return (slots_[0] & 1) != 0; }
  Header* Block() const {
    if (IsInline()) return nullptr;
    Header* block;
    std::memcpy(&block, slots_, sizeof block);
    return block;
  }
  static char16_t* Chars(const Header* block) {
    return reinterpret_cast<char16_t*>(const_cast<Header*>(block) + 1);
  }
  void Assign(std::u16string_view text) {
    ::operator delete(Block());
    std::memset(slots_, 0, sizeof slots_);
    append(text);
  }
  // Moves the text into a block with room for `capacity` characters.
  Header* Grow(std::size_t capacity) {
    if (capacity > UINT32_MAX) throw std::length_error("TRunText");
    auto* block = static_cast<Header*>(::operator new(sizeof(Header) + capacity * sizeof(char16_t)));
    block->size = static_cast<std::uint32_t>(size());
    block->capacity = static_cast<std::uint32_t>(capacity);
    std::memcpy(Chars(block), data(), size() * sizeof(char16_t));
    ::operator delete(Block());
    std::memcpy(slots_, &block, sizeof block);
    return block;
  }

  alignas(void*) char16_t slots_[4] = {};
};
