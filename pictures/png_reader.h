#pragma once
// Reader of Portable Network Graphics files. The picture becomes a
// device-independent bitmap of 1, 4, 8 or 24 bits per pixel: 16-bit samples
// keep their high byte, alpha leaves the colours, and a truecolour picture
// keeps one transparent colour from its tRNS chunk. A picture with alpha
// (grey or colour with alpha, a palette whose tRNS chunk gives its entries
// alpha, or grey or colour whose tRNS chunk gives a colour key) also gets a
// one-bit mask: a pixel whose alpha is below 128 is transparent, and so is
// a pixel whose samples, at their full depth, are the key's.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "pictures/pixel_image.h"
#include "platform/bytes/byte_reader.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/picture_formats.h"
#include "platform/gfx/types.h"

class TPNGImage;
class TChunkList;
class TChunkIHDR;

class EPNGImageException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises EPNGImageException with the reader's standard message around `text`.
[[noreturn]] void RaisePngError(const std::string& text);

// PNG data cut short is the class library's stream read error
// (pictures::EReadError).
struct RaisePngReadError {
  [[noreturn]] static void Raise(const platform::bytes::ShortRead& shortRead);
};
using PngReader = platform::bytes::BoundedReader<RaisePngReadError>;

// Message texts of the reader, by resource number.
namespace png_messages {
extern const char* const kUnknownInterlace;     // 65280
extern const char* const kUnknownCritical;      // 65281
extern const char* const kNoPalette;            // 65282
extern const char* const kInvalidHeader;        // 65303
extern const char* const kChunkIndex;           // 65304
extern const char* const kChunkClassIndex;      // 65305
extern const char* const kCorrupted;            // 65306
extern const char* const kNoIHDR;               // 65307
extern const char* const kNoData;               // 65308
extern const char* const kInvalidPalette;       // 65309
extern const char* const kUnknownColorType;     // 65310
extern const char* const kUnknownFilter;        // 65311
extern const char* const kTooLarge;
extern const char* const kInvalidBitDepth;
}  // namespace png_messages

constexpr std::uint32_t ChunkTypeOf(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24);
}

std::uint32_t SwapEndian32(std::uint32_t value);

class TChunk {
 public:
  explicit TChunk(TChunkList* owner);
  virtual ~TChunk() = default;
  TChunk(const TChunk&) = delete;
  TChunk& operator=(const TChunk&) = delete;

  virtual void AfterRead() {}
  void CopyFrom(const TChunk& other);

  TPNGImage& Image() const;
  TChunkIHDR* Header() const;
  // The gamma table of the first gAMA chunk of the list, or nullptr.
  const std::uint8_t* GammaTable() const;

  std::vector<std::uint8_t> ChunkData;
  TChunkList* OwnerList;
  // The type of the registry's first entry for the chunk's class; 0 for a
  // class the registry does not hold.
  std::uint32_t ChunkType = 0;

 protected:
  template <class T>
  static std::uint32_t RegisteredType();
};

class TChunkIEND : public TChunk {
 public:
  explicit TChunkIEND(TChunkList* owner);
};

class TChunkIHDR : public TChunk {
 public:
  explicit TChunkIHDR(TChunkList* owner);
  std::uint32_t Width() const;
  std::uint32_t Height() const;
  void SetWidth(std::uint32_t value);
  void SetHeight(std::uint32_t value);
  // 0 bit depth, 1 colour type, 2 compression, 3 filter, 4 interlace.
  std::uint8_t HeaderByte(int index) const;
  std::uint8_t BitDepth() const { return HeaderByte(0); }
  std::uint8_t ColorType() const { return HeaderByte(1); }
  std::uint8_t InterlaceMethod() const { return HeaderByte(4); }
};

class TChunkGAMA : public TChunk {
 public:
  explicit TChunkGAMA(TChunkList* owner);
  void AfterRead() override;
  // The 256-entry table, built on first use; nullptr when the chunk holds
  // fewer than 4 bytes (such a chunk is ignored).
  const std::uint8_t* Table();

 private:
  void BuildGammaTables();
  bool built_ = false;
  bool valid_ = false;
  std::uint8_t table_[256] = {};
};

class TChunkIDAT : public TChunk {
 public:
  explicit TChunkIDAT(TChunkList* owner);
  void AfterRead() override;

 private:
  void DecodeImage();
};

class TChunkPLTE : public TChunk {
 public:
  explicit TChunkPLTE(TChunkList* owner);
  // The palette made from the chunk's data, gamma-mapped when a gAMA exists.
  std::vector<pictures::PaletteEntry> BuildPalette() const;
};

class TChunkTEXT : public TChunk {
 public:
  explicit TChunkTEXT(TChunkList* owner);
};

class TChunkTRNS : public TChunk {
 public:
  explicit TChunkTRNS(TChunkList* owner);
  // The transparent colour (0x00BBGGRR) of a truecolour picture; false when
  // the chunk holds fewer than 6 bytes.
  bool TransparentColorOf(std::uint32_t& color) const;
  // The colour key of a grey (key[0]) or truecolour picture, each sample at
  // the picture's depth (its significant bits); false for other pictures or
  // a chunk too short to hold the key.
  bool ColorKey(unsigned (&key)[3]) const;
};

// The registry of chunk types with their classes, filled at the reader's
// module initialisation (InitializePngImage) in the order "IEND", "IHDR",
// "gAMA", "IDAT", "PLTE", "tEXt", "tRNS". A class is named by its
// creation function, Create<T>.
class TChunkClasses {
 public:
  using Factory = std::unique_ptr<TChunk> (*)(TChunkList*);
  struct Entry {
    std::uint32_t type;
    Factory create;
  };
  template <class T>
  static std::unique_ptr<TChunk> Create(TChunkList* owner) {
    return std::make_unique<T>(owner);
  }
  static TChunkClasses& Instance();

  void RegisterChunkClass(std::uint32_t type, Factory create) { entries_.push_back(Entry{type, create}); }
  void Clear() { entries_.clear(); }
  // The first entry of a type or of a class; -1 when there is none.
  int IndexOfType(std::uint32_t type) const;
  int IndexOfClass(Factory create) const;
  template <class T>
  int IndexOfClass() const {
    return IndexOfClass(&Create<T>);
  }
  // Raises the reader's error 65305 for an index outside the registry.
  const Entry& Item(int index) const;
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  TChunkClasses() = default;
  std::vector<Entry> entries_;
};

// Module initialisation and finalisation of the reader, counted so that only
// the first initialisation and the last finalisation act: the first fills the
// chunk registry and registers the format "PNG", "Portable Network Graphics"
// with the picture formats (platform/gfx/picture_formats.h); the last
// empties the registry and unregisters the format. The reader's module
// initialises itself when the program starts and finalises at its end.
void InitializePngImage();
void FinalizePngImage();

// The picture of a whole PNG file as a bitmap (the loader of the registered
// format); throws what LoadFromStream throws.
platform::gfx::Bitmap LoadPngPicture(std::span<const std::uint8_t> data);

class TChunkList {
 public:
  explicit TChunkList(TPNGImage* image) : image_(image) {}
  ~TChunkList() { FreeAll(); }

  int Count() const { return static_cast<int>(chunks_.size()); }
  TChunk* Item(int index) const;
  template <class T>
  int IndexOfClass() const {
    for (std::size_t i = 0; i < chunks_.size(); ++i)
      if (dynamic_cast<T*>(chunks_[i].get())) return static_cast<int>(i);
    return -1;
  }
  template <class T>
  T* First() const {
    const int i = IndexOfClass<T>();
    return i < 0 ? nullptr : static_cast<T*>(chunks_[static_cast<std::size_t>(i)].get());
  }
  TChunk* Add(std::unique_ptr<TChunk> chunk);
  template <class T>
  T* AddNew() {
    return static_cast<T*>(Add(std::make_unique<T>(this)));
  }
  void FreeAll();
  TPNGImage& Image() const { return *image_; }

  // Reads one chunk at the reader's position (see the .cpp for the rules).
  using Input = PngReader;
  TChunk* ReadChunk(Input& in);

 private:
  TPNGImage* image_;
  std::vector<std::unique_ptr<TChunk>> chunks_;
};

class TPNGImage {
 public:
  TPNGImage();
  ~TPNGImage();
  TPNGImage(const TPNGImage&) = delete;
  TPNGImage& operator=(const TPNGImage&) = delete;

  // Reads a whole PNG file. Throws EPNGImageException, pictures::EReadError
  // or pictures::EDecompressionError on failure.
  void LoadFromStream(std::span<const std::uint8_t> data);

  void ResetChunks();

  TChunkList& Chunks() { return *chunks_; }
  pictures::PixelImage& Pixels() { return pixels_; }
  const pictures::PixelImage& Pixels() const { return pixels_; }
  int Width() const { return pixels_.Width(); }
  int Height() const { return pixels_.Height(); }
  // The mask of a picture with alpha or a colour key, 1 bit per pixel,
  // palette black and white, set (white) where the pixel is transparent;
  // empty when the picture has neither or no pixel of it is transparent.
  pictures::PixelImage& AlphaMask() { return alphaMask_; }
  const pictures::PixelImage& AlphaMask() const { return alphaMask_; }
  bool Transparent() const { return pixels_.transparent; }
  std::uint32_t TransparentColor() const { return pixels_.transparentColor; }

  // The progress event of a picture, raised while the rows are decoded
  // (stage running, redraw now, the rectangle of the rows finished and the
  // message "Drawing...") when it is set.
  using TProgressEvent =
      std::function<void(TPNGImage& sender, platform::gfx::ProgressStage stage, int percentDone, bool redrawNow,
                         const platform::gfx::Rect& rect, const std::string& message)>;
  TProgressEvent OnProgress;

 private:
  std::unique_ptr<TChunkList> chunks_;
  pictures::PixelImage pixels_;
  pictures::PixelImage alphaMask_;
};
