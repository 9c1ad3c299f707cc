#pragma once
// The two buffers that carry a text run from the tokenizer into the document,
// each character with the source index it came from.

#include <string>
#include <vector>

// Bytes of one text run as read from the source.
class TCharCollection {
 public:
  static constexpr int kInitialCapacity = 300;
  static constexpr int kGrowStep = 50;

  TCharCollection();
  void AddChar(char c, int sourceIndex);
  void AppendCollection(const TCharCollection& other);
  void Clear();
  std::string AsText() const { return std::string(chars_.data(), static_cast<std::size_t>(count_)); }
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const char* Chars() const { return chars_.data(); }
  const std::vector<int>& Indices() const { return indices_; }

 private:
  void Reserve(int capacity);
  std::vector<char> chars_;
  std::vector<int> indices_;
  int capacity_ = 0;
  int count_ = 0;
};

// The same run as UTF-16, each wide character with its source index.
class TokenObj {
 public:
  static constexpr int kInitialCapacity = 300;
  static constexpr int kGrowStep = 50;

  TokenObj();
  void AddWideChar(char16_t c, int sourceIndex);
  // Converts the collection's bytes in the code page and appends them; every
  // wide character gets the source index of the first byte of its character.
  void AddCollection(const TCharCollection& collection, unsigned codePage);
  void Clear();
  const std::u16string& WideText();

  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  const char16_t* Chars() const { return chars_.data(); }
  const int* Indices() const { return indices_.data(); }
  char16_t CharAt(int i) const { return chars_[static_cast<std::size_t>(i)]; }
  int IndexAt(int i) const { return indices_[static_cast<std::size_t>(i)]; }

 private:
  void Append(char16_t c, int sourceIndex);
  std::u16string cachedText_;
  bool cacheValid_ = true;
  // Storage grows geometrically; Capacity reports the logical steps of 50.
  std::vector<char16_t> chars_;
  std::vector<int> indices_;
  int capacity_ = kInitialCapacity;
  int count_ = 0;
};
