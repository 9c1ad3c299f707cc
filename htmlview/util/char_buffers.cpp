/*
 * Collects a text run's bytes with their source indexes, then turns them into UTF-16 that keeps an
 * index for each code unit. Bytes gather in a TCharCollection, and TokenObj::AddCollection
 * converts them in the page's code page. In both classes the character and index arrays must grow
 * together, since entry i of one belongs to entry i of the other. TokenObj builds its string form
 * only when WideText asks for it.
 */
#include "htmlview/util/char_buffers.h"

#include <algorithm>
#include <string>

#include "platform/text/codepage.h"

TCharCollection::TCharCollection() { Reserve(kInitialCapacity); }

void TCharCollection::Reserve(int capacity) {
  capacity_ = capacity;
  // The buffers never shrink: a run after Clear reuses them instead of
  // allocating and filling them again.
  if (chars_.size() < static_cast<std::size_t>(capacity)) {
    chars_.resize(static_cast<std::size_t>(capacity));
    indices_.resize(static_cast<std::size_t>(capacity));
  }
}

void TCharCollection::AddChar(char c, int sourceIndex) {
  if (count_ == capacity_) Reserve(capacity_ + kGrowStep);
  chars_[static_cast<std::size_t>(count_)] = c;
  indices_[static_cast<std::size_t>(count_)] = sourceIndex;
  ++count_;
}

void TCharCollection::AppendCollection(const TCharCollection& other) {
  int newCount = count_ + other.count_;
  // Grows even on an exact fit, leaving 50 free places: 280 + 20 at capacity 300 gives 350.
  if (newCount >= capacity_) Reserve(newCount + kGrowStep);
  std::copy(other.chars_.begin(), other.chars_.begin() + other.count_, chars_.begin() + count_);
  std::copy(other.indices_.begin(), other.indices_.begin() + other.count_, indices_.begin() + count_);
  count_ = newCount;
}

void TCharCollection::Clear() {
  count_ = 0;
  // The next AddChar finds count equal to capacity and reserves 50, so Capacity reports 50 while
  // the buffers still hold at least 300.
  capacity_ = 0;  // Reserve(0): the buffers stay
}

TokenObj::TokenObj() {
  chars_.reserve(kInitialCapacity);
  indices_.reserve(kInitialCapacity);
}

void TokenObj::Append(char16_t c, int sourceIndex) {
  // Only the reported figure moves here, from 300 to 350 at the 301st character; the vectors
  // manage their own room. Append leaves the cache flag alone, so its callers must reset it.
  if (count_ >= capacity_) capacity_ += kGrowStep;
  chars_.push_back(c);
  indices_.push_back(sourceIndex);
  ++count_;
}

void TokenObj::AddWideChar(char16_t c, int sourceIndex) {
  Append(c, sourceIndex);
  cacheValid_ = false;
}

namespace {

// Whether the code page reads every ASCII byte as that character, as the
// single-byte pages and UTF-8 mostly do: text of such bytes then needs no
// conversion. Found once for the code page of the page.
bool AsciiReadsAsItself(unsigned codePage) {
  thread_local unsigned page = 0;
  thread_local bool known = false;
  thread_local bool itself = false;
  if (!known || page != codePage) {
    itself = false;
    const unsigned effective = platform::text::EffectiveCodePage(codePage);
    // Double-byte pages keep `itself` false and so take the full conversion, even for plain ASCII
    // text.
    if (!platform::text::IsDoubleByteCodePage(effective)) {
      std::string ascii;
      for (int c = 1; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
      const std::u16string wide = platform::text::MultiByteToWide(codePage, ascii);
      itself = wide.size() == ascii.size() &&
               std::equal(ascii.begin(), ascii.end(), wide.begin(),
                          [](char a, char16_t w) { return static_cast<char16_t>(a) == w; });
    }
    page = codePage;
    known = true;
  }
  return itself;
}

}  // namespace

void TokenObj::AddCollection(const TCharCollection& collection, unsigned codePage) {
  int n = collection.Count();
  if (n <= 0) return;
  std::string_view bytes(collection.Chars(), static_cast<std::size_t>(n));
  // The cheap byte scan comes first, so the code page is probed only for runs that are all ASCII.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }) &&
      AsciiReadsAsItself(codePage)) {
    const std::vector<int>& sourceIndices = collection.Indices();
    for (int i = 0; i < n; ++i)
      Append(static_cast<char16_t>(bytes[static_cast<std::size_t>(i)]), sourceIndices[static_cast<std::size_t>(i)]);
    cacheValid_ = false;
    return;
  }
  std::u16string wide = platform::text::MultiByteToWide(codePage, bytes);
  const std::vector<int>& sourceIndices = collection.Indices();
  // Equal lengths are taken as one character per byte, so indexes are copied across directly.
  if (wide.size() == static_cast<std::size_t>(n)) {
    for (int i = 0; i < n; ++i) Append(wide[static_cast<std::size_t>(i)], sourceIndices[static_cast<std::size_t>(i)]);
  } else {
    // Walk the bytes in step with the characters; both halves of a
    // surrogate pair carry the index of their character's first byte.
    std::size_t pos = 0;
    // In UTF-8, bytes C3 A9 41 with indexes 10, 11, 12 become two characters: the first gets index
    // 10 and advances two bytes, the second gets 12.
    for (std::size_t i = 0; i < wide.size(); ++i) {
      // If the characters outlast the bytes, the rest share the last byte's index instead of
      // reading past the end.
      std::size_t at = pos < bytes.size() ? pos : bytes.size() - 1;
      Append(wide[i], sourceIndices[at]);
      bool highSurrogate = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                           wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
      // Consuming the low half here makes the byte position advance once for the pair, not twice.
      if (highSurrogate) Append(wide[++i], sourceIndices[at]);
      std::size_t step = platform::text::NextCharLength(codePage, bytes, pos);
      if (step != 0) pos += step;
    }
  }
  cacheValid_ = false;
}

void TokenObj::Clear() {
  count_ = 0;
  chars_.clear();
  indices_.clear();
  cachedText_.clear();
  // The emptied string already matches the empty buffers, so the cache counts as valid.
  cacheValid_ = true;
}

const std::u16string& TokenObj::WideText() {
  if (!cacheValid_) {
    cachedText_.assign(chars_.data(), static_cast<std::size_t>(count_));
    cacheValid_ = true;
  }
  // The reference is to the cache itself: its content changes with Clear, or with the next call
  // after an append.
  return cachedText_;
}
