#include "pictures/png_reader.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pictures/bitmap_convert.h"
#include "pictures/picture_errors.h"
#include "pictures/picture_limits.h"
#include "platform/bytes/byte_reader.h"
#include "platform/text/rounding.h"

using pictures::PaletteEntry;
using pictures::PixelImage;
using platform::text::MulDiv;

namespace png_messages {
const char* const kUnknownInterlace = "The image has an unknown interlace method.";
const char* const kUnknownCritical =
    "The currently being loaded image contains critical(s) chunk(s) not reconized by the decoder.";
const char* const kNoPalette = "The current image requeries a palette but it is not avaliable.";
const char* const kInvalidHeader = "Invalid Portable Graphics Network image, it has an invalid file header.";
const char* const kChunkIndex = "The chunk index especified is out of the range.";
const char* const kChunkClassIndex = "The chunk class index especified is  out of range.";
const char* const kCorrupted = "Can't read the PNG image, it has corrupted data. ";
const char* const kNoIHDR =
    "This PNG image is invalid, the IHDR chunk is either not present or it isn't the first chunk.";
const char* const kNoData = "The current image being loaded has no data and could not be loaded.";
const char* const kInvalidPalette = "The current image being loaded has an invalid palette!";
const char* const kUnknownColorType = "Could not read the image because it has an unknown color type.";
const char* const kUnknownFilter = "The image could not be loaded because it uses an unknown set of filter types.";
const char* const kTooLarge = "The image is too large to be loaded.";
const char* const kInvalidBitDepth = "The image has a bit depth that its color type does not allow.";
}  // namespace png_messages

using namespace png_messages;

void RaisePngReadError::Raise(const platform::bytes::ShortRead&) { throw pictures::EReadError(); }

void RaisePngError(const std::string& text) {
  throw EPNGImageException("Portable Network Graphics format handler error\r\n\r\n" + text);
}

std::uint32_t SwapEndian32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The seven passes of interlaced pictures.
constexpr int kStartRow[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr int kStartCol[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr int kRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr int kColStep[7] = {8, 8, 4, 4, 2, 2, 1};

// The most bytes deflate can make of one byte of compressed data.
constexpr std::int64_t kMaxDeflateRatio = 1032;

void WriteBigEndian32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// The big-endian number at `offset` of a chunk's data; 0 when the data is
// too short to hold it.
std::uint32_t BigEndian32At(const std::vector<std::uint8_t>& data, std::size_t offset) {
  if (data.size() < offset + 4) return 0;
  PngReader reader{std::span<const std::uint8_t>(data)};
  reader.Seek(offset);
  return reader.ReadU32BE();
}

// Sequential inflate over the joined image data. Reads return fewer bytes
// once the data or the zlib stream has ended; corrupt data throws. Data is
// inflated ahead into a buffer of its own, so that zlib works on long
// stretches rather than row by row.
class Inflater {
 public:
  Inflater(const std::vector<std::uint8_t>& data) {
    std::memset(&z_, 0, sizeof z_);
    if (inflateInit(&z_) != Z_OK) throw pictures::EDecompressionError("zlib initialisation failed");
    z_.next_in = const_cast<Bytef*>(data.data());
    z_.avail_in = static_cast<uInt>(data.size());
  }
  ~Inflater() { inflateEnd(&z_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;

  std::size_t Read(std::uint8_t* dst, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      if (next_ == filled_) {
        if (ended_ || !error_.empty()) break;
        Fill();
        if (next_ == filled_) break;
      }
      const std::size_t n = std::min(count - done, filled_ - next_);
      std::memcpy(dst + done, buffer_ + next_, n);
      next_ += n;
      done += n;
    }
    // A fault in the data counts once the bytes before it are used, as it
    // would reading row by row.
    if (next_ == filled_ && !error_.empty()) throw pictures::EDecompressionError(error_);
    return done;
  }

 private:
  void Fill() {
    z_.next_out = buffer_;
    z_.avail_out = sizeof buffer_;
    while (z_.avail_out > 0) {
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        ended_ = true;
        break;
      }
      if (rc == Z_BUF_ERROR) {  // no input left
        ended_ = true;
        break;
      }
      if (rc != Z_OK) {
        error_ = z_.msg ? z_.msg : "zlib error";
        break;
      }
    }
    next_ = 0;
    filled_ = sizeof buffer_ - z_.avail_out;
  }

  z_stream z_;
  bool ended_ = false;
  std::string error_;
  std::size_t next_ = 0, filled_ = 0;
  std::uint8_t buffer_[32768];
};

// Bits per pixel of the stored bitmap; 0 for combinations that store nothing.
int StoredBits(int colorType, int depth) {
  switch (colorType) {
    case 0:
    case 3:
      if (depth == 1) return 1;
      if (depth == 2 || depth == 4) return 4;
      if (depth == 8 || depth == 16) return 8;
      return 0;
    case 4:
      return (depth == 8 || depth == 16) ? 8 : 0;
    case 2:
    case 6:
      return (depth == 8 || depth == 16) ? 24 : 0;
    default:
      return 0;
  }
}

std::int64_t RowSize(int colorType, std::int64_t depth, std::int64_t width) {
  switch (colorType) {
    case 0:
    case 3: return (depth * width + 7) / 8;
    case 2: return depth * width * 3 / 8;
    case 4: return depth * width * 2 / 8;
    case 6: return depth * width * 4 / 8;
    default: RaisePngError(kUnknownColorType);
  }
}

int PixelOffset(int colorType, int depth) {
  int n;
  switch (colorType) {
    case 2: n = 3 * depth / 8; break;
    case 4: n = 2 * depth / 8; break;
    case 6: n = 4 * depth / 8; break;
    default: n = depth / 8; break;
  }
  return n < 1 ? 1 : n;
}

// The standard predictor with its tie order, written so that the compiler
// can use conditional moves: p - a = b - c, p - b = a - c, p - c = the sum.
inline int Paeth(int a, int b, int c) {
  const int da = b - c, db = a - c;
  const int pa = da < 0 ? -da : da;
  const int pb = db < 0 ? -db : db;
  const int pc = (da + db) < 0 ? -(da + db) : (da + db);
  const int bc = pb <= pc ? b : c;
  return (pa <= pb && pa <= pc) ? a : bc;
}

#if defined(__SSE2__)
// Paeth for 3 or 4 bytes per pixel, the channels of one pixel side by side
// in 16-bit lanes.
template <std::size_t bpp>
void UnpaethPixels(std::uint8_t* cur, const std::uint8_t* up, std::size_t n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low = _mm_set1_epi16(0xFF);
  __m128i a = zero, c = zero;
  auto load = [&](const std::uint8_t* p) {
    std::uint32_t v;
    if constexpr (bpp == 4)
      std::memcpy(&v, p, 4);
    else
      v = p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(v)), zero);
  };
  for (std::size_t i = 0; i + bpp <= n; i += bpp) {
    const __m128i b = load(up + i);
    const __m128i x = load(cur + i);
    const __m128i da = _mm_sub_epi16(b, c);
    const __m128i db = _mm_sub_epi16(a, c);
    const __m128i dc = _mm_add_epi16(da, db);
    const __m128i pa = _mm_max_epi16(da, _mm_sub_epi16(zero, da));
    const __m128i pb = _mm_max_epi16(db, _mm_sub_epi16(zero, db));
    const __m128i pc = _mm_max_epi16(dc, _mm_sub_epi16(zero, dc));
    // a when pa <= pb and pa <= pc; else b when pb <= pc; else c.
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i notB = _mm_cmpgt_epi16(pb, pc);
    const __m128i bc = _mm_or_si128(_mm_andnot_si128(notB, b), _mm_and_si128(notB, c));
    const __m128i pred = _mm_or_si128(_mm_andnot_si128(notA, a), _mm_and_si128(notA, bc));
    a = _mm_and_si128(_mm_add_epi16(x, pred), low);
    c = b;
    const std::uint32_t out = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(a, zero)));
    if constexpr (bpp == 4) {
      std::memcpy(cur + i, &out, 4);
    } else {
      cur[i] = static_cast<std::uint8_t>(out);
      cur[i + 1] = static_cast<std::uint8_t>(out >> 8);
      cur[i + 2] = static_cast<std::uint8_t>(out >> 16);
    }
  }
}
#endif

// row[0] is the filter type, row[1..n] the filtered bytes.
void UnfilterRow(std::uint8_t* row, const std::uint8_t* prev, std::size_t n, std::size_t bpp) {
  std::uint8_t* cur = row + 1;
  const std::uint8_t* up = prev + 1;
  const std::size_t lead = bpp < n ? bpp : n;
  switch (row[0]) {
    case 0: break;
    case 1:
      for (std::size_t i = bpp; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + cur[i - bpp]);
      break;
    case 2:
      for (std::size_t i = 0; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + up[i]);
      break;
    case 3:
      for (std::size_t i = 0; i < lead; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + (up[i] >> 1));
      for (std::size_t i = bpp; i < n; ++i)
        cur[i] = static_cast<std::uint8_t>(cur[i] + ((cur[i - bpp] + up[i]) >> 1));
      break;
    case 4:
#if defined(__SSE2__)
      if (bpp == 3) {
        UnpaethPixels<3>(cur, up, n);
        break;
      }
      if (bpp == 4) {
        UnpaethPixels<4>(cur, up, n);
        break;
      }
#endif
      for (std::size_t i = 0; i < lead; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + up[i]);
      for (std::size_t i = bpp; i < n; ++i)
        cur[i] = static_cast<std::uint8_t>(cur[i] + Paeth(cur[i - bpp], up[i], up[i - bpp]));
      break;
    default: RaisePngError(kUnknownFilter);
  }
}

std::uint8_t Scale2To4(unsigned v) { return static_cast<std::uint8_t>(v * 5); }

struct RowFormat {
  int colorType;
  int depth;
  int stored;  // bits per pixel of the bitmap, 0 = nothing stored
  const std::uint8_t* gamma;
};

// Colour samples (types 2 and 6) of `count` pixels into 24-bit pixels at
// columns start, start + step, ...
template <int kSampleBytes, int kChannels>
void StoreColor(std::uint8_t* dst, const std::uint8_t* src, std::size_t count, std::size_t start,
                std::size_t step, const std::uint8_t* gamma) {
  constexpr std::size_t kPixel = static_cast<std::size_t>(kSampleBytes * kChannels);
  std::uint8_t* d = dst + start * 3;
  const std::size_t dstep = step * 3;
  if (gamma) {
    for (std::size_t k = 0; k < count; ++k, src += kPixel, d += dstep) {
      d[0] = gamma[src[2 * kSampleBytes]];
      d[1] = gamma[src[kSampleBytes]];
      d[2] = gamma[src[0]];
    }
  } else {
    for (std::size_t k = 0; k < count; ++k, src += kPixel, d += dstep) {
      d[0] = src[2 * kSampleBytes];
      d[1] = src[kSampleBytes];
      d[2] = src[0];
    }
  }
}

// Stores `count` samples of one (pass) row at columns start + k * step.
void StoreSamples(const RowFormat& f, std::uint8_t* dst, const std::uint8_t* src, std::size_t count,
                  std::size_t start, std::size_t step) {
  const int t = f.colorType, d = f.depth;
  if (f.stored == 0) return;
  if (t == 2 || t == 6) {
    if (t == 2 && d == 8) StoreColor<1, 3>(dst, src, count, start, step, f.gamma);
    if (t == 2 && d == 16) StoreColor<2, 3>(dst, src, count, start, step, f.gamma);
    if (t == 6 && d == 8) StoreColor<1, 4>(dst, src, count, start, step, f.gamma);
    if (t == 6 && d == 16) StoreColor<2, 4>(dst, src, count, start, step, f.gamma);
    return;
  }
  if (t == 4) {
    if (d != 8 && d != 16) return;
    const std::size_t pixel = d == 8 ? 2 : 4;
    for (std::size_t k = 0; k < count; ++k) dst[start + k * step] = src[k * pixel];
    return;
  }
  // Grey and palette samples.
  if (d == 8) {
    if (step == 1) {
      std::memcpy(dst + start, src, count);
    } else {
      for (std::size_t k = 0; k < count; ++k) dst[start + k * step] = src[k];
    }
    return;
  }
  if (d == 16) {
    for (std::size_t k = 0; k < count; ++k) dst[start + k * step] = src[2 * k];
    return;
  }
  if (step == 1 && start == 0 && (d == 1 || d == 4)) {
    std::memcpy(dst, src, (static_cast<std::size_t>(d) * count + 7) / 8);
    return;
  }
  // Sub-byte samples, merged into their target byte one by one.
  const unsigned mask = (1u << d) - 1;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t bit = k * static_cast<std::size_t>(d);
    const unsigned v = (src[bit >> 3] >> (8 - d - (bit & 7))) & mask;
    const std::size_t x = start + k * step;
    if (f.stored == 1) {
      const std::uint8_t b = static_cast<std::uint8_t>(0x80 >> (x & 7));
      dst[x >> 3] = static_cast<std::uint8_t>(v ? (dst[x >> 3] | b) : (dst[x >> 3] & ~b));
    } else {
      const std::uint8_t nibble = d == 2 ? Scale2To4(v) : static_cast<std::uint8_t>(v);
      std::uint8_t& target = dst[x >> 1];
      target = (x & 1) ? static_cast<std::uint8_t>((target & 0xF0) | nibble)
                       : static_cast<std::uint8_t>((target & 0x0F) | (nibble << 4));
    }
  }
}

// Where a pixel's alpha comes from: the alpha sample of grey or colour with
// alpha, the tRNS alpha of a palette entry, or the tRNS colour key of grey
// or colour pictures (the key's samples are transparent, every other
// colour opaque).
struct AlphaFormat {
  int colorType;
  int depth;
  std::array<std::uint8_t, 256> paletteAlpha;  // colour type 3; 255 past the tRNS data
  unsigned key[3];                             // colour types 0 (key[0]) and 2, at the sample's depth
};

// A pixel whose alpha is below this is transparent in the mask.
constexpr std::uint8_t kOpaqueAlpha = 128;

// Sample k of `bits` bits (1 to 16) of a row, most significant first.
inline unsigned SampleAt(const std::uint8_t* src, std::size_t k, int bits) {
  if (bits == 16) return (static_cast<unsigned>(src[2 * k]) << 8) | src[2 * k + 1];
  if (bits == 8) return src[k];
  const std::size_t bit = k * static_cast<std::size_t>(bits);
  return (src[bit >> 3] >> (8 - bits - (bit & 7))) & ((1u << bits) - 1);
}

// Sets the mask bits (1 bit per pixel, the first pixel in the top bit) of the
// `count` pixels of one (pass) row at columns start + k * step whose alpha is
// below kOpaqueAlpha. True when it set any.
bool StoreMaskBits(const AlphaFormat& f, std::uint8_t* mask, const std::uint8_t* src, std::size_t count,
                   std::size_t start, std::size_t step) {
  const std::size_t sampleBytes = f.depth == 16 ? 2 : 1;
  const std::size_t channels = f.colorType == 6 ? 4 : 2;
  bool any = false;
  for (std::size_t k = 0; k < count; ++k) {
    bool transparent;
    if (f.colorType == 3) {
      // Samples of 8 bits and more are read by their (high) byte.
      transparent = f.paletteAlpha[SampleAt(src, k * (f.depth > 8 ? 2 : 1), f.depth > 8 ? 8 : f.depth)] < kOpaqueAlpha;
    } else if (f.colorType == 0) {
      transparent = SampleAt(src, k, f.depth) == f.key[0];
    } else if (f.colorType == 2) {
      transparent = SampleAt(src, 3 * k, f.depth) == f.key[0] && SampleAt(src, 3 * k + 1, f.depth) == f.key[1] &&
                    SampleAt(src, 3 * k + 2, f.depth) == f.key[2];
    } else {
      // The alpha sample is the pixel's last; of a 16-bit one its high byte.
      transparent = src[k * channels * sampleBytes + (channels - 1) * sampleBytes] < kOpaqueAlpha;
    }
    if (!transparent) continue;
    const std::size_t x = start + k * step;
    mask[x >> 3] = static_cast<std::uint8_t>(mask[x >> 3] | (0x80 >> (x & 7)));
    any = true;
  }
  return any;
}

}  // namespace

// ---- TChunk ------------------------------------------------------------

TChunk::TChunk(TChunkList* owner) : OwnerList(owner) {}

template <class T>
std::uint32_t TChunk::RegisteredType() {
  const TChunkClasses& registry = TChunkClasses::Instance();
  const int index = registry.IndexOfClass<T>();
  return index < 0 ? 0 : registry.Item(index).type;
}

void TChunk::CopyFrom(const TChunk& other) {
  ChunkType = other.ChunkType;
  ChunkData = other.ChunkData;
}

TPNGImage& TChunk::Image() const { return OwnerList->Image(); }

TChunkIHDR* TChunk::Header() const { return dynamic_cast<TChunkIHDR*>(OwnerList->Item(0)); }

const std::uint8_t* TChunk::GammaTable() const {
  TChunkGAMA* g = OwnerList->First<TChunkGAMA>();
  return g ? g->Table() : nullptr;
}

TChunkIEND::TChunkIEND(TChunkList* owner) : TChunk(owner) { ChunkType = RegisteredType<TChunkIEND>(); }

TChunkIHDR::TChunkIHDR(TChunkList* owner) : TChunk(owner) {
  ChunkType = RegisteredType<TChunkIHDR>();
  ChunkData.assign(13, 0);
}

std::uint32_t TChunkIHDR::Width() const { return BigEndian32At(ChunkData, 0); }
std::uint32_t TChunkIHDR::Height() const { return BigEndian32At(ChunkData, 4); }
void TChunkIHDR::SetWidth(std::uint32_t v) {
  if (ChunkData.size() < 13) ChunkData.resize(13);
  WriteBigEndian32(&ChunkData[0], v);
}
void TChunkIHDR::SetHeight(std::uint32_t v) {
  if (ChunkData.size() < 13) ChunkData.resize(13);
  WriteBigEndian32(&ChunkData[4], v);
}
std::uint8_t TChunkIHDR::HeaderByte(int index) const {
  if (index < 0 || index > 4 || ChunkData.size() < 13) return 0;
  return ChunkData[8 + static_cast<std::size_t>(index)];
}

TChunkGAMA::TChunkGAMA(TChunkList* owner) : TChunk(owner) {
  ChunkType = RegisteredType<TChunkGAMA>();
  ChunkData.assign(4, 0);
}

void TChunkGAMA::AfterRead() { BuildGammaTables(); }

const std::uint8_t* TChunkGAMA::Table() {
  if (!built_) BuildGammaTables();
  return valid_ ? table_ : nullptr;
}

void TChunkGAMA::BuildGammaTables() {
  built_ = true;
  valid_ = false;
  if (ChunkData.size() < 4) return;  // too short to hold a gamma: ignored
  const std::uint32_t g = BigEndian32At(ChunkData, 0);
  if (g == 0) throw std::domain_error("Floating point division by zero");
  const double exponent = 1.0 / (g / 100000.0 * 2.2);
  for (int i = 0; i < 256; ++i) {
    const double v = 255.0 * std::pow(i / 255.0, exponent);
    table_[i] = static_cast<std::uint8_t>(platform::text::RoundHalfEven(v));
  }
  valid_ = true;
}

TChunkIDAT::TChunkIDAT(TChunkList* owner) : TChunk(owner) { ChunkType = RegisteredType<TChunkIDAT>(); }

void TChunkIDAT::AfterRead() { DecodeImage(); }

TChunkPLTE::TChunkPLTE(TChunkList* owner) : TChunk(owner) { ChunkType = RegisteredType<TChunkPLTE>(); }

std::vector<PaletteEntry> TChunkPLTE::BuildPalette() const {
  if (ChunkData.size() % 3 != 0 || ChunkData.size() > 256 * 3) RaisePngError(kInvalidPalette);
  const std::uint8_t* gamma = GammaTable();
  std::vector<PaletteEntry> pal(ChunkData.size() / 3);
  for (std::size_t i = 0; i < pal.size(); ++i) {
    std::uint8_t r = ChunkData[3 * i], g = ChunkData[3 * i + 1], b = ChunkData[3 * i + 2];
    if (gamma) {
      r = gamma[r];
      g = gamma[g];
      b = gamma[b];
    }
    pal[i] = PaletteEntry{r, g, b, 0};
  }
  return pal;
}

TChunkTEXT::TChunkTEXT(TChunkList* owner) : TChunk(owner) {
  ChunkType = RegisteredType<TChunkTEXT>();
  ChunkData.assign(2, 0);
}

TChunkTRNS::TChunkTRNS(TChunkList* owner) : TChunk(owner) { ChunkType = RegisteredType<TChunkTRNS>(); }

bool TChunkTRNS::TransparentColorOf(std::uint32_t& color) const {
  PngReader samples{std::span<const std::uint8_t>(ChunkData)};
  if (samples.Size() < 6) return false;
  const bool wide = Header() && Header()->BitDepth() == 16;
  // Red, green and blue as 16-bit samples: at depth 16 their high byte.
  auto sample = [&] {
    const std::uint16_t v = samples.ReadU16BE();
    return static_cast<std::uint8_t>(wide ? v >> 8 : v);
  };
  const std::uint8_t red = sample();
  const std::uint8_t green = sample();
  const std::uint8_t blue = sample();
  color = pictures::MakeRgb(red, green, blue);
  return true;
}

bool TChunkTRNS::ColorKey(unsigned (&key)[3]) const {
  const TChunkIHDR* header = Header();
  if (!header) return false;
  const int type = header->ColorType(), depth = header->BitDepth();
  const std::size_t samples = type == 0 ? 1 : type == 2 ? 3 : 0;
  if (samples == 0 || ChunkData.size() < 2 * samples || depth < 1 || depth > 16) return false;
  PngReader in{std::span<const std::uint8_t>(ChunkData)};
  const unsigned significant = depth == 16 ? 0xFFFFu : (1u << depth) - 1;
  for (std::size_t i = 0; i < samples; ++i) key[i] = in.ReadU16BE() & significant;
  return true;
}

// ---- registry and list -------------------------------------------------

TChunkClasses& TChunkClasses::Instance() {
  static TChunkClasses registry;
  return registry;
}

int TChunkClasses::IndexOfType(std::uint32_t type) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].type == type) return static_cast<int>(i);
  return -1;
}

int TChunkClasses::IndexOfClass(Factory create) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].create == create) return static_cast<int>(i);
  return -1;
}

const TChunkClasses::Entry& TChunkClasses::Item(int index) const {
  if (index < 0 || index >= Count()) RaisePngError(kChunkClassIndex);
  return entries_[static_cast<std::size_t>(index)];
}

TChunk* TChunkList::Item(int index) const {
  if (index < 0 || index >= Count()) RaisePngError(kChunkIndex);
  return chunks_[static_cast<std::size_t>(index)].get();
}

TChunk* TChunkList::Add(std::unique_ptr<TChunk> chunk) {
  chunks_.push_back(std::move(chunk));
  return chunks_.back().get();
}

void TChunkList::FreeAll() {
  while (!chunks_.empty()) chunks_.pop_back();
}

TChunk* TChunkList::ReadChunk(Input& in) {
  in.Require(8);
  const std::uint32_t length = in.ReadU32BE();
  // The type in file byte order: the first letter is the lowest byte.
  const std::span<const std::uint8_t> typeBytes = in.ReadSpan(4);
  const std::uint32_t type = PngReader(typeBytes).ReadU32();

  const TChunkClasses& registry = TChunkClasses::Instance();
  const int index = registry.IndexOfType(type);
  if (index < 0 && (typeBytes[0] & 0x20) == 0) RaisePngError(kUnknownCritical);
  std::unique_ptr<TChunk> chunk = index < 0 ? std::make_unique<TChunk>(this) : registry.Item(index).create(this);
  chunk->ChunkType = type;

  const std::span<const std::uint8_t> body = in.ReadSpan(length);
  chunk->ChunkData.assign(body.begin(), body.end());

  // A CRC cut off counts as corrupted data.
  if (in.Remaining() < 4) RaisePngError(kCorrupted);
  const std::uint32_t stored = in.ReadU32BE();
  uLong crc = crc32(0L, typeBytes.data(), 4);
  if (length > 0) crc = crc32(crc, body.data(), static_cast<uInt>(length));
  if (static_cast<std::uint32_t>(crc) != stored) RaisePngError(kCorrupted);

  if (dynamic_cast<TChunkIDAT*>(chunk.get())) {
    if (TChunkIDAT* first = First<TChunkIDAT>()) {
      first->ChunkData.insert(first->ChunkData.end(), chunk->ChunkData.begin(), chunk->ChunkData.end());
      return first;
    }
  }
  return Add(std::move(chunk));
}

// ---- decoding ----------------------------------------------------------

void TChunkIDAT::DecodeImage() {
  TChunkIHDR* header = Header();
  TPNGImage& image = Image();
  PixelImage& pixels = image.Pixels();
  const std::uint8_t* gamma = GammaTable();

  const std::int64_t width = header->Width();
  const std::int64_t height = header->Height();
  const int depth = header->BitDepth();
  const int colorType = header->ColorType();
  const std::int64_t rowSize = RowSize(colorType, depth, width);
  const std::size_t bpp = static_cast<std::size_t>(PixelOffset(colorType, depth));
  // Grey with alpha has samples of 8 or 16 bits only: at fewer bits a row
  // holds no whole pixels, and the file is damaged.
  if (colorType == 4 && depth != 8 && depth != 16) RaisePngError(kInvalidBitDepth);
  if (!pictures::PictureSizeAllowed(width, height)) RaisePngError(kTooLarge);

  // Deflate turns one byte into at most 1032: image data too short to hold
  // the rows even at that rate cannot be this picture, and fails before
  // any row is allocated.
  std::int64_t rawBytes = (rowSize + 1) * height;
  if (header->InterlaceMethod() == 1) {
    rawBytes = 0;
    for (int pass = 0; pass < 7; ++pass) {
      const std::int64_t passWidth = (width + kColStep[pass] - kStartCol[pass] - 1) / kColStep[pass];
      const std::int64_t passHeight = (height + kRowStep[pass] - kStartRow[pass] - 1) / kRowStep[pass];
      if (passWidth > 0 && passHeight > 0) rawBytes += (RowSize(colorType, depth, passWidth) + 1) * passHeight;
    }
  }
  if (rawBytes > static_cast<std::int64_t>(ChunkData.size()) * kMaxDeflateRatio + 1024) RaisePngError(kNoData);

  Inflater inflater(ChunkData);
  std::vector<std::uint8_t> bufA(static_cast<std::size_t>(rowSize) + 1, 0);
  std::vector<std::uint8_t> bufB(static_cast<std::size_t>(rowSize) + 1, 0);
  std::uint8_t* cur = bufA.data();
  std::uint8_t* prev = bufB.data();

  // Pixel format and palette.
  const int stored = StoredBits(colorType, depth);
  pixels.palette.clear();
  if (stored != 0 && stored <= 8) {
    if (colorType == 3) {
      TChunkPLTE* plte = OwnerList->First<TChunkPLTE>();
      if (!plte) RaisePngError(kNoPalette);
      pixels.palette = plte->BuildPalette();
    } else {
      const int n = depth == 16 ? 256 : (1 << depth);
      pixels.palette.resize(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        std::uint8_t v = static_cast<std::uint8_t>(MulDiv(i, 255, n - 1));
        if (gamma) v = gamma[v];
        pixels.palette[static_cast<std::size_t>(i)] = PaletteEntry{v, v, v, 4};
      }
    }
    if (depth == 2 && pixels.palette.size() < 16) {
      pixels.palette.resize(16);
      for (std::size_t i = 4; i < 16; ++i) pixels.palette[i] = pixels.palette[i % 4];
    }
  }
  // The rows are written as they are decoded, straight into the memory the
  // bitmap takes over; rows the data never reaches stay zero.
  pixels.Start(static_cast<int>(width), static_cast<int>(height), stored == 0 ? 24 : stored, true);
  const RowFormat format{colorType, depth, stored, gamma};

  // A picture with alpha gets its mask beside the pixels: grey or colour
  // with alpha, a palette to whose entries a tRNS chunk gives alpha below
  // opaque, or grey or colour with a tRNS colour key.
  AlphaFormat alpha{colorType, depth, {}, {}};
  alpha.paletteAlpha.fill(255);
  bool withMask = stored != 0 && (colorType == 4 || colorType == 6);
  TChunkTRNS* trns = stored != 0 ? OwnerList->First<TChunkTRNS>() : nullptr;
  if (trns && colorType == 3) {
    const std::size_t n = std::min<std::size_t>(trns->ChunkData.size(), alpha.paletteAlpha.size());
    std::copy_n(trns->ChunkData.begin(), n, alpha.paletteAlpha.begin());
    withMask = std::any_of(trns->ChunkData.begin(), trns->ChunkData.begin() + static_cast<std::ptrdiff_t>(n),
                           [](std::uint8_t a) { return a < kOpaqueAlpha; });
  } else if (trns && (colorType == 0 || colorType == 2)) {
    withMask = trns->ColorKey(alpha.key);
  }
  PixelImage& mask = image.AlphaMask();
  mask.Clear();
  bool anyTransparent = false;
  if (withMask) {
    mask.palette = {PaletteEntry{0, 0, 0, 0}, PaletteEntry{255, 255, 255, 0}};
    mask.Start(static_cast<int>(width), static_cast<int>(height), 1, true);
  }
  auto storeMask = [&](std::int64_t y, std::size_t count, std::size_t start, std::size_t step) {
    if (withMask && StoreMaskBits(alpha, mask.RowToWrite(static_cast<int>(y)), cur + 1, count, start, step))
      anyTransparent = true;
  };

  // Once the data has ended every further row reads as zeros, which is
  // what the rows not written hold already: decoding stops there.
  bool ended = false;
  auto readRow = [&](std::size_t bytes) {
    const std::size_t got = inflater.Read(cur, bytes + 1);
    if (got < bytes + 1) {
      std::memset(cur + got, 0, bytes + 1 - got);
      ended = true;
    }
    UnfilterRow(cur, prev, bytes, bpp);
  };
  auto progress = [&](int percent, int left, int top, int right, int bottom) {
    if (image.OnProgress)
      image.OnProgress(image, platform::gfx::ProgressStage::Running, percent, true,
                       platform::gfx::Rect{left, top, right, bottom}, "Drawing...");
  };

  const int interlace = header->InterlaceMethod();
  if (interlace == 1) {
    for (int pass = 0; pass < 7; ++pass) {
      const std::int64_t passWidth = (width + kColStep[pass] - kStartCol[pass] - 1) / kColStep[pass];
      if (!ended && passWidth > 0 && kStartRow[pass] < height) {
        const std::size_t passRow = static_cast<std::size_t>(RowSize(colorType, depth, passWidth));
        std::memset(prev, 0, passRow + 1);
        for (std::int64_t y = kStartRow[pass]; y < height && !ended; y += kRowStep[pass]) {
          readRow(passRow);
          StoreSamples(format, pixels.RowToWrite(static_cast<int>(y)), cur + 1, static_cast<std::size_t>(passWidth),
                       static_cast<std::size_t>(kStartCol[pass]), static_cast<std::size_t>(kColStep[pass]));
          storeMask(y, static_cast<std::size_t>(passWidth), static_cast<std::size_t>(kStartCol[pass]),
                    static_cast<std::size_t>(kColStep[pass]));
          std::swap(cur, prev);
        }
      }
      progress(MulDiv(100, pass, 6), 0, 0, static_cast<int>(width), static_cast<int>(height));
    }
  } else if (interlace == 0) {
    // Rows whose every byte is stored need no clearing first; 2-bit samples
    // are merged into their bytes, and odd depths store nothing.
    const bool whole = depth == 8 || depth == 16 || ((colorType == 0 || colorType == 3) && (depth == 1 || depth == 4));
    for (std::int64_t y = 0; y < height; ++y) {
      if (!ended) {
        readRow(static_cast<std::size_t>(rowSize));
        StoreSamples(format, pixels.RowToWrite(static_cast<int>(y), whole), cur + 1, static_cast<std::size_t>(width),
                     0, 1);
        storeMask(y, static_cast<std::size_t>(width), 0, 1);
        std::swap(cur, prev);
      } else if (!image.OnProgress) {
        break;
      }
      if (image.OnProgress)
        progress(MulDiv(static_cast<int>(y), 100, static_cast<int>(height)), 0, static_cast<int>(y) - 1,
                 static_cast<int>(width), static_cast<int>(y));
    }
  } else {
    RaisePngError(kUnknownInterlace);
  }
  pixels.FinishRows();
  // A picture whose every pixel is opaque draws as one without alpha.
  if (anyTransparent) mask.FinishRows();
  else mask.Clear();
}

// ---- module ------------------------------------------------------------

namespace {

int g_moduleUsers = 0;

// Initialised when the program starts, finalised when it ends.
const struct PngImageModule {
  PngImageModule() { InitializePngImage(); }
  ~PngImageModule() { FinalizePngImage(); }
} g_pngImageModule;

}  // namespace

void InitializePngImage() {
  if (g_moduleUsers++ > 0) return;
  TChunkClasses& registry = TChunkClasses::Instance();
  registry.RegisterChunkClass(ChunkTypeOf("IEND"), &TChunkClasses::Create<TChunkIEND>);
  registry.RegisterChunkClass(ChunkTypeOf("IHDR"), &TChunkClasses::Create<TChunkIHDR>);
  registry.RegisterChunkClass(ChunkTypeOf("gAMA"), &TChunkClasses::Create<TChunkGAMA>);
  registry.RegisterChunkClass(ChunkTypeOf("IDAT"), &TChunkClasses::Create<TChunkIDAT>);
  registry.RegisterChunkClass(ChunkTypeOf("PLTE"), &TChunkClasses::Create<TChunkPLTE>);
  registry.RegisterChunkClass(ChunkTypeOf("tEXt"), &TChunkClasses::Create<TChunkTEXT>);
  registry.RegisterChunkClass(ChunkTypeOf("tRNS"), &TChunkClasses::Create<TChunkTRNS>);
  platform::gfx::RegisterFileFormat("PNG", "Portable Network Graphics", &LoadPngPicture);
}

void FinalizePngImage() {
  if (g_moduleUsers <= 0 || --g_moduleUsers > 0) return;
  TChunkClasses::Instance().Clear();
  platform::gfx::UnregisterGraphicClass(&LoadPngPicture);
}

platform::gfx::Bitmap LoadPngPicture(std::span<const std::uint8_t> data) {
  TPNGImage png;
  png.LoadFromStream(data);
  return pictures::ToBitmap(std::move(png.Pixels()));
}

// ---- TPNGImage ---------------------------------------------------------

TPNGImage::TPNGImage() : chunks_(std::make_unique<TChunkList>(this)) { ResetChunks(); }

TPNGImage::~TPNGImage() = default;

void TPNGImage::ResetChunks() {
  chunks_->FreeAll();
  TChunkIHDR* header = chunks_->AddNew<TChunkIHDR>();
  header->ChunkData = {0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 0};
  pixels_.Clear();
  alphaMask_.Clear();
  chunks_->AddNew<TChunkIDAT>();
  chunks_->AddNew<TChunkIEND>();
}

void TPNGImage::LoadFromStream(std::span<const std::uint8_t> data) {
  ResetChunks();
  chunks_->FreeAll();

  PngReader in(data);
  if (std::memcmp(in.ReadSpan(8).data(), kSignature, 8) != 0) RaisePngError(kInvalidHeader);
  for (;;) {
    TChunk* chunk = chunks_->ReadChunk(in);
    if (dynamic_cast<TChunkIEND*>(chunk) || in.AtEnd()) break;
  }

  if (chunks_->Count() == 0 || !dynamic_cast<TChunkIHDR*>(chunks_->Item(0)) ||
      chunks_->Item(0)->ChunkData.size() < 13)
    RaisePngError(kNoIHDR);
  if (chunks_->IndexOfClass<TChunkIDAT>() < 0) RaisePngError(kNoData);

  for (int i = 0; i < chunks_->Count(); ++i) chunks_->Item(i)->AfterRead();

  TChunkTRNS* trns = chunks_->First<TChunkTRNS>();
  std::uint32_t color = 0;
  if (trns && static_cast<TChunkIHDR*>(chunks_->Item(0))->ColorType() == 2 && trns->TransparentColorOf(color)) {
    pixels_.transparentColor = color;
    pixels_.transparent = true;
  }
}
