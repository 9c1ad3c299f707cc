#pragma once
// Exceptions the picture decoders raise; the picture cache catches them all
// and shows no picture.

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

namespace pictures {

// A read past the end of the data.
class EReadError : public std::runtime_error {
 public:
  EReadError() : std::runtime_error("Stream read error") {}
};

// Corrupt compressed data; carries zlib's message.
class EDecompressionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A picture larger than the decoders accept.
class EPictureTooLarge : public std::runtime_error {
 public:
  EPictureTooLarge() : std::runtime_error("Picture too large") {}
};

// A failed drawing or bitmap operation.
class EInvalidGraphicOperation : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Memory that could not be had, with a text saying for what.
class EOutOfMemory : public std::bad_alloc {
 public:
  explicit EOutOfMemory(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace pictures
