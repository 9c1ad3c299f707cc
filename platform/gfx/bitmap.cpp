/*
 * Stores bitmaps as rows of raw pixels in one buffer and converts, resizes, fills and masks them.
 * Drawing can sit for a time in a working copy held by the bitmap's canvas, so code that reads the
 * pixels flushes that copy first, and code that changes them flushes and then drops it. Index
 * formats turn pixel values into colours through the bitmap's own palette or a default table.
 * SetSize and SetFormat move the old pixels into a temporary bitmap, allocate anew and copy back
 * from there.
 */
#include "platform/gfx/bitmap.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/gfx/canvas.h"
#include "platform/gfx/colors.h"
#include "platform/gfx/pixel_access.h"

namespace platform::gfx {

using detail::ColorEncoder;
using detail::IsIndexFormat;
using detail::ReadRaw;
using detail::WriteRaw;

int FormatBits(PixelFormat format) {
  switch (format) {
    case PixelFormat::Device: return DisplayDepth();
    case PixelFormat::Bit1: return 1;
    case PixelFormat::Bit4: return 4;
    case PixelFormat::Bit8: return 8;
    case PixelFormat::Bit15: return 15;
    case PixelFormat::Bit16: return 16;
    case PixelFormat::Bit24: return 24;
    case PixelFormat::Bit32: return 32;
  }
  return 32;
}

namespace {

// Bits of storage per pixel (device bitmaps are kept as 32 bits).
int StorageBits(PixelFormat format) {
  switch (format) {
    // A 15-bit pixel fills a 16-bit word, so rows must be sized by 16: 32 pixels take 64 bytes,
    // while RowSize with 15 bits would give only 60.
    case PixelFormat::Bit15: return 16;
    case PixelFormat::Device: return 32;
    default: return FormatBits(format);
  }
}

// A pixel value is a position in this list, so its order fixes the colours of 4-bit bitmaps
// without a palette: value 7 is light grey, 8 dark grey, 9 pure red.
Palette VgaPalette() {
  return Palette::FromColors({MakeColor(0, 0, 0), MakeColor(128, 0, 0), MakeColor(0, 128, 0),
                              MakeColor(128, 128, 0), MakeColor(0, 0, 128), MakeColor(128, 0, 128),
                              MakeColor(0, 128, 128), MakeColor(192, 192, 192), MakeColor(128, 128, 128),
                              MakeColor(255, 0, 0), MakeColor(0, 255, 0), MakeColor(255, 255, 0),
                              MakeColor(0, 0, 255), MakeColor(255, 0, 255), MakeColor(0, 255, 255),
                              MakeColor(255, 255, 255)});
}

// Made once per format: a pixel read or written alone looks its colour up
// here.
const Palette& DefaultColorTable(PixelFormat format) {
  static const Palette mono = Palette::FromColors({kBlack, kWhite});
  static const Palette vga = VgaPalette();
  static const Palette system = SystemPalette();
  static const Palette none;
  switch (format) {
    case PixelFormat::Bit1: return mono;
    case PixelFormat::Bit4: return vga;
    case PixelFormat::Bit8: return system;
    default: return none;
  }
}

// The colours the pixels of an index format name: the bitmap's own table,
// or the format's default one while it has none.
const Palette& IndexTable(const std::optional<Palette>& own, PixelFormat format) {
  return own && !own->Empty() ? *own : DefaultColorTable(format);
}

}  // namespace

// Rounds up to whole 32-bit units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3 units, so
// 12 bytes. The product is taken in 64 bits because a large width times the bits could overflow an
// int.
std::size_t RowSize(int width, int bitsPerPixel) {
  if (width <= 0 || bitsPerPixel <= 0) return 0;
  return static_cast<std::size_t>((static_cast<std::int64_t>(width) * bitsPerPixel + 31) / 32 * 4);
}

Bitmap::Bitmap() = default;

Bitmap::Bitmap(int width, int height, PixelFormat format) { Allocate(width, height, format); }

// All checks run before a member is set. Unlike Allocate, this refuses a zero side. A buffer
// longer than needed is taken as it is.
Bitmap::Bitmap(int width, int height, PixelFormat format, PixelBuffer rows) {
  if (width <= 0 || height <= 0 || !BitmapSizeAllowed(width, height)) throw GraphicError("Invalid bitmap size");
  const std::size_t stride = RowSize(width, StorageBits(format));
  if (rows.size() < stride * static_cast<std::size_t>(height)) throw GraphicError("Invalid bitmap size");
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = stride;
  bits_ = std::move(rows);
}

Bitmap::Bitmap(const Bitmap& other) {
  // Drawing still held by the canvas must reach other.bits_ before that is copied. The canvas
  // itself is not copied; the new bitmap makes its own on demand.
  other.SyncFromCanvas();
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  stride_ = other.stride_;
  bits_ = other.bits_;
  palette_ = other.palette_;
  transparent_ = other.transparent_;
  transparentColor_ = other.transparentColor_;
}

Bitmap& Bitmap::operator=(const Bitmap& other) {
  if (this != &other) {
    // The copy is made first, so if it throws, this bitmap keeps its pixels.
    Bitmap copy(other);
    *this = std::move(copy);
  }
  return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept { *this = std::move(other); }

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
  if (this == &other) return *this;
  // Each bitmap keeps its own canvas; only the pixels move.
  other.SyncFromCanvas();
  // Both working copies are now stale: the other bitmap loses its pixels and this one gets new
  // ones. A copy left behind could later be flushed over them.
  other.ForgetCanvasCopy();
  ForgetCanvasCopy();
  width_ = other.width_;
  height_ = other.height_;
  format_ = other.format_;
  stride_ = other.stride_;
  bits_ = std::move(other.bits_);
  palette_ = std::move(other.palette_);
  transparent_ = other.transparent_;
  transparentColor_ = other.transparentColor_;
  other.width_ = other.height_ = 0;
  other.stride_ = 0;
  other.bits_.Clear();
  other.palette_.reset();
  return *this;
}

Bitmap::~Bitmap() = default;

void Bitmap::SyncFromCanvas() const {
  if (canvas_) canvas_->FlushWorkingCopy();
}

void Bitmap::ForgetCanvasCopy() const {
  if (canvas_) canvas_->DropWorkingCopy();
}

// The order matters: dropping the copy first would lose drawing not yet flushed.
void Bitmap::BeforeWrite() {
  SyncFromCanvas();
  ForgetCanvasCopy();
}

Color Bitmap::ColorToPlain(Color c) { return ColorToRGB(c); }

// A zero side is allowed and gets no buffer. The members change only after the allocation has
// worked, so a throw here leaves them as they were. The palette and transparency are not touched.
void Bitmap::Allocate(int width, int height, PixelFormat format) {
  if (width < 0 || height < 0) throw GraphicError("Invalid bitmap size");
  if ((width > 0 && height > 0) && !BitmapSizeAllowed(width, height)) throw GraphicError("Bitmap too large");
  const std::size_t stride = RowSize(width, StorageBits(format));
  PixelBuffer bits;
  if (width > 0 && height > 0) {
    try {
      bits = PixelBuffer::Zeroed(stride * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
      throw GraphicError("Out of memory");
    }
  }
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = stride;
  bits_ = std::move(bits);
}

void Bitmap::SetSize(int width, int height) {
  if (width == width_ && height == height_) return;
  BeforeWrite();
  Bitmap old(std::move(*this));
  // The move has taken the palette away, and it must be back before Fill, which looks up white in
  // it for index formats.
  palette_ = old.palette_;
  transparent_ = old.transparent_;
  transparentColor_ = old.transparentColor_;
  // Puts the old pixels back if the new size is refused or memory runs out.
  try {
    Allocate(width, height, old.format_);
  } catch (...) {
    *this = std::move(old);
    throw;
  }
  Fill(kWhite);
  const int w = std::min(width_, old.width_), h = std::min(height_, old.height_);
  const std::size_t bytes = RowSize(w, StorageBits(format_));
  for (int y = 0; y < h; ++y) {
    std::uint8_t* dst = bits_.data() + static_cast<std::size_t>(y) * stride_;
    const std::uint8_t* src = old.bits_.data() + static_cast<std::size_t>(y) * old.stride_;
    if (StorageBits(format_) >= 8) {
      std::memcpy(dst, src, bytes);
    } else {
      for (int x = 0; x < w; ++x) WriteRaw(dst, x, format_, ReadRaw(src, x, format_));
    }
  }
}

void Bitmap::SetFormat(PixelFormat format) {
  if (format == format_) return;
  BeforeWrite();
  if (Empty()) {
    format_ = format;
    stride_ = RowSize(width_, StorageBits(format));
    return;
  }
  // Taken while format_ and palette_ still describe the old pixels; the move below clears
  // palette_.
  const Palette from = IsIndexFormat(format_) ? ColorTable() : Palette();
  Bitmap old(std::move(*this));
  palette_ = old.palette_;
  transparent_ = old.transparent_;
  transparentColor_ = old.transparentColor_;
  Allocate(old.width_, old.height_, format);
  // Allocate has set the new format, so this is the target's table: the same palette if there is
  // one, otherwise the new format's default.
  const Palette to = ColorTable();
  ColorEncoder encoder(format_, to);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* src = old.bits_.data() + static_cast<std::size_t>(y) * old.stride_;
    std::uint8_t* dst = bits_.data() + static_cast<std::size_t>(y) * stride_;
    for (int x = 0; x < width_; ++x) {
      std::uint32_t v = ReadRaw(src, x, old.format_);
      const Color c = IsIndexFormat(old.format_) ? from.ColorAt(static_cast<int>(v)) : v;
      WriteRaw(dst, x, format_, encoder.Encode(c));
    }
  }
}

void Bitmap::SetMonochrome(bool monochrome) {
  if (monochrome == Monochrome()) return;
  if (monochrome) {
    ReleasePalette();
    SetFormat(PixelFormat::Bit1);
  } else {
    SetFormat(PixelFormat::Device);
  }
}

// The caller may write through the pointer, so each call drops the canvas copy, even if the row is
// only read. The const version flushes the copy and leaves it in place.
std::uint8_t* Bitmap::ScanLine(int row) {
  if (row < 0 || row >= height_ || bits_.empty()) throw GraphicError("Scan line index out of range");
  BeforeWrite();
  return bits_.data() + static_cast<std::size_t>(row) * stride_;
}

const std::uint8_t* Bitmap::ScanLine(int row) const {
  if (row < 0 || row >= height_ || bits_.empty()) throw GraphicError("Scan line index out of range");
  SyncFromCanvas();
  return bits_.data() + static_cast<std::size_t>(row) * stride_;
}

// Pixel values stay as they are, so in an index format the same pixels take on the new colours.
// Canvas drawing is flushed first, while the old palette still holds.
void Bitmap::SetPalette(Palette palette) {
  BeforeWrite();
  palette_ = std::move(palette);
}

void Bitmap::ReleasePalette() {
  BeforeWrite();
  palette_.reset();
}

Palette Bitmap::ColorTable() const {
  if (!IsIndexFormat(format_)) return palette_ ? *palette_ : Palette();
  return IndexTable(palette_, format_);
}

namespace {
thread_local std::uint64_t t_singlePixelAccesses = 0;
}  // namespace

std::uint64_t Bitmap::SinglePixelAccesses() { return t_singlePixelAccesses; }

Color Bitmap::Pixel(int x, int y) const {
  ++t_singlePixelAccesses;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return kBlack;
  SyncFromCanvas();
  const std::uint32_t v = ReadRaw(bits_.data() + static_cast<std::size_t>(y) * stride_, x, format_);
  if (!IsIndexFormat(format_)) return v;
  return IndexTable(palette_, format_).ColorAt(static_cast<int>(v));
}

void Bitmap::SetPixel(int x, int y, Color c) {
  ++t_singlePixelAccesses;
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  BeforeWrite();
  // As ColorEncoder encodes it, without copying the colour table.
  std::uint32_t v = ColorToRGB(c) & 0x00FFFFFF;
  if (IsIndexFormat(format_)) v = static_cast<std::uint32_t>(IndexTable(palette_, format_).NearestIndex(v));
  WriteRaw(bits_.data() + static_cast<std::size_t>(y) * stride_, x, format_, v);
}

void Bitmap::Fill(Color c) {
  if (Empty()) return;
  BeforeWrite();
  const Palette table = IsIndexFormat(format_) ? ColorTable() : Palette();
  ColorEncoder encoder(format_, table);
  const std::uint32_t v = encoder.Encode(ColorToRGB(c));
  std::uint8_t* first = bits_.data();
  // Only the top row is written pixel by pixel; the others are copies of it, padding included.
  for (int x = 0; x < width_; ++x) WriteRaw(first, x, format_, v);
  for (int y = 1; y < height_; ++y) std::memcpy(first + static_cast<std::size_t>(y) * stride_, first, stride_);
}

Color Bitmap::TransparentColor() const {
  if (transparentColor_) return *transparentColor_;
  // Read anew on each call, so it follows changes to that pixel. With height 0 this asks for row
  // -1 and gets black.
  return Pixel(0, height_ - 1);
}

Bitmap Bitmap::MakeMask(Color transparent) const {
  // The mask starts as zeros, which is black, so only matching pixels need a write.
  Bitmap mask(width_, height_, PixelFormat::Bit1);
  if (Empty()) return mask;
  SyncFromCanvas();
  transparent = ColorToRGB(transparent);
  const Palette table = IsIndexFormat(format_) ? ColorTable() : Palette();
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* src = bits_.data() + static_cast<std::size_t>(y) * stride_;
    std::uint8_t* dst = mask.bits_.data() + static_cast<std::size_t>(y) * mask.stride_;
    for (int x = 0; x < width_; ++x) {
      std::uint32_t v = ReadRaw(src, x, format_);
      if (IsIndexFormat(format_)) v = table.ColorAt(static_cast<int>(v));
      if (v == transparent) WriteRaw(dst, x, PixelFormat::Bit1, 1);
    }
  }
  return mask;
}

Canvas& Bitmap::GetCanvas() {
  // The canvas is built on this very object, and a move leaves it in place, so the reference stays
  // good until the bitmap is destroyed.
  if (!canvas_) canvas_ = std::make_unique<Canvas>(*this);
  return *canvas_;
}

}  // namespace platform::gfx
