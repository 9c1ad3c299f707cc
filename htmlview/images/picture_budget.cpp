#include "htmlview/images/picture_budget.h"

#include <optional>
#include <string_view>

#include "htmlview/images/picture_loading.h"
#include "pictures/animated_gif.h"
#include "pictures/display_palette.h"

namespace gfx = platform::gfx;

bool TPictureBudget::Take(const void* object, std::size_t bytes) {
  if (auto it = held_.find(object); it != held_.end()) {
    ++it->second.holders;
    return true;
  }
  if (!Fits(bytes)) return false;
  held_.emplace(object, Entry{bytes, 1});
  used_ += bytes;
  return true;
}

void TPictureBudget::Release(const void* object) {
  auto it = held_.find(object);
  if (it == held_.end()) return;
  if (--it->second.holders > 0) return;
  used_ -= it->second.bytes;
  held_.erase(it);
}

std::size_t PictureBytes(const gfx::Bitmap& bitmap) {
  return bitmap.Empty() ? 0 : bitmap.Stride() * static_cast<std::size_t>(bitmap.Height());
}

std::size_t PictureBytes(const TGIFImage& gif) {
  if (!gif.FrameStrip) return 0;
  const ThtBitmap& strip = *gif.FrameStrip;
  return PictureBytes(strip) + (strip.StripMask ? PictureBytes(*strip.StripMask) : 0);
}

namespace {

struct TShape {
  std::int64_t width = 0, height = 0;
  int bitsPerPixel = 0;  // as decoded, before the display's conversion
  bool mayHaveMask = false;
};

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

std::uint32_t LittleEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Whether a tRNS chunk comes before the image data of a PNG.
bool PngHasTrns(std::span<const std::uint8_t> d) {
  std::size_t pos = 8;
  while (pos + 8 <= d.size()) {
    const std::string_view type(reinterpret_cast<const char*>(d.data() + pos + 4), 4);
    if (type == "tRNS") return true;
    if (type == "IDAT" || type == "IEND") return false;
    pos += 12 + static_cast<std::size_t>(BigEndian(d.data() + pos, 4));
  }
  return false;
}

// The header of a PNG: the pixel format the reader makes of its colour type
// and depth.
std::optional<TShape> PngShape(std::span<const std::uint8_t> d) {
  if (d.size() < 26 || std::string_view(reinterpret_cast<const char*>(d.data() + 12), 4) != "IHDR") return {};
  TShape s{BigEndian(d.data() + 16, 4), BigEndian(d.data() + 20, 4), 0, false};
  const int depth = d[24], type = d[25];
  if (type == 2 || type == 6) s.bitsPerPixel = 24;
  else if (depth == 1) s.bitsPerPixel = 1;
  else if (depth <= 4) s.bitsPerPixel = 4;
  else s.bitsPerPixel = 8;
  // A transparent entry or an alpha channel, or a colour key.
  s.mayHaveMask = type == 3 || type == 4 || type == 6 || ((type == 0 || type == 2) && PngHasTrns(d));
  return s;
}

// The first frame header of a JPEG: colour pictures decode to 24 bits,
// grey ones to 8.
std::optional<TShape> JpegShape(std::span<const std::uint8_t> d) {
  std::size_t pos = 2;
  while (pos + 4 <= d.size()) {
    if (d[pos] != 0xFF) return {};
    const std::uint8_t marker = d[pos + 1];
    if (marker == 0xFF) {
      ++pos;
      continue;
    }
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
      pos += 2;
      continue;
    }
    const std::size_t length = BigEndian(d.data() + pos + 2, 2);
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (pos + 10 > d.size()) return {};
      return TShape{BigEndian(d.data() + pos + 7, 2), BigEndian(d.data() + pos + 5, 2),
                    d[pos + 9] == 1 ? 8 : 24, false};
    }
    if (marker == 0xD9 || marker == 0xDA || length < 2) return {};
    pos += 2 + length;
  }
  return {};
}

// The logical screen of a GIF: one frame of the 24-bit strip its frames are
// composed into, with a mask should a frame be transparent; for data whose
// frames cannot be counted (see EstimatedPictureBytes).
std::optional<TShape> GifShape(std::span<const std::uint8_t> d) {
  if (d.size() < 10) return {};
  return TShape{LittleEndian(d.data() + 6, 2), LittleEndian(d.data() + 8, 2), 24, true};
}

std::optional<TShape> BmpShape(std::span<const std::uint8_t> d) {
  if (d.size() < 26) return {};
  const std::uint32_t header = LittleEndian(d.data() + 14, 4);
  if (header == 12) {
    return TShape{LittleEndian(d.data() + 18, 2), LittleEndian(d.data() + 20, 2),
                  static_cast<int>(LittleEndian(d.data() + 24, 2)), false};
  }
  if (header < 40 || d.size() < 30) return {};
  const auto height = static_cast<std::int32_t>(LittleEndian(d.data() + 22, 4));
  return TShape{static_cast<std::int32_t>(LittleEndian(d.data() + 18, 4)), height < 0 ? -std::int64_t{height} : height,
                static_cast<int>(LittleEndian(d.data() + 28, 2)), false};
}

}  // namespace

std::size_t EstimatedPictureBytes(std::span<const std::uint8_t> data) {
  std::optional<TShape> shape;
  const TImageKind kind = ImageKind(data.first(std::min<std::size_t>(data.size(), 8)));
  switch (kind) {
    case TImageKind::Bmp: shape = BmpShape(data); break;
    case TImageKind::Png: shape = PngShape(data); break;
    case TImageKind::Jpeg: shape = JpegShape(data); break;
    case TImageKind::Gif87a:
    case TImageKind::Gif89a:
      // Every frame, counted by a pass over the blocks.
      if (const std::size_t bytes = GifPictureBytes(data)) return bytes;
      shape = GifShape(data);
      break;
    default: break;
  }
  if (!shape || !gfx::PictureSizeAllowed(shape->width, shape->height) || shape->bitsPerPixel <= 0) return 0;
  // The display's form: 8 bits on palette displays, else deep pictures as
  // they are and the others as device bitmaps. A GIF's strip stays as it is.
  int bits = shape->bitsPerPixel;
  if (IsGifKind(kind)) bits = 24;
  else if (DisplayColorDepth() <= 8) bits = 8;
  else if (bits < 15) bits = 32;  // a device bitmap keeps four bytes a pixel
  const auto width = static_cast<int>(shape->width);
  const auto height = static_cast<std::size_t>(shape->height);
  std::size_t bytes = gfx::RowSize(width, bits) * height;
  if (shape->mayHaveMask) bytes += gfx::RowSize(width, 1) * height;
  return bytes;
}
